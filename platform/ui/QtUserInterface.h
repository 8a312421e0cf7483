// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ui/UserInterface.h"

namespace platform {

// The real thing: QMessageBox, QCoreApplication::processEvents, QDesktopServices and the
// system's routes.
class QtUserInterface final : public UserInterface {
public:
    MessageAnswer MessageBox(QWidget* owner, const QString& text, const QString& title,
                             MessageButtons buttons, MessageIcon icon) override;
    void Yield() override;
    void SetMousePointer(QWidget* window, MousePointer pointer) override;
    bool OpenWithDesktop(const QUrl& target) override;
    bool IsOnline() override;
    int RunModal(QDialog& dialog) override;
};

}  // namespace platform
