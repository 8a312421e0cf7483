// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wizard walked to page 3 on a picture folder, for tests of the creation run through the
// real window and its scripted message boxes.

#include "app/frmReelkin.h"
#include "platform/ui/PictureBox.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <memory>

namespace runwindow {

inline const QString kSuccess = QStringLiteral("AVI created successfully.");
inline const QString kPartial =
    QStringLiteral("AVI created successfully, but partially (user canceled).");
inline const QString kErrorPrefix = QStringLiteral("An error occurred whilst creating the AVI: ");

// The output file of a RunWindow; a file put there first is the user's earlier file, which the
// window asks about (the scripted answer is Yes unless another is queued).
inline QString RunOutput() { return testenv::Sandbox() + QStringLiteral("/out/clip.avi"); }

// The wizard started on a picture folder, walked to page 3 with RunOutput() as its output (and
// `soundtrack` as its soundtrack, when given).
class RunWindow {
public:
    explicit RunWindow(const QString& folder, const QString& soundtrack = QString())
        : output_(RunOutput()), window_(std::make_unique<frmReelkin>(folder)) {
        QDir().mkpath(QFileInfo(output_).absolutePath());
        window_->Load();
        window_->txtAVIFile()->setText(output_);
        if (!soundtrack.isEmpty()) window_->txtSoundtrack()->setText(soundtrack);
        for (int page = 0; page < 3; ++page) window_->ChangePage(+1);
        ui_.ClearRecords();
    }

    frmReelkin& window() { return *window_; }
    platform::ScriptedUserInterface& ui() { return ui_; }
    const QString& output() const { return output_; }

    void PressCreate() { window_->cmdCreate_Click(); }
    QString LastMessage() const {
        return ui_.Messages().empty() ? QString() : ui_.Messages().back().text;
    }
    QString ProgressText() const { return window_->lbltodo()->text(); }
    QColor BarColour() const {
        return window_->lblPercent()->palette().color(QPalette::Window);
    }

private:
    platform::ScriptedUserInterface ui_;
    QString output_;
    std::unique_ptr<frmReelkin> window_;
};

}  // namespace runwindow
