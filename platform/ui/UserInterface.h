// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

namespace platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { Information, Exclamation, Question, Critical };
enum class MessageAnswer { Ok, Yes, No };
enum class MousePointer { Default, Hourglass, ArrowHourglass };

// Everything through which the program meets the person in front of it, outside the window's
// own controls: message boxes, the yield to the event loop, the mouse pointer, the desktop's
// open action, the online test and modal dialogs. The Qt implementation serves the real
// program; ScriptedUserInterface answers from a script and records every call for tests.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Shows a modal message box. Line breaks in `text` are CR LF.
    virtual MessageAnswer MessageBox(QWidget* owner, const QString& text, const QString& title,
                                     MessageButtons buttons, MessageIcon icon) = 0;
    // Lets pending events run (the runtime's yield).
    virtual void Yield() = 0;
    // Sets the mouse pointer shown over `window`.
    virtual void SetMousePointer(QWidget* window, MousePointer pointer) = 0;
    // Opens a file, a folder or a web address with the desktop's default action. The target is
    // handed over as data, never as a command line. True when the desktop took it.
    virtual bool OpenWithDesktop(const QUrl& target) = 0;
    // True when the machine reports a connection to the internet.
    virtual bool IsOnline() = 0;
    // Runs a dialog modally and gives its result (QDialog::Accepted or Rejected).
    virtual int RunModal(QDialog& dialog) = 0;
};

// The interface in force: the Qt one unless a test has put another in place.
UserInterface& Ui();
// Puts `ui` in force; nullptr restores the Qt one. The caller keeps ownership.
void SetUserInterface(UserInterface* ui);

// The application's title, carried by message boxes that have none of their own.
inline QString ApplicationTitle() { return QStringLiteral("Reelkin"); }

}  // namespace platform
