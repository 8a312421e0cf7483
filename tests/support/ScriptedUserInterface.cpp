// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedUserInterface.h"

#include <QCoreApplication>
#include <QDialog>

namespace platform {

ScriptedUserInterface::ScriptedUserInterface() { SetUserInterface(this); }

// Leaves no interface in force rather than bringing back an earlier one, so two of these must not
// overlap.
ScriptedUserInterface::~ScriptedUserInterface() { SetUserInterface(nullptr); }

// Only the records go: queued answers, queued scripts and the hooks stay, and OnYield counts from
// 1 again.
void ScriptedUserInterface::ClearRecords() {
    messages_.clear();
    opened_.clear();
    pointers_.clear();
    yields_ = 0;
    dialogsRun_ = 0;
}

MessageAnswer ScriptedUserInterface::MessageBox(QWidget*, const QString& text,
                                                const QString& title, MessageButtons buttons,
                                                MessageIcon icon) {
    messages_.push_back({text, title.isEmpty() ? ApplicationTitle() : title, buttons, icon});
    // The hook runs before the queue is looked at, so it can still queue the answer to this very
    // box.
    if (onMessage_) onMessage_(messages_.back());
    if (!answers_.empty()) {
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

void ScriptedUserInterface::Yield() {
    ++yields_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (onYield_) onYield_(yields_);
}

void ScriptedUserInterface::SetMousePointer(QWidget*, MousePointer pointer) {
    pointers_.push_back(pointer);
}

bool ScriptedUserInterface::OpenWithDesktop(const QUrl& target) {
    opened_.push_back(target);
    return desktopOpens_;
}

int ScriptedUserInterface::RunModal(QDialog& dialog) {
    ++dialogsRun_;
    if (dialogs_.empty()) return QDialog::Rejected;
    // Taken off the queue before it runs, so a script that opens another dialog gets the next
    // script and not itself again.
    auto script = std::move(dialogs_.front());
    dialogs_.pop_front();
    return script(dialog);
}

}  // namespace platform
