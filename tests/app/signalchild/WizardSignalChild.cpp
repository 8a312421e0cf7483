// The wizard window in a process of its own, started as the program starts it (signals caught
// the same way), with scripted message boxes that answer Yes, for tests that end it with a real
// signal. Arguments:
//   PROGRAM_FOLDER FOLDER          prints "Ready" once the window is up
//   PROGRAM_FOLDER FOLDER OUTPUT   walks to page 3 with OUTPUT as the file and presses Create;
//                                  prints "Preparing" and "Writing" as the run reaches them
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
    // Once writing has been announced, the run is held at its next yield until an ending signal
    // has arrived, so that a signal sent after either phase finds the run under way however fast
    // the machine is. The next yield lets the window answer it.
    int said = 0;  // 1 once "Preparing" is printed, 2 once "Writing" is
    ui.OnYield([&said](int) {
        while (said == 2 && EndingSignals::Received() == 0) QThread::msleep(1);
    });

    auto* window = new frmReelkin(arguments[1]);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Load();
    EndingSignals::CatchFor(window);

    if (arguments.size() < 3) {
        QTimer::singleShot(0, window, [] { Say("Ready"); });
    } else {
        window->txtAVIFile()->setText(arguments[2]);
        for (int page = 0; page < 3; ++page) window->ChangePage(+1);
        // The phases as the window shows them, looked at while the run yields.
        auto* watch = new QTimer(window);
        QObject::connect(watch, &QTimer::timeout, window, [window, &said] {
            if (said == 0 && window->lbltodo()->text().contains(QLatin1String("reparing"))) {
                Say("Preparing");
                said = 1;
            }
            if (said < 2 && window->cmdCreate()->text() == QLatin1String("Cancel")) {
                Say("Writing");
                said = 2;
            }
        });
        watch->start(5);
        QTimer::singleShot(0, window, [window] { window->cmdCreate_Click(); });
    }
    return EndingSignals::ExitStatus(app.exec());
}
