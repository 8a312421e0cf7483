// SPDX-License-Identifier: GPL-3.0-or-later
// The main header's fields that readers size their buffers and reading rate by, and the size of
// an uncompressed frame in the format: each checked against a walk through the file's chunks,
// for several compressors, odd widths, both depths and frame durations from 1 ms to 10 s.
#include "avi/cAVICreator.h"
#include "imaging/cBmp.h"
#include "palette/cPalette.h"
#include "platform/gdi/Gdi.h"
#include "platform/vfw/FrameEncoder.h"
#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/vfw/support/AviProbe.h"
#include "tests/platform/vfw/support/RiffWalk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* handler;
    int32_t bits;
    int32_t width;
    int32_t height;
    int32_t duration;
    int32_t frames;
    int32_t threads = 0;  // the encoder's, as on a machine of that many processors (0: this one)
};

std::string Title(const Case& c) {
    return std::string(c.handler) + " " + std::to_string(c.bits) + " bits " +
           std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
           std::to_string(c.duration) + " ms" +
           (c.threads ? " on " + std::to_string(c.threads) + " threads" : std::string());
}

// Chunks of different sizes within every second: a changing picture, and for the coders of
// groups of pictures a large key frame among smaller ones.
const Case kCases[] = {
    {"MJPG", 24, 101, 75, 33, 45},  {"DIB ", 24, 101, 75, 50, 25},
    {"DIB ", 8, 101, 75, 1, 30},     {"DIB ", 24, 64, 48, 1000, 3},
    {"FMP4", 24, 64, 48, 40, 40},   {"FFV1", 8, 33, 17, 250, 9},
    {"MSVC", 8, 64, 48, 17, 70},    {"H264", 24, 35, 21, 10070, 2},
    // Frames compressed on many threads at once reach the file, and its measure, in order.
    {"MJPG", 24, 384, 288, 40, 40, 64},
};

// Each installed case's file, by its title, written into the test's sandbox.
std::map<std::string, QString> WriteFiles() {
    std::map<std::string, QString> files;
    auto palette = std::make_shared<cPalette>();
    palette->Create16Colour();
    for (const Case& c : kCases) {
        if (!avitest::Installed(c.handler))
            continue;
        const QString path = avitest::Scratch(QString::fromStdString(Title(c)) + ".avi");
        platform::vfw::SetEncoderThreads(c.threads);
        cAVICreator writer;
        avitest::Configure(writer, path, c.handler, c.bits, c.duration);
        writer.SetPalette(palette);
        for (int32_t i = 0; i < c.frames; ++i) {
            // Every fifth picture is busier than the others.
            const auto picture = pictures::TestCard(c.width, c.height, i % 5 == 0 ? 7 * i : 1);
            if (i == 0)
                writer.StreamCreate(*picture);
            else
                writer.StreamAdd(*picture);
        }
        writer.StreamClose();
        platform::vfw::SetEncoderThreads(0);
        files.emplace(Title(c), path);
    }
    return files;
}

TEST(HeaderFields, MaxBytesPerSecIsTheMostBytesInAnySecondOfTheStream) {
    for (const auto& [title, path] : WriteFiles()) {
        const riffwalk::AviFileChunks chunks = riffwalk::Walk(path);
        ASSERT_TRUE(chunks.walked) << title;
        EXPECT_EQ(int64_t(chunks.maxBytesPerSec), riffwalk::MostBytesInASecond(chunks)) << title;
    }
}

TEST(HeaderFields, TheMainHeadersBufferSizeIsTheLargestChunkAsTheStreamHeaders) {
    for (const auto& [title, path] : WriteFiles()) {
        const riffwalk::AviFileChunks chunks = riffwalk::Walk(path);
        ASSERT_TRUE(chunks.walked) << title;
        EXPECT_EQ(int64_t(chunks.suggestedBufferSize), riffwalk::LargestFrameChunk(chunks))
            << title;
        EXPECT_EQ(chunks.suggestedBufferSize, chunks.streamBufferSize) << title;
    }
}

TEST(HeaderFields, AnUncompressedFramesImageSizeCountsItsRowPadding) {
    const std::map<std::string, QString> files = WriteFiles();
    for (const Case& c : kCases) {
        if (std::string(c.handler) != "DIB ")
            continue;
        const riffwalk::AviFileChunks chunks = riffwalk::Walk(files.at(Title(c)));
        ASSERT_TRUE(chunks.walked) << Title(c);
        const int64_t stride = platform::gdi::DibStride(c.width, c.bits);
        EXPECT_EQ(int64_t(chunks.sizeImage), stride * c.height) << Title(c);
        EXPECT_EQ(riffwalk::LargestFrameChunk(chunks), stride * c.height) << Title(c);
    }
}

// The fields completed at the end leave the file as readable as before: frame counts, rate and
// size as ffprobe and mediainfo read them.
TEST(HeaderFields, ReadersStillAgreeOnTheFile) {
    const std::map<std::string, QString> files = WriteFiles();
    for (const Case& c : kCases) {
        if (!files.count(Title(c)))
            continue;
        const QString& path = files.at(Title(c));
        const riffwalk::AviFileChunks chunks = riffwalk::Walk(path);
        EXPECT_EQ(chunks.frameChunks.size(), size_t(c.frames)) << Title(c);
        EXPECT_EQ(chunks.totalFrames, uint32_t(c.frames)) << Title(c);
        EXPECT_EQ(chunks.framesPerRiff, std::vector<int64_t>{c.frames}) << Title(c);
        const QJsonObject stream = aviprobe::ProbeVideoStream(path);
        EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), c.frames) << Title(c);
        EXPECT_EQ(stream.value("width").toInt(), c.width) << Title(c);
        EXPECT_EQ(aviprobe::MediaInfo(path, "Video;%FrameCount%").toInt(), c.frames) << Title(c);
        EXPECT_EQ(aviprobe::MediaInfo(path, "Video;%Width%x%Height%"),
                  QStringLiteral("%1x%2").arg(c.width).arg(c.height))
            << Title(c);
    }
}

}  // namespace
