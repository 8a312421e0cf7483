// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every picture of the window into PNG files, and lists them in a Qt resource file that
// the build compiles into the program.
//
//   draw_window_pictures FOLDER      writes FOLDER/window-pictures.qrc and the pictures beside it

#include "forms/drawing/PictureDrawing.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_window_pictures FOLDER\n");
        return 2;
    }
    // The same pictures whatever the build machine's display: drawn off screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QFile::decodeName(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "draw_window_pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    const QString prefix = QString::fromLatin1(artwork::kPictureResourceFolder).mid(1);
    QByteArray list = "<RCC>\n  <qresource prefix=\"" + prefix.toUtf8() + "\">\n";
    for (const artwork::WindowPicture& picture : artwork::kWindowPictures) {
        const QString name = artwork::PictureFileName(picture);
        QImageWriter writer(QDir(folder).filePath(name), "png");
        // Stored, not deflated: the window's start reads them, and they are small.
        writer.setCompression(0);
        if (!writer.write(artwork::DrawWindowPicture(picture))) {
            std::fprintf(stderr, "draw_window_pictures: %s: %s\n", qPrintable(name),
                         qPrintable(writer.errorString()));
            return 1;
        }
        list += "    <file>" + name.toUtf8() + "</file>\n";
    }
    list += "  </qresource>\n</RCC>\n";
    QSaveFile qrc(QDir(folder).filePath(QStringLiteral("window-pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly) || qrc.write(list) != list.size() || !qrc.commit()) {
        std::fprintf(stderr, "draw_window_pictures: cannot write the resource list\n");
        return 1;
    }
    return 0;
}
