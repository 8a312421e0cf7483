// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG pictures handed to the writer as they are, between frames it compresses: each is its
// chunk's data, in its place, and one the stream cannot take is refused.
#include "avi/cAVICreator.h"

#include "platform/vfw/CompressorTable.h"
#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/platform/vfw/support/AviProbe.h"
#include "tests/platform/vfw/support/RiffWalk.h"

#include <QFile>

#include <gtest/gtest.h>

using avitest::Configure;
using avitest::ErrorOf;
using avitest::Scratch;
using platform::picture::JpegFrame;

namespace {

// Writes Motion JPEG streams from two sources, ready-made JPEG data and test cards that the writer
// compresses, and compares the stored chunks byte for byte. Photo encodes a gradient and has
// FrameOf parse it into a JpegFrame. After the stream is closed, ChunkData cuts a chunk out of the
// file by the offsets and sizes riffwalk found, and Bytes gives the frame's own data to compare it
// with.
constexpr int32_t kWidth = 64, kHeight = 48;

// A parse failure is recorded but does not stop the test: GoogleTest's ASSERT macros need a
// function returning void, and this one returns the frame.
JpegFrame FrameOf(const QByteArray& jpeg) {
    JpegFrame frame;
    EXPECT_TRUE(platform::picture::JpegFrameOf(reinterpret_cast<const uint8_t*>(jpeg.constData()),
                                               size_t(jpeg.size()), &frame));
    return frame;
}

JpegFrame Photo(int number, int width = kWidth, int height = kHeight) {
    jpegfixture::Options options;
    options.width = width;
    options.height = height;
    return FrameOf(jpegfixture::Encode(options, [number](int x, int y, int c) {
        // The sum wraps at 256. For x 63, y 47, c 2 and number 3 it is 126 + 141 + 80 + 75 = 422,
        // stored as 166. The number shifts the whole gradient by 25, so photos with different
        // numbers differ.
        return uint8_t(x * 2 + y * 3 + c * 40 + number * 25);
    }));
}

QByteArray Bytes(const JpegFrame& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.bytes.data()), qsizetype(frame.bytes.size()));
}

// k must be below the number of frames, which the caller asserts first. The offset is that of the
// data itself, past the chunk's id and size. If the file cannot be opened or sought the result is
// empty, which then fails the comparison with the picture's bytes.
QByteArray ChunkData(const QString& path, const riffwalk::AviFileChunks& chunks, size_t k) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(chunks.frameOffsets[k])) return {};
    return file.read(chunks.frameChunks[k]);
}

TEST(JpegFrames, GoIntoTheStreamAsTheyAreBetweenCompressedFrames) {
    const QString path = Scratch(QStringLiteral("copied.avi"));
    cAVICreator writer;
    Configure(writer, path, "MJPG");
    ASSERT_TRUE(cAVICreator::TakesJpegFrames(platform::vfw::kMotionJpegFourCC, 24, kWidth, kHeight));
    const JpegFrame first = Photo(0), third = Photo(2), fourth = Photo(3);
    // The stream is opened by a JPEG picture, so its format has to be settled without a bitmap to
    // look at.
    writer.StreamCreate(first);
    writer.StreamAdd(*pictures::TestCard(kWidth, kHeight, 1));
    writer.StreamAdd(third);
    writer.StreamAdd(fourth);
    writer.StreamAdd(*pictures::TestCard(kWidth, kHeight, 4));
    writer.StreamClose();

    const riffwalk::AviFileChunks chunks = riffwalk::Walk(path);
    ASSERT_TRUE(chunks.walked);
    ASSERT_EQ(chunks.frameChunks.size(), 5u);
    EXPECT_EQ(ChunkData(path, chunks, 0), Bytes(first));
    EXPECT_EQ(ChunkData(path, chunks, 2), Bytes(third));
    EXPECT_EQ(ChunkData(path, chunks, 3), Bytes(fourth));
    // These two were compressed by the writer from different test cards, so equal data would mean
    // that one picture was written in both places.
    EXPECT_NE(ChunkData(path, chunks, 1), ChunkData(path, chunks, 4));
    EXPECT_EQ(chunks.width, kWidth);
    // The largest chunk may be a copied one or a compressed one, so the header's size has to take
    // in both kinds.
    EXPECT_EQ(chunks.suggestedBufferSize,
              uint32_t(*std::max_element(chunks.frameChunks.begin(), chunks.frameChunks.end())));
    EXPECT_EQ(aviprobe::DecodeFrames(path, kWidth, kHeight).size(), 5u);
}

TEST(JpegFrames, OneTheStreamCannotTakeIsRefused) {
    const QString path = Scratch(QStringLiteral("refused.avi"));
    cAVICreator writer;
    Configure(writer, path, "MJPG");
    writer.StreamCreate(*pictures::TestCard(kWidth, kHeight, 0));
    // This photo is 80x48 and the open stream is 64x48. JPEG data is stored as it is, so it cannot
    // be cropped to fit.
    EXPECT_EQ(ErrorOf([&] { writer.StreamAdd(Photo(1, kWidth + 16, kHeight)); }),
              cAVICreator::ErrorAddingImage.number);
    writer.StreamDiscard();

    // Uncompressed frames, and 8-bit ones, take no JPEG picture.
    EXPECT_FALSE(cAVICreator::TakesJpegFrames(platform::vfw::kUncompressedFourCC, 24, kWidth, kHeight));
    EXPECT_FALSE(cAVICreator::TakesJpegFrames(platform::vfw::kMotionJpegFourCC, 8, kWidth, kHeight));
    cAVICreator uncompressed;
    Configure(uncompressed, Scratch(QStringLiteral("dib.avi")), "DIB ");
    // Here the very first picture is refused, by StreamCreate and not by StreamAdd, with the same
    // error number.
    EXPECT_EQ(ErrorOf([&] { uncompressed.StreamCreate(Photo(0)); }),
              cAVICreator::ErrorAddingImage.number);
    uncompressed.StreamDiscard();
}

}  // namespace
