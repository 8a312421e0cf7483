// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli --copy-jpeg on a folder that mixes .jpg pictures that go into the file as they
// are with every kind that must be compressed instead: the copied frames are the pictures' own
// data, the others our coder's, every frame decodes in its place, and the file is read by the
// players that read Motion JPEG.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/platform/vfw/support/RiffWalk.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using clitest::Output;
using clitest::Result;
using clitest::RunCli;

namespace {

constexpr int kWidth = 48, kHeight = 32;

struct Picture {
    const char* name;
    bool copied;
    std::function<QByteArray(const jpegfixture::Sample&)> make;
};

jpegfixture::Options Photo() {
    jpegfixture::Options options;
    options.width = kWidth;
    options.height = kHeight;
    return options;
}

std::function<QByteArray(const jpegfixture::Sample&)> Made(
    const std::function<void(jpegfixture::Options&)>& change) {
    return [change](const jpegfixture::Sample& sample) {
        jpegfixture::Options options = Photo();
        change(options);
        return jpegfixture::Encode(options, sample);
    };
}

// In natural name order; each picture's colours are its own, so that a frame out of place shows.
const Picture kPictures[] = {
    {"01-exif-420.jpg", true,
     [](const jpegfixture::Sample& sample) {
         return jpegfixture::WithApp1(jpegfixture::Encode(Photo(), sample),
                                      jpegfixture::ExifPayload(1));
     }},
    {"02-422.jpg", true, Made([](auto& o) { o.lumaH = 2, o.lumaV = 1; })},
    {"03-444.jpg", true, Made([](auto& o) { o.lumaH = 1, o.lumaV = 1; })},
    {"04-restarts.jpg", true, Made([](auto& o) { o.restartRows = 1; })},
    {"05-progressive.jpg", false, Made([](auto& o) { o.progressive = true; })},
    {"06-arithmetic.jpg", false, Made([](auto& o) { o.arithmetic = true; })},
    {"07-cmyk.jpg", false, Made([](auto& o) { o.components = 4; })},
    {"08-grey.jpg", false, Made([](auto& o) { o.components = 1; })},
    {"09-411.jpg", false, Made([](auto& o) { o.lumaH = 4, o.lumaV = 1; })},
    {"10-larger.jpg", false, Made([](auto& o) { o.width = kWidth + 16, o.height = kHeight + 8; })},
    {"11-420.jpg", true, Made([](auto&) {})},
};
constexpr int kCopied = 5;

// Smooth colours of picture `number`: our coder's loss stays small, and pictures differ.
jpegfixture::Sample SampleOf(int number) {
    return [number](int x, int y, int c) {
        const int values[4] = {x * 3 + number * 18, y * 5 + 20, 200 - number * 12, 30};
        return uint8_t(std::clamp(values[c], 0, 255));
    };
}

class CopyJpegCli : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testenv::Sandbox() + QStringLiteral("/copy-jpeg");
        QDir().mkpath(folder_);
        for (int k = 0; k < int(std::size(kPictures)); ++k) {
            sources_ << kPictures[k].make(SampleOf(k));
            runfixtures::WriteFile(QDir(folder_).filePath(kPictures[k].name), sources_.back());
        }
        output_ = Output();
    }

    QString folder_, output_;
    QList<QByteArray> sources_;
};

QByteArray ChunkData(const QString& file, const riffwalk::AviFileChunks& chunks, size_t k) {
    QFile avi(file);
    if (!avi.open(QIODevice::ReadOnly) || !avi.seek(chunks.frameOffsets[k])) return {};
    return avi.read(chunks.frameChunks[k]);
}

using runfixtures::MeanDifference;

TEST_F(CopyJpegCli, CopiesThePicturesThatFitAndCompressesTheOthersInTheirPlaces) {
    const Result result = RunCli({"--copy-jpeg", "-o", output_, folder_});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("Wrote 11 of 11 frames")));
    EXPECT_TRUE(result.out.contains(QStringLiteral("%1 of them copied").arg(kCopied)))
        << result.out.toStdString();

    const riffwalk::AviFileChunks chunks = riffwalk::Walk(output_);
    ASSERT_TRUE(chunks.walked);
    EXPECT_EQ(chunks.compression, 0x47504A4Du);  // MJPG
    ASSERT_EQ(chunks.frameChunks.size(), std::size(kPictures));
    int64_t largest = 0;
    for (size_t k = 0; k < std::size(kPictures); ++k) {
        const QByteArray data = ChunkData(output_, chunks, k);
        const QByteArray own = jpegfixture::WithoutApplicationSegments(sources_[int(k)]);
        EXPECT_EQ(data == own, kPictures[k].copied) << kPictures[k].name;
        largest = std::max(largest, chunks.frameChunks[k]);
    }
    // Copied frames are measured for the headers as the compressed ones are.
    EXPECT_EQ(chunks.suggestedBufferSize, uint32_t(largest));
    EXPECT_EQ(chunks.maxBytesPerSec, uint32_t(riffwalk::MostBytesInASecond(chunks)));

    // Frame by frame, ffmpeg's decoder gives each picture in its place: a copied one exactly as
    // it decodes the picture itself, a compressed one within our coder's loss of the picture as
    // Qt's reader decodes it (ffmpeg reads no arithmetic-coded JPEG).
    const QList<QImage> frames = runfixtures::DecodedFrames(output_);
    ASSERT_EQ(frames.size(), qsizetype(std::size(kPictures)));
    for (size_t k = 0; k < std::size(kPictures); ++k) {
        const QString picture = QDir(folder_).filePath(kPictures[k].name);
        if (kPictures[k].copied) {
            const QList<QImage> alone = runfixtures::DecodedFrames(picture);
            ASSERT_EQ(alone.size(), 1) << kPictures[k].name;
            EXPECT_EQ(MeanDifference(frames[int(k)], alone[0]), 0.0) << kPictures[k].name;
        } else {
            const QImage alone = QImage(picture).convertToFormat(QImage::Format_RGB888);
            ASSERT_FALSE(alone.isNull()) << kPictures[k].name;
            EXPECT_LT(MeanDifference(frames[int(k)], alone.copy(0, 0, kWidth, kHeight)), 4.0)
                << kPictures[k].name;
        }
    }
}

