// SPDX-License-Identifier: GPL-3.0-or-later
// Frames that the encoders take from the pictures' own pixels, converted beside the encoding or
// read where they are: each frame of a run is its own picture's, in its order, with one
// processor and with many (the pictures then load ahead on several threads, into pixel blocks
// that frames done with give back), read back by ffmpeg's decoders; and the threads that x264 is
// given on such machines.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>
#include <random>

using clitest::Output;
using runfixtures::DecodedFrames;
using runfixtures::DecodedPictureNumbers;

namespace {

// Large enough for the encoders' threads; more pictures than are loaded ahead at once.
constexpr int kPictures = 14;
const QSize kSize(320, 256);

// reelkin-cli run as on a machine of `processors` processors; its exit status.
int RunOn(int processors, const QStringList& arguments) {
    QProcess cli;
    clitest::Configure(cli, arguments);
    QProcessEnvironment environment = cli.processEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROCESSORS_SHIM));
    environment.insert(QStringLiteral("REELKIN_PROCESSORS"), QString::number(processors));
    cli.setProcessEnvironment(environment);
    cli.start();
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit)
        return -1;
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return cli.exitCode();
}

QStringList Arguments(const QString& code, const QString& output, const QString& folder) {
    return {QStringLiteral("-c"), code, QStringLiteral("-o"), output, folder};
}

// kPictures pictures of noise, each its own: a frame that shows another's pixels, or a mix of
// two, differs from its picture.
std::vector<QImage> NoisePictures(const QString& folder) {
    std::mt19937 random(20261218);
    std::vector<QImage> pictures;
    const QStringList names = runfixtures::NumberedNames(kPictures, QStringLiteral("bmp"));
    for (const QString& name : names) {
        QImage image(kSize, QImage::Format_RGB32);
        for (int y = 0; y < kSize.height(); ++y)
            for (int x = 0; x < kSize.width(); ++x)
                image.setPixel(x, y, qRgb(int(random() & 255), int(random() & 255),
                                          int(random() & 255)));
        EXPECT_TRUE(image.save(QDir(folder).filePath(name), "BMP"));
        pictures.push_back(image);
    }
    return pictures;
}

struct Encoding {
    QString code;
    int processors;
};

std::string Where(const Encoding& run) {
    return run.code.toStdString() + " on " + std::to_string(run.processors) + " processors";
}

void PrintTo(const Encoding& run, std::ostream* out) {
    *out << Where(run);
}

std::string TestName(const ::testing::TestParamInfo<Encoding>& info) {
    return info.param.code.toStdString() + "_" + std::to_string(info.param.processors);
}

class LosslessPreparedFrames : public ::testing::TestWithParam<Encoding> {};

TEST_P(LosslessPreparedFrames, AreEachTheirOwnPicturesPixels) {
    const Encoding run = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("noise"));
    const std::vector<QImage> pictures = NoisePictures(folder);
    const QString output = Output();
    ASSERT_EQ(RunOn(run.processors, Arguments(run.code, output, folder)), 0) << Where(run);
    const QList<QImage> frames = DecodedFrames(output);
    ASSERT_EQ(frames.size(), kPictures) << Where(run);
    for (int i = 0; i < kPictures; ++i)
        EXPECT_TRUE(frames[i].convertToFormat(QImage::Format_RGB32) == pictures[size_t(i)])
            << Where(run) << ": frame " << i << " is not its picture";
}

INSTANTIATE_TEST_SUITE_P(Encoders, LosslessPreparedFrames,
                         ::testing::Values(Encoding{"FFV1", 1}, Encoding{"FFV1", 64},
                                           Encoding{"HFYU", 1}, Encoding{"HFYU", 64},
                                           Encoding{"FFVH", 1}, Encoding{"FFVH", 64}),
                         TestName);

// Pictures larger than the frame are cropped to their top left part: a frame read from the
// pixels where they are steps through the picture's longer rows.
TEST(PreparedFrames, OfLargerPicturesAreTheirTopLeftPart) {
    const QString folder = testenv::MakeFolder(QStringLiteral("noise"));
    const std::vector<QImage> pictures = NoisePictures(folder);
    const QSize frameSize(256, 200);
    for (const QString& code : {QStringLiteral("FFV1"), QStringLiteral("FFVH")}) {
        const QString output = Output();
        QStringList arguments = Arguments(code, output, folder);
        arguments << QStringLiteral("--size") << QStringLiteral("256x200");
        ASSERT_EQ(RunOn(64, arguments), 0) << code.toStdString();
        const QList<QImage> frames = DecodedFrames(output);
        ASSERT_EQ(frames.size(), kPictures) << code.toStdString();
        for (int i = 0; i < kPictures; ++i)
            EXPECT_TRUE(frames[i].convertToFormat(QImage::Format_RGB32) ==
                        pictures[size_t(i)].copy(QRect(QPoint(0, 0), frameSize)))
                << code.toStdString() << ": frame " << i << " is not its picture's top left";
    }
}

class LossyPreparedFrames : public ::testing::TestWithParam<Encoding> {};

// Pictures of one colour each, told apart after any compression.
TEST_P(LossyPreparedFrames, ComeInTheirPicturesOrder) {
    const Encoding run = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("numbered"));
    QStringList names = runfixtures::NumberedNames(kPictures, QStringLiteral("bmp"));
    runfixtures::WriteNumberedPictures(folder, names, kSize);
    const QString output = Output();
    ASSERT_EQ(RunOn(run.processors, Arguments(run.code, output, folder)), 0) << Where(run);
    QList<int> expected;
    for (int i = 0; i < kPictures; ++i)
        expected << i;
    EXPECT_EQ(DecodedPictureNumbers(output), expected) << Where(run);
}

INSTANTIATE_TEST_SUITE_P(Encoders, LossyPreparedFrames,
                         ::testing::Values(Encoding{"H264", 1}, Encoding{"H264", 64},
                                           Encoding{"FMP4", 1}, Encoding{"FMP4", 64},
                                           Encoding{"VP90", 1}, Encoding{"VP90", 64}),
                         TestName);

// x264 is given half again as many threads as the processors counted (at most eight of them),
// as it takes when left to choose; its settings text in the stream names them.
TEST(EncoderThreads, X264TakesHalfAgainAsManyAsTheProcessors) {
    const QString folder = testenv::MakeFolder(QStringLiteral("numbered"));
    runfixtures::WriteNumberedPictures(folder, runfixtures::NumberedNames(3, QStringLiteral("bmp")),
                                       kSize);
    const struct {
        int processors;
        int threads;
    } cases[] = {{1, 1}, {2, 3}, {4, 6}, {64, 12}};
    for (const auto& c : cases) {
        const QString output = Output();
        ASSERT_EQ(RunOn(c.processors, Arguments(QStringLiteral("H264"), output, folder)), 0);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains(" threads=" + QByteArray::number(c.threads) + " "))
            << c.processors << " processors";
    }
}

}  // namespace
