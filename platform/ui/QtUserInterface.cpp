// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/QtUserInterface.h"

#include "platform/ui/DefaultRoute.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>

namespace platform {

namespace {
// Returns a reference to the pointer so that Ui() can read it and SetUserInterface() can replace
// it. It is null until one is set.
UserInterface*& InForce() {
    static UserInterface* ui = nullptr;
    return ui;
}
}  // namespace

// The Qt interface is built on the first call and steps in whenever none is set.
UserInterface& Ui() {
    static QtUserInterface qtUi;
    return InForce() ? *InForce() : qtUi;
}

// The pointer is kept but not owned: the object must stay alive until it is replaced. Null brings
// the Qt interface back.
void SetUserInterface(UserInterface* ui) { InForce() = ui; }

MessageAnswer QtUserInterface::MessageBox(QWidget* owner, const QString& text,
                                          const QString& title, MessageButtons buttons,
                                          MessageIcon icon) {
    QMessageBox box(owner);
    box.setWindowTitle(title.isEmpty() ? ApplicationTitle() : title);
    QString shown = text;
    // Texts may carry Windows line ends; only the pairs are changed, so a lone carriage return
    // stays.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    switch (icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Any result other than Yes counts as No.
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

// Handles the pending events and returns without waiting for more. Handlers run inside this call,
// so the caller's state may have changed afterwards.
void QtUserInterface::Yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtUserInterface::SetMousePointer(QWidget* window, MousePointer pointer) {
    if (!window) return;
    switch (pointer) {
    // Removing the widget's own cursor lets it show its parent's again.
    case MousePointer::Default: window->unsetCursor(); break;
    case MousePointer::Hourglass: window->setCursor(Qt::WaitCursor); break;
    case MousePointer::ArrowHourglass: window->setCursor(Qt::BusyCursor); break;
    }
}

bool QtUserInterface::OpenWithDesktop(const QUrl& target) {
    return QDesktopServices::openUrl(target);
}

bool QtUserInterface::IsOnline() { return HasDefaultRoute(); }

// Blocks until the dialog closes. The print dialogs come through here by way of Ui(), so an
// interface that has been set can answer them instead.
int QtUserInterface::RunModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace platform
