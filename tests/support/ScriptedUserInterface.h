// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ui/UserInterface.h"

#include <deque>
#include <functional>
#include <vector>

namespace platform {

// A UserInterface for tests: answers come from queues filled in advance, and every call is
// recorded. Message boxes without a queued answer take the first button (OK, or Yes).
// Dialogs without a queued script are cancelled. Nothing here waits or shows a window.
class ScriptedUserInterface final : public UserInterface {
public:
    struct MessageCall {
        QString text;
        QString title;
        MessageButtons buttons;
        MessageIcon icon;
    };

    // Puts itself in force for its lifetime.
    ScriptedUserInterface();
    ~ScriptedUserInterface() override;

    // The answer to the next message box.
    void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    // What the next modal dialog does: the script acts on the live dialog (selects, types,
    // presses) and returns the dialog's result.
    void QueueDialog(std::function<int(QDialog&)> script) { dialogs_.push_back(std::move(script)); }
    // Runs at every yield, with the count of yields so far (1 for the first).
    void OnYield(std::function<void(int)> action) { onYield_ = std::move(action); }
    // Runs at every message box, before it is answered (a test may act on the window then).
    void OnMessageBox(std::function<void(const MessageCall&)> action) {
        onMessage_ = std::move(action);
    }
    void SetOnline(bool online) { online_ = online; }
    // Whether the desktop takes the targets handed to OpenWithDesktop (it does by default;
    // false stands for a desktop with no program for them).
    void SetDesktopOpens(bool opens) { desktopOpens_ = opens; }

    const std::vector<MessageCall>& Messages() const { return messages_; }
    const std::vector<QUrl>& OpenedTargets() const { return opened_; }
    const std::vector<MousePointer>& Pointers() const { return pointers_; }
    int YieldCount() const { return yields_; }
    int DialogCount() const { return dialogsRun_; }
    void ClearRecords();

    MessageAnswer MessageBox(QWidget* owner, const QString& text, const QString& title,
                             MessageButtons buttons, MessageIcon icon) override;
    void Yield() override;
    void SetMousePointer(QWidget* window, MousePointer pointer) override;
    bool OpenWithDesktop(const QUrl& target) override;
    bool IsOnline() override { return online_; }
    int RunModal(QDialog& dialog) override;

private:
    std::deque<MessageAnswer> answers_;
    std::deque<std::function<int(QDialog&)>> dialogs_;
    std::function<void(int)> onYield_;
    std::function<void(const MessageCall&)> onMessage_;
    std::vector<MessageCall> messages_;
    std::vector<QUrl> opened_;
    std::vector<MousePointer> pointers_;
    int yields_ = 0;
    int dialogsRun_ = 0;
    bool online_ = false;
    bool desktopOpens_ = true;
};

}  // namespace platform
