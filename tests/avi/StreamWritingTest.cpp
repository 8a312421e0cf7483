#include "avi/cAVICreator.h"

#include "platform/core/ReelkinError.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/vfw/support/AviProbe.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

QString Scratch(const QString& file) {
    return testenv::MakeFolder("out") + "/" + file;
}

void Configure(cAVICreator& writer, const QString& path, const char* handler, int32_t bits = 24,
               int32_t duration = 50) {
    writer.SetFilename(path);
    writer.SetName("test");
    writer.SetFrameDuration(duration);
    writer.SetBitsPerPixel(bits);
    writer.SetVideoHandlerFourCC(cAVICreator::FourCCFromString(handler));
}

TEST(StreamWriting, UncompressedFramesDecodeToTheSourcePicturesTopRowFirst) {
    const QString path = Scratch("plain.avi");
    cAVICreator writer;
    Configure(writer, path, "DIB ");
    auto first = pictures::TestCard(101, 75, 0);
    auto second = pictures::TestCard(101, 75, 1);
    writer.StreamCreate(*first);
    writer.StreamAdd(*second);
    writer.StreamClose();

    const std::vector<QByteArray> frames = aviprobe::DecodeFrames(path, 101, 75);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], pictures::ExpectedFrame(*first, 101, 75));
    EXPECT_EQ(frames[1], pictures::ExpectedFrame(*second, 101, 75));
    const aviprobe::Chunks chunks = aviprobe::ReadChunks(path);
    EXPECT_EQ(chunks.biHeight, 75);  // bottom-up rows
    EXPECT_EQ(chunks.biCompression, 0u);
    EXPECT_EQ(chunks.fccHandler, uint32_t(cAVICreator::FourCCFromString("DIB ")));
}

}  // namespace