TEST_F(CopyJpegCli, WithoutTheOptionEveryPictureIsCompressedAsEver) {
    const Result result = RunCli({"--codec", "MJPG", "-o", output_, folder_});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains(QStringLiteral("copied")));
    const riffwalk::AviFileChunks chunks = riffwalk::Walk(output_);
    ASSERT_EQ(chunks.frameChunks.size(), std::size(kPictures));
    for (size_t k = 0; k < std::size(kPictures); ++k)
        EXPECT_NE(ChunkData(output_, chunks, k),
                  jpegfixture::WithoutApplicationSegments(sources_[int(k)]));
}

// Where the fit stands pictures upright, only a picture upright as stored is copied: one that
// its camera recorded turned is turned by the decoder's path, whatever its stored size.
TEST(CopyJpegCliFit, CopiesOnlyThePicturesThatNeedNoTurn) {
    const QString folder = testenv::Sandbox() + QStringLiteral("/copy-jpeg-turned");
    QDir().mkpath(folder);
    const struct {
        const char* name;
        int width, height, orientation;
        bool copied;
    } pictures[] = {{"1.jpg", kWidth, kHeight, 1, true},
                    {"2.jpg", kHeight, kWidth, 6, false},
                    {"3.jpg", kWidth, kHeight, 3, false},
                    {"4.jpg", kWidth, kHeight, 1, true}};
    QList<QByteArray> sources;
    for (const auto& picture : pictures) {
        jpegfixture::Options options = Photo();
        options.width = picture.width;
        options.height = picture.height;
        sources << jpegfixture::WithApp1(jpegfixture::Encode(options, SampleOf(int(sources.size()))),
                                         jpegfixture::ExifPayload(picture.orientation));
        runfixtures::WriteFile(QDir(folder).filePath(picture.name), sources.back());
    }
    const QString output = Output();
    const Result result = RunCli({"--copy-jpeg", "--fit", "cover", "-o", output, folder});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("2 of them copied"))) << result.out.toStdString();
    const riffwalk::AviFileChunks chunks = riffwalk::Walk(output);
    ASSERT_EQ(chunks.frameChunks.size(), std::size(pictures));
    EXPECT_EQ(chunks.width, kWidth);
    EXPECT_EQ(chunks.height, kHeight);
    for (size_t k = 0; k < std::size(pictures); ++k)
        EXPECT_EQ(ChunkData(output, chunks, k) ==
                      jpegfixture::WithoutApplicationSegments(sources[int(k)]),
                  pictures[k].copied)
            << pictures[k].name;
}

TEST(CopyJpegCliOptions, TakesOnlyMotionJpegAtTwentyFourBits) {
    for (const QStringList& arguments :
         {QStringList{"--copy-jpeg", "--codec", "FFV1"}, QStringList{"--copy-jpeg", "-b", "8"}}) {
        const Result result = RunCli(arguments + QStringList{"-o", Output(), "."});
        EXPECT_EQ(result.status, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("MJPG"))) << result.err.toStdString();
    }
}

// Runs `program` with `arguments` to its end: whether it exits with 0, and what it printed.
bool Reads(const QString& program, const QStringList& arguments, QString* said) {
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(program, arguments);
    const bool ended = reader.waitForFinished(120000);
    *said = QString::fromLocal8Bit(reader.readAll());
    return ended && reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0;
}

TEST_F(CopyJpegCli, TheFileIsReadByFfprobeMediainfoGstreamerAndMplayer) {
    ASSERT_EQ(RunCli({"--copy-jpeg", "-o", output_, folder_}).status, 0);
    EXPECT_EQ(runfixtures::FrameCount(output_), int(std::size(kPictures)));
    EXPECT_EQ(runfixtures::ProbeStream(output_, QStringLiteral("codec_name,width,height")),
              QStringLiteral("mjpeg,48,32"));
    QString said;
    ASSERT_TRUE(Reads("mediainfo", {"--Inform=Video;%Format%,%Width%,%Height%,%FrameCount%", output_}, &said)) << said.toStdString();
    EXPECT_EQ(said.trimmed(), QStringLiteral("JPEG,48,32,11"));

    // Every frame through GStreamer's demuxer and libjpeg decoder, each one reaching the sink.
    ASSERT_TRUE(Reads("gst-launch-1.0",
                      {"filesrc", "location=" + output_, "!", "avidemux", "!", "jpegdec", "!",
                       "fakesink", "silent=false", "-v"},
                      &said))
        << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("chain   ******* (fakesink0:sink)")),
              qsizetype(std::size(kPictures)))
        << said.toStdString();

    if (QStandardPaths::findExecutable(QStringLiteral("mplayer")).isEmpty())
        GTEST_SKIP() << "mplayer is not installed (scripts/install-deps.sh installs it)";
    // mplayer's checksum of every frame it decodes, one line each.
    const QString sums = QFileInfo(output_).dir().filePath(QStringLiteral("frames.md5"));
    ASSERT_TRUE(Reads("mplayer", {"-really-quiet", "-nosound", "-vo", "md5sum:outfile=" + sums, output_}, &said))
        << said.toStdString();
    QFile list(sums);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll().count('\n'), qsizetype(std::size(kPictures)));
}

}  // namespace
