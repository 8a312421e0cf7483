// SPDX-License-Identifier: GPL-3.0-or-later
// Reduces 1920x1080 photographs to the 16-colour palette the way the AVI writer does for each
// 8-bit frame (a new cDIBSection256, the palette, LoadPictureBlt), and sets the figure beside a
// plain memcpy of the same bytes and beside ffmpeg's paletteuse filter on the same frames. Also
// times loading the photographs as JPEG (libjpeg-turbo and Qt) and as 24-bit BMP.
//
// Usage: palette_bench <folder of frameNNN.jpg and frameNNN.bmp>   (see run.sh)

#include "imaging/cBmp.h"
#include "imaging/cDIBSection256.h"
#include "imaging/cMemDC.h"
#include "palette/cPalette.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/PictureFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace gdi = platform::gdi;

namespace {

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Wall time and this process's CPU time; on a busy machine the CPU time is the steadier figure.
struct Stopwatch {
    QElapsedTimer wall;
    std::clock_t cpu = std::clock();
    Stopwatch() { wall.start(); }
    double WallSeconds() const { return Seconds(wall); }
    double CpuSeconds() const { return double(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

// Runs ffmpeg and gives its wall time in seconds (negative on failure).
double TimeFfmpeg(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess ffmpeg;
    QElapsedTimer t;
    t.start();
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-nostdin"} + arguments);
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return -1;
    }
    const double s = Seconds(t);
    if (output != nullptr) *output = ffmpeg.readAllStandardOutput();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of frameNNN.jpg and frameNNN.bmp>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList bmps = folder.entryList({"frame*.bmp"}, QDir::Files, QDir::Name);
    const QStringList jpgs = folder.entryList({"frame*.jpg"}, QDir::Files, QDir::Name);
    if (bmps.isEmpty()) {
        std::fprintf(stderr, "no frames in %s\n", argv[1]);
        return 2;
    }

    // Loading, each picture released before the next as in a creation run: the best of three
    // rounds, in seconds per picture.
    struct Figure {
        double wall = 1e9, cpu = 1e9;
    };
    auto timeLoads = [&](const QStringList& names, auto load) {
        Figure best;
        for (int round = 0; round < 3 && !names.isEmpty(); ++round) {
            Stopwatch t;
            for (const QString& name : names) load(folder.filePath(name));
            best.wall = std::min(best.wall, t.WallSeconds() / names.size());
            best.cpu = std::min(best.cpu, t.CpuSeconds() / names.size());
        }
        return best;
    };
    const Figure bmpLoad = timeLoads(bmps, [](const QString& path) {
        gdi::DeleteObject(platform::picture::LoadBmpFile(path));
    });
    const Figure turboLoad = timeLoads(jpgs, [](const QString& path) {
        gdi::DeleteObject(platform::picture::LoadPictureFile(path));
    });
    const Figure qtLoad = timeLoads(jpgs, [](const QString& path) {
        QImage image(path);
        image.convertTo(QImage::Format_RGB32);
    });

    std::vector<std::shared_ptr<cBmp>> frames;
    for (const QString& name : bmps) {
        frames.push_back(std::make_shared<cBmp>());
        frames.back()->Load(folder.filePath(name));
    }
    const int32_t width = frames[0]->Width(), height = frames[0]->Height();
    const double megapixels = double(width) * height / 1e6;

    std::printf("%d frames of %d x %d\n", int(frames.size()), width, height);
    std::printf("                                ms per frame: wall     CPU\n");
    std::printf("load 24-bit BMP (our reader):                %7.2f %7.2f\n", 1000 * bmpLoad.wall, 1000 * bmpLoad.cpu);
    if (!jpgs.isEmpty()) {
        std::printf("load JPEG (libjpeg-turbo):                   %7.2f %7.2f\n", 1000 * turboLoad.wall, 1000 * turboLoad.cpu);
        std::printf("load JPEG (Qt's reader):                     %7.2f %7.2f\n", 1000 * qtLoad.wall, 1000 * qtLoad.cpu);
    }

    // Reduction, as the AVI writer does it for each frame. The first pass over the frames also
    // fills the matcher's tables as it meets new colours, which a creation run pays once; the
    // rounds after it give the steady rate. In those, a pass of reductions and a pass of plain
    // copies of the same pixels take turns, so that both meet the machine in the same state and
    // both read each frame when it was last read eleven frames ago (a copy right after the
    // reduction of its frame would find the pixels in the cache).
    cPalette palette;
    palette.Create16Colour();
    std::vector<uint8_t> firstFrameIndices;
    auto reduce = [&](const std::shared_ptr<cBmp>& frame) {
        cDIBSection256 section;
        section.Create(width, height);
        section.SetPalette(palette);
        cMemDC dc;
        dc.Create();
        dc.SelectObject(frame);
        section.LoadPictureBlt(dc.hdc(), 0, 0, -1, -1);
        if (firstFrameIndices.empty()) {
            const uint8_t* bits = section.DIBSectionBitsPtr();
            firstFrameIndices.assign(bits, bits + size_t(section.BytesPerScanLine()) * height);
        }
    };
    std::vector<uint32_t> copy(size_t(width) * height);
    volatile uint32_t sink = 0;
    auto plainCopy = [&](const std::shared_ptr<cBmp>& frame) {
        std::memcpy(copy.data(), gdi::BitmapPixels32(frame->hBmp()), copy.size() * 4);
        sink = sink + copy[size_t(sink) * 7919 % copy.size()];
    };

    Stopwatch firstWatch;
    for (const auto& frame : frames) reduce(frame);
    const double firstCpu = firstWatch.CpuSeconds();

    constexpr int kRounds = 8;
    Figure reduceTotal{0, 0}, copyTotal{0, 0};
    auto time = [](Figure* total, auto&& work) {
        Stopwatch t;
        work();
        total->wall += t.WallSeconds();
        total->cpu += t.CpuSeconds();
    };
    for (int round = 0; round < kRounds; ++round) {
        time(&reduceTotal, [&] {
            for (const auto& frame : frames) reduce(frame);
        });
        time(&copyTotal, [&] {
            for (const auto& frame : frames) plainCopy(frame);
        });
    }
    const double frameCount = double(frames.size()) * kRounds;
    const double reduceWall = reduceTotal.wall;
    const double reduceRate = megapixels * frameCount / reduceTotal.cpu;
    const double copyRate = megapixels * frameCount / copyTotal.cpu;

    std::printf("reduce to 16 colours, first pass:                    %7.2f   %8.1f MP/s of CPU time\n",
                1000 * firstCpu / double(frames.size()), megapixels * double(frames.size()) / firstCpu);
    std::printf("reduce to 16 colours:                        %7.2f %7.2f   %8.1f MP/s of CPU time\n",
                1000 * reduceWall / frameCount, 1000 * reduceTotal.cpu / frameCount, reduceRate);
    std::printf("memcpy of the same pixels:                   %7.2f %7.2f   %8.1f MP/s of CPU time\n",
                1000 * copyTotal.wall / frameCount, 1000 * copyTotal.cpu / frameCount, copyRate);
    std::printf("memcpy / reduction:                          %7.2f times as fast\n", copyRate / reduceRate);

    // ffmpeg on the same BMP frames: with the palette filter, and decoding alone to subtract.
    // paletteuse takes a 256-colour palette: the same table as ours, the 16 colours then black.
    QImage paletteImage(16, 16, QImage::Format_RGB32);
    paletteImage.fill(Qt::black);
    for (int i = 0; i < 16; ++i) paletteImage.setPixel(i, 0, qRgb(palette.Red(i), palette.Green(i), palette.Blue(i)));
    const QString palettePath = folder.filePath("palette16.png");
    paletteImage.save(palettePath);
    const QString pattern = folder.filePath("frame%03d.bmp");
    const double withFilter = TimeFfmpeg({"-i", pattern, "-i", palettePath, "-lavfi",
                                          "[0][1]paletteuse=dither=none", "-f", "null", "-"});
    const double decodeOnly = TimeFfmpeg({"-i", pattern, "-vf", "format=bgra", "-f", "null", "-"});
    if (withFilter > 0 && decodeOnly > 0) {
        const double net = std::max(withFilter - decodeOnly, 1e-6);
        const double ffmpegRate = megapixels * frames.size() / net;
        // ffmpeg runs in its own process: wall time, its decoding subtracted.
        const double oursWallRate = megapixels * frameCount / reduceWall;
        std::printf("ffmpeg paletteuse=dither=none:               %7.2f      --   %8.1f MP/s of wall time (run %.2f s, decoding alone %.2f s)\n",
                    1000 * net / frames.size(), ffmpegRate, withFilter, decodeOnly);
        std::printf("ours / ffmpeg (wall time):                   %7.2f times as fast\n", oursWallRate / ffmpegRate);
    }

    // How often ffmpeg picks the same colour as we do on the first frame.
    QByteArray theirs;
    if (TimeFfmpeg({"-i", folder.filePath(bmps[0]), "-i", palettePath, "-lavfi",
                    "[0][1]paletteuse=dither=none,format=rgb24", "-f", "rawvideo", "-"}, &theirs) > 0 &&
        theirs.size() == qsizetype(width) * height * 3) {
        std::array<gdi::RGBQUAD, 256> table{};
        palette.CopyToRGBQuads(table);
        const auto stride = int32_t(gdi::DibStride(width, 8));
        int64_t same = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const gdi::RGBQUAD& q = table[firstFrameIndices[size_t(height - 1 - y) * stride + x]];
                const auto* c = reinterpret_cast<const uint8_t*>(theirs.constData()) + (size_t(y) * width + x) * 3;
                same += c[0] == q.rgbRed && c[1] == q.rgbGreen && c[2] == q.rgbBlue;
            }
        }
        std::printf("same colour as ffmpeg:                       %7.3f %% of the first frame's pixels\n",
                    100.0 * double(same) / (double(width) * height));
    }
    return 0;
}
