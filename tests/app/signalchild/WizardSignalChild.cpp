// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard window in a process of its own, started as the program starts it (signals caught
// the same way), with scripted message boxes that answer Yes, for tests that end it with a real
// signal. Arguments:
//   PROGRAM_FOLDER FOLDER          prints "Ready" once the window is up
//   PROGRAM_FOLDER FOLDER OUTPUT PHASE
//                                  walks to page 3 with OUTPUT as the file and presses Create;
//                                  prints "Preparing" and "Writing" as the run reaches them, and
//                                  holds the run in PHASE until an ending signal arrives
#include "app/EndingSignals.h"
#include "app/frmReelkin.h"
#include "platform/core/ProgramInfo.h"
#include "tests/support/ScriptedUserInterface.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {
void Say(const char* phase) {
    std::printf("%s\n", phase);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2) return 2;
    platform::SetProgramFolderOverride(arguments[0]);
    platform::ScriptedUserInterface ui;
    auto* window = new frmReelkin(arguments[1]);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Load();
    EndingSignals::CatchFor(window);

    QString said;  // the last phase printed, while the run yields
    if (arguments.size() < 4) {
        QTimer::singleShot(0, window, [] { Say("Ready"); });
    } else {
        window->txtAVIFile()->setText(arguments[2]);
        for (int page = 0; page < 3; ++page) window->ChangePage(+1);
        // The phases as the window shows them at the run's yields. In the phase asked for, the
        // run is held at the yield until an ending signal has arrived, so that the signal finds
        // the run in that phase however fast the machine is; the next yield lets the window
        // answer it.
        const QString hold = arguments[3];
        ui.OnYield([window, hold, &said](int) {
            QString phase;
            if (window->cmdCreate()->text() == QLatin1String("Cancel"))
                phase = QStringLiteral("Writing");
            else if (window->lbltodo()->text().contains(QLatin1String("reparing")))
                phase = QStringLiteral("Preparing");
            if (phase.isEmpty() || phase == said) return;
            said = phase;
            Say(phase.toLatin1().constData());
            while (phase == hold && EndingSignals::Received() == 0) QThread::msleep(1);
        });
        QTimer::singleShot(0, window, [window] { window->cmdCreate_Click(); });
    }
    return EndingSignals::ExitStatus(app.exec());
}
