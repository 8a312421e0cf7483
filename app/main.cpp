// SPDX-License-Identifier: GPL-3.0-or-later
// mMain: starts the program with its one window, which is shown without being modal; the
// program ends when the window is gone.
#include "app/EndingSignals.h"
#include "app/TerminalOptions.h"
#include "app/WindowFonts.h"
#include "app/frmReelkin.h"
#include "platform/core/LargeBlocks.h"
#include "platform/core/ProgramInfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {
// For checking the layout on a virtual display: with REELKIN_SCREENSHOT set to a file name, the
// program saves a picture of the screen once the window has been drawn, and closes.
void ScreenshotAndCloseWhenAsked(frmReelkin* window) {
    const QString file = qEnvironmentVariable("REELKIN_SCREENSHOT");
    if (file.isEmpty()) return;
    QTimer::singleShot(1500, window, [window, file] {
        QScreen* screen = window->screen();
        const QPixmap shot = screen ? screen->grabWindow(0) : window->grab();
        shot.save(file);
        window->close();
    });
}
}  // namespace

int main(int argc, char** argv) {
    // Answered before any window (or display) is asked for.
    if (const std::optional<int> status =
            AnswerTerminalOptions(platform::CommandLineArguments(argc, argv)))
        return *status;
    platform::ReturnLargeBlocksToTheSystem();
    // The fonts of the first page are read while the display is opened.
    platform::FontWarmUp fonts(FirstPageFaces());
    QApplication app(argc, argv);
    fonts.Wait();
    app.setApplicationName(QStringLiteral("Reelkin"));
    QGuiApplication::setDesktopFileName(QStringLiteral(REELKIN_APP_ID));
    auto* window = new frmReelkin(platform::CommandLineText(argc, argv));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Load();
    ScreenshotAndCloseWhenAsked(window);
    EndingSignals::CatchFor(window);
    return EndingSignals::ExitStatus(app.exec());
}
