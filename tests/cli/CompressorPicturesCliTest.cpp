// SPDX-License-Identifier: GPL-3.0-or-later
// Every compressor of the catalogue, through reelkin-cli as a user runs it, on pictures of every
// size from 1 x 1 up and on noise: a run ends by itself, with a file that ffmpeg reads at the
// pictures' size (and, for a compressor called lossless, with the pictures' own pixels), or with
// status 1 and the reason. No picture may end the tool with a signal, and no run may report
// success over pixels that are not the pictures'.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using clitest::Output;
using clitest::Result;
using clitest::RunCli;
using runfixtures::DecodedFrames;
using runfixtures::ProbeStream;

namespace {

struct Compressor {
    QString code;
    QString name;
    QString description;
};

// The catalogue as --list-codecs prints it: "CODE"  name  description.
std::vector<Compressor> Catalogue() {
    const Result listed = RunCli({QStringLiteral("--list-codecs")});
    EXPECT_EQ(listed.status, 0);
    static const QRegularExpression line(QStringLiteral("^\"(.{4})\"  (.+?)  (.*)$"));
    std::vector<Compressor> compressors;
    for (const QString& text : listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            compressors.push_back({match.captured(1), match.captured(2), match.captured(3)});
    }
    EXPECT_GT(compressors.size(), size_t(10)) << listed.out.toStdString();
    return compressors;
}

// Three pictures of `size` in a fresh folder, every pixel of every colour channel random: the
// hardest input for a compressor's buffers.
QString NoiseFolder(const QString& name, QSize size) {
    const QString folder = testenv::MakeFolder(name);
    std::mt19937 random(uint32_t(size.width() * 7919 + size.height()));
    for (int picture = 0; picture < 3; ++picture) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(int(random() & 255), int(random() & 255),
                                          int(random() & 255)));
        EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("%1.bmp").arg(picture)), "BMP"));
    }
    return folder;
}

QStringList RunArguments(const Compressor& compressor, int bits, const QString& output,
                         const QString& folder) {
    // 25 frames a second, a rate that every compressor stores: a refusal is the size's.
    return {QStringLiteral("-c"), compressor.code, QStringLiteral("-b"), QString::number(bits),
            QStringLiteral("-d"), QStringLiteral("40"), QStringLiteral("-o"), output, folder};
}

std::string Where(const Compressor& compressor, QSize size, int bits) {
    return QStringLiteral("\"%1\" (%2) at %3 x %4, %5 bits")
        .arg(compressor.code, compressor.name)
        .arg(size.width())
        .arg(size.height())
        .arg(bits)
        .toStdString();
}

class EveryCompressorAtSize : public ::testing::TestWithParam<QSize> {};

