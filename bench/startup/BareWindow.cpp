// SPDX-License-Identifier: GPL-3.0-or-later
// The peer of the wizard's start: a Qt window of the wizard's size with nothing in it, shown
// in the middle of the screen as the wizard is. Built a second time with WITH_FFMPEG, it also
// loads the FFmpeg libraries that the wizard links: what any start that links them costs.
#include "platform/ui/Twips.h"

#ifdef WITH_FFMPEG
extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#endif

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv) {
#ifdef WITH_FFMPEG
    if (avformat_version() == 0 || swscale_version() == 0) return 1;
#endif
    QApplication app(argc, argv);
    QWidget window;
    // The wizard's client area: 7320 x 4400 twips less a 3-pixel frame and a 23-pixel caption.
    window.setFixedSize(platform::TwipsToPixels(7320) - 6, platform::TwipsToPixels(4400) - 29);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
