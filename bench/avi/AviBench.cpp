// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the .bmp pictures of a folder, in name order, to an AVI through cAVICreator, the way
// the creation run does (the frame reader loads the next picture while the writer takes one),
// and prints the wall time.
//
//   avi_bench <picture folder> <output.avi> <handler code, e.g. MJPG or "DIB "> [passes
//             [encoder threads]]
//
// With a number of passes, the pictures are written that many times over (for big files). With
// a number of encoder threads, the encoder uses that many, as on a machine of that many
// processors (0: as many as this machine gives it).

#include "run/FrameReader.h"
#include "avi/cAVICreator.h"
#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "platform/vfw/FrameEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The folder's .bmp pictures in name order.
std::vector<FrameReader::Picture> PicturesIn(const QString& folder) {
    std::vector<FrameReader::Picture> pictures;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name))
        pictures.push_back({file.absoluteFilePath(), false});
    return pictures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: avi_bench <picture folder> <output.avi> <handler code> "
                             "[passes [encoder threads]]\n");
        return 2;
    }
    const int passes = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1;
    if (argc == 6)
        platform::vfw::SetEncoderThreads(std::atoi(argv[5]));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    FrameReader frames;
    frames.Start(PicturesIn(folder));
    if (frames.Count() == 0) {
        std::fprintf(stderr, "no .bmp pictures in %s\n", argv[1]);
        return 2;
    }
    cAVICreator writer;
    writer.SetFilename(QString::fromLocal8Bit(argv[2]));
    writer.SetName("bench");
    writer.SetFrameDuration(50);
    writer.SetBitsPerPixel(24);
    writer.SetVideoHandlerFourCC(cAVICreator::FourCCFromString(QString::fromLatin1(argv[3])));

    long long framesWritten = 0;
    QElapsedTimer timer;
    timer.start();
    try {
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0)
                frames.Start(PicturesIn(folder));
            while (std::shared_ptr<cBmp> picture = frames.Next()) {
                if (framesWritten++ == 0)
                    writer.StreamCreate(*picture);
                else
                    writer.StreamAdd(*picture);
            }
        }
        writer.StreamClose();
    } catch (const ReelkinError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Description()));
        return 1;
    }
    std::printf("%lld frames in %.3f s\n", framesWritten, double(timer.nsecsElapsed()) / 1e9);
    return 0;
}
