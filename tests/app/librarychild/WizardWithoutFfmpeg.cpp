// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard window in a process of its own, for a test that starts it where FFmpeg's libraries
// cannot be used. Arguments: PROGRAM_FOLDER FOLDER OUTPUT. Walks to page 3 with OUTPUT as the
// file, presses Create, prints the text of each message box shown (one line each) and then
// "Still open" when the window is still there, and ends with status 0.
#include "app/frmReelkin.h"
#include "platform/core/ProgramInfo.h"
#include "tests/support/ScriptedUserInterface.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 3) return 2;
    platform::SetProgramFolderOverride(arguments[0]);
    platform::ScriptedUserInterface ui;
    auto window = std::make_unique<frmReelkin>(arguments[1]);
    window->Load();
    window->txtAVIFile()->setText(arguments[2]);
    for (int page = 0; page < 3; ++page) window->ChangePage(+1);
    window->cmdCreate_Click();
    for (const auto& message : ui.Messages())
        std::printf("%s\n", qPrintable(QString(message.text).replace(QLatin1String("\r\n"), " ")));
    if (window->isVisible()) std::printf("Still open\n");
    std::fflush(stdout);
    return 0;
}
