// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A page of the wizard on its own: a plain window on the offscreen platform holds the framed
// container that the page is made in, as a page's container stands in the wizard, and a button
// beside it to take the focus; message boxes, pointers and yields are scripted. No wizard window
// is made.

#include "forms/ControlLayout.h"
#include "platform/ui/PictureBox.h"
#include "tests/support/ScriptedUserInterface.h"

#include <QPushButton>
#include <QWidget>

class PageHost {
public:
    PageHost() {
        container_ = MakeControl<platform::PictureBox>(&window_, QStringLiteral("picTab"), 0, 0,
                                                       5595, 3015);
        container_->SetBorder(true);
        elsewhere_ = MakeControl<QPushButton>(&window_, QStringLiteral("elsewhere"), 0, 3120,
                                              1215, 375);
    }

    // Shows the window, once the page is made in it: a control made in a window already shown
    // would stay hidden.
    void Show() { window_.show(); }

    QWidget& window() { return window_; }
    // The container to make the page in.
    platform::PictureBox* container() const { return container_; }
    // A control outside the page, to move the focus to.
    QPushButton* elsewhere() const { return elsewhere_; }
    platform::ScriptedUserInterface& ui() { return ui_; }

private:
    platform::ScriptedUserInterface ui_;
    QWidget window_;
    platform::PictureBox* container_ = nullptr;
    QPushButton* elsewhere_ = nullptr;
};
