// Writes the .bmp pictures of a folder, in name order, to an AVI through cAVICreator, the way
// the creation run does (load a picture, hand it to the writer, drop it), and prints the wall
// time.
//
//   avi_bench <picture folder> <output.avi> <handler code, e.g. MJPG or "DIB "> [passes]
//
// With a number of passes, the pictures are written that many times over (for big files).

#include "avi/cAVICreator.h"
#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: avi_bench <picture folder> <output.avi> <handler code> [passes]\n");
        return 2;
    }
    const int passes = argc == 5 ? std::max(1, std::atoi(argv[4])) : 1;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList names = folder.entryList({"*.bmp"}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        std::fprintf(stderr, "no .bmp pictures in %s\n", argv[1]);
        return 2;
    }
    cAVICreator writer;
    writer.SetFilename(QString::fromLocal8Bit(argv[2]));
    writer.SetName("bench");
    writer.SetFrameDuration(50);
    writer.SetBitsPerPixel(24);
    writer.SetVideoHandlerFourCC(cAVICreator::FourCCFromString(QString::fromLatin1(argv[3])));

    QElapsedTimer timer;
    timer.start();
    try {
        for (qsizetype i = 0; i < names.size() * passes; ++i) {
            cBmp picture;
            picture.Load(folder.filePath(names[i % names.size()]));
            if (i == 0)
                writer.StreamCreate(picture);
            else
                writer.StreamAdd(picture);
        }
        writer.StreamClose();
    } catch (const ReelkinError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Description()));
        return 1;
    }
    std::printf("%lld frames in %.3f s\n", static_cast<long long>(names.size() * passes),
                double(timer.nsecsElapsed()) / 1e9);
    return 0;
}