TEST_P(EveryCompressorAtSize, WritesAFileOfThatSizeOrRefusesItWithTheReason) {
    const QSize size = GetParam();
    const QString folder = NoiseFolder(QStringLiteral("pictures"), size);
    for (const Compressor& compressor : Catalogue()) {
        for (const int bits : {24, 8}) {
            const std::string where = Where(compressor, size, bits);
            const QString output = Output();
            const Result run = RunCli(RunArguments(compressor, bits, output, folder));
            ASSERT_TRUE(run.status == 0 || run.status == 1)
                << where << " ended with status " << run.status << ": " << run.err.toStdString();
            if (run.status == 1) {
                const QString reason = QStringLiteral("%1 cannot compress pictures of %2 x %3 pixels")
                                           .arg(compressor.name)
                                           .arg(size.width())
                                           .arg(size.height());
                EXPECT_TRUE(run.err.contains(reason)) << where << ": " << run.err.toStdString();
                EXPECT_FALSE(QFile::exists(output)) << where;
                continue;
            }
            // (Some streams add an empty field of side data.)
            const QStringList probed =
                ProbeStream(output, QStringLiteral("width,height,nb_read_frames"), true)
                    .split(QLatin1Char(','));
            EXPECT_EQ(probed.mid(0, 3).join(QLatin1Char(',')),
                      QStringLiteral("%1,%2,3").arg(size.width()).arg(size.height()))
                << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EveryCompressorAtSize,
    ::testing::Values(QSize(1, 1), QSize(1, 3), QSize(3, 1), QSize(1, 8), QSize(8, 1),
                      QSize(2, 2), QSize(3, 3), QSize(7, 5), QSize(16, 16), QSize(15, 8),
                      QSize(16, 9), QSize(33, 17)),
    [](const auto& info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

// The bytes of the frames of `file`'s video stream, as ffprobe counts them.
qint64 StreamBytes(const QString& file) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=size"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    EXPECT_TRUE(probe.waitForFinished(-1));
    qint64 bytes = 0;
    for (const QByteArray& size : probe.readAllStandardOutput().split('\n'))
        bytes += size.trimmed().toLongLong();
    return bytes;
}

// VC-2's quality is a bit rate: each frame got the rate's share of the time it is shown, 25
// times the bytes at 1000 ms of those at 40 ms, for the same pixels.
TEST(CompressorDefaults, VcTwoFramesTakeTheSameBytesAtEveryFrameDuration) {
    const QString folder = NoiseFolder(QStringLiteral("pictures"), QSize(101, 75));
    const Compressor vc2{QStringLiteral("drac"), QStringLiteral("VC-2"), {}};
    std::vector<qint64> bytes;
    for (const char* duration : {"33", "1000", "10070"}) {
        const QString output = Output();
        QStringList arguments = RunArguments(vc2, 24, output, folder);
        arguments[arguments.indexOf(QStringLiteral("-d")) + 1] = QLatin1String(duration);
        const Result run = RunCli(arguments);
        if (run.status == 2 && run.err.contains(QStringLiteral("No compressor has the code")))
            GTEST_SKIP() << "FFmpeg here has no VC-2 encoder";
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        bytes.push_back(StreamBytes(output));
    }
    EXPECT_GT(bytes[0], 0);
    for (const qint64 longer : {bytes[1], bytes[2]})
        EXPECT_LE(double(longer), 1.1 * double(bytes[0])) << longer << " against " << bytes[0];
}

// The pixels of each frame of `file` as ffmpeg decodes them.
std::vector<QImage> Frames(const QString& file) {
    std::vector<QImage> frames;
    for (const QImage& frame : DecodedFrames(file))
        frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
    return frames;
}

class LosslessCompressorsOnNoise : public ::testing::TestWithParam<QSize> {};

// The pixels to come back: the pictures themselves at 24 bits; at 8 bits, the frames of the
// uncompressed 8-bit stream, the pictures in the palette's colours.
TEST_P(LosslessCompressorsOnNoise, GiveThePixelsBackExactlyOrFail) {
    const QSize size = GetParam();
    const QString folder = NoiseFolder(QStringLiteral("noise"), size);
    std::vector<QImage> pictures;
    for (int picture = 0; picture < 3; ++picture)
        pictures.push_back(QImage(QDir(folder).filePath(QStringLiteral("%1.bmp").arg(picture)))
                               .convertToFormat(QImage::Format_RGB32));
    const QString indexed = Output();
    ASSERT_EQ(RunCli(RunArguments({QStringLiteral("DIB "), {}, {}}, 8, indexed, folder)).status, 0);
    const std::vector<QImage> paletted = Frames(indexed);
    ASSERT_EQ(paletted.size(), size_t(3));

    int lossless = 0;
    for (const Compressor& compressor : Catalogue()) {
        if (!compressor.description.contains(QStringLiteral("lossless"), Qt::CaseInsensitive))
            continue;
        ++lossless;
        for (const int bits : {24, 8}) {
            const std::string where = Where(compressor, size, bits);
            const QString output = Output();
            const Result run = RunCli(RunArguments(compressor, bits, output, folder));
            ASSERT_TRUE(run.status == 0 || run.status == 1) << where << ": " << run.err.toStdString();
            if (run.status == 1) {
                EXPECT_TRUE(run.err.contains(compressor.name)) << where << ": " << run.err.toStdString();
                EXPECT_FALSE(QFile::exists(output)) << where;
                continue;
            }
            const std::vector<QImage> frames = Frames(output);
            ASSERT_EQ(frames.size(), size_t(3)) << where;
            for (size_t i = 0; i < frames.size(); ++i)
                EXPECT_TRUE(frames[i] == (bits == 24 ? pictures[i] : paletted[i]))
                    << where << ", frame " << i << " differs from its picture";
        }
    }
    EXPECT_GT(lossless, 3);
}

// 640 x 480: blocks of 64 pixels that end inside the picture and at its edge.
INSTANTIATE_TEST_SUITE_P(Sizes, LosslessCompressorsOnNoise,
                         ::testing::Values(QSize(101, 75), QSize(640, 480)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace
