// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG pictures taken as Motion JPEG frames as they are: which are taken, what of them is kept,
// and that every other kind, damaged or hostile file is refused without a read past its bytes.
#include "platform/picture/JpegFrameCopy.h"

#include "tests/platform/picture/JpegFixtures.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using platform::picture::JpegFrame;
using platform::picture::JpegFrameOf;

namespace {

// 48 by 32 is a whole number of 16-pixel units both ways, 3 by 2 under 4:2:0. JpegFrameTaken
// expects exactly these sides from every case it runs, so a change here must be made there too.
jpegfixture::Options Photo() {
    jpegfixture::Options options;
    options.width = 48;
    options.height = 32;
    return options;
}

QByteArray Made(const jpegfixture::Options& options) {
    return jpegfixture::Encode(options, jpegfixture::Pattern);
}

// The bytes in a heap block of their own, so that a read past them shows under the sanitizer.
bool FrameOf(const QByteArray& jpeg, JpegFrame* frame) {
    // An empty array gives an empty vector, so the Empty case passes a size of 0 with a pointer
    // that may be null.
    const std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    return JpegFrameOf(bytes.data(), bytes.size(), frame);
}

// The length field is big-endian and counts its own two bytes but not the marker: "a comment" has
// 9 bytes, so the field holds 11, stored as 00 0B. A payload may therefore have at most 65533
// bytes.
QByteArray Segment(uint8_t marker, const QByteArray& payload) {
    QByteArray segment("\xFF");
    segment.append(char(marker));
    segment.append(char((payload.size() + 2) >> 8)).append(char(payload.size() + 2));
    return segment + payload;
}

// `jpeg` with `segment` right after its start-of-image marker.
QByteArray WithSegment(const QByteArray& jpeg, const QByteArray& segment) {
    // The two bytes kept in front are the start-of-image marker. With nested calls the segment
    // added last comes first in the file.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Shared by the taken and the refused cases. The name becomes the end of the test's name, so it
// must be unique within its suite and made of letters and digits. The picture is encoded when its
// test runs, not when the cases are registered.
struct Taken {
    const char* name;
    std::function<QByteArray()> make;
};

class JpegFrameTaken : public ::testing::TestWithParam<Taken> {};

TEST_P(JpegFrameTaken, IsItsOwnDataWithoutApplicationSegments) {
    const QByteArray jpeg = GetParam().make();
    JpegFrame frame;
    ASSERT_TRUE(FrameOf(jpeg, &frame));
    EXPECT_EQ(frame.width, 48);
    EXPECT_EQ(frame.height, 32);
    // The whole output is compared, not only its headers, so a table or a scan byte that changed
    // on the way fails as well.
    const QByteArray expected = jpegfixture::WithoutApplicationSegments(jpeg);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame.bytes.data()),
                         qsizetype(frame.bytes.size())),
              expected);
    // These two look at the expected bytes rather than the frame's, so that a fixture that failed
    // to strip the segments could not agree with a copy that kept them.
    EXPECT_EQ(expected.indexOf("Exif"), -1);
    EXPECT_EQ(expected.indexOf("JFIF"), -1);
}

// What counts is the ratio of the luma factors to the chroma factors, not the factors themselves.
// 2x2 over 1x1 halves chroma both ways (4:2:0), 2x2 over 1x2 halves it only across (4:2:2), and
// 1x2 over 1x2 leaves it whole (4:4:4).
QByteArray Sampled(int h, int v, int chromaH = 1, int chromaV = 1) {
    jpegfixture::Options options = Photo();
    options.lumaH = h;
    options.lumaV = v;
    options.chromaH = chromaH;
    options.chromaV = chromaV;
    return Made(options);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegFrameTaken,
    ::testing::Values(
        Taken{"Sampled420", [] { return Sampled(2, 2); }},
        Taken{"Sampled422", [] { return Sampled(2, 1); }},
        Taken{"Sampled444", [] { return Sampled(1, 1); }},
        // The same samplings in the factors that ffmpeg writes.
        Taken{"Sampled444AsTwoDown", [] { return Sampled(1, 2, 1, 2); }},
        Taken{"Sampled422AsTwoDown", [] { return Sampled(2, 2, 1, 2); }},
        Taken{"WithRestartMarkers",
              [] {
                  jpegfixture::Options options = Photo();
                  options.restartRows = 1;
                  return Made(options);
              }},
        Taken{"WithExifAndComment",
              [] {
                  return WithSegment(
                      jpegfixture::WithApp1(Made(Photo()), jpegfixture::ExifPayload(6)),
                      Segment(0xFE, "a comment"));
              }},
        Taken{"WithIccProfile",
              [] { return WithSegment(Made(Photo()), Segment(0xE2, "ICC_PROFILE\0abc")); }},
        Taken{"WithBytesAfterItsEnd", [] { return Made(Photo()) + QByteArray("trailing"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy of `jpeg` whose byte at the offset `find` gives is `value`.
QByteArray Patched(QByteArray jpeg, const std::function<qsizetype(const QByteArray&)>& find,
                   char value) {
    // The array is taken by value, so the caller's picture stays as it was. The offset must lie
    // inside it, which means that the header sought has to be present.
    jpeg[find(jpeg)] = value;
    return jpeg;
}

// Offset of the baseline frame header's marker, or -1 for a picture coded otherwise. From there
// the sample precision is at 4, the height at 5, the width at 7 and the component count at 9; then
// each component has three bytes from 10 on: id, sampling, quantization table.
qsizetype FrameHeader(const QByteArray& jpeg) { return jpeg.indexOf("\xFF\xC0"); }
// Offset of the scan header's marker. The component count is at 4, followed by two bytes for each
// component from 5 on: its id, then its Huffman tables.
qsizetype ScanHeader(const QByteArray& jpeg) { return jpeg.indexOf("\xFF\xDA"); }

class JpegFrameRefused : public ::testing::TestWithParam<Taken> {};

TEST_P(JpegFrameRefused, IsLeftToTheDecoder) {
    JpegFrame frame;
    // Only the answer is checked; what a refusal leaves in the frame is not part of the test.
    EXPECT_FALSE(FrameOf(GetParam().make(), &frame));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegFrameRefused,
    ::testing::Values(
        Taken{"Progressive",
              [] {
                  jpegfixture::Options options = Photo();
                  options.progressive = true;
                  return Made(options);
              }},
        Taken{"ArithmeticCoded",
              [] {
                  jpegfixture::Options options = Photo();
                  options.arithmetic = true;
                  return Made(options);
              }},
        Taken{"Cmyk",
              [] {
                  jpegfixture::Options options = Photo();
                  options.components = 4;
                  return Made(options);
              }},
        Taken{"Grey",
              [] {
                  jpegfixture::Options options = Photo();
                  options.components = 1;
                  return Made(options);
              }},
        Taken{"Sampled411", [] { return Sampled(4, 1); }},
        Taken{"Sampled440", [] { return Sampled(1, 2); }},
        Taken{"ChromaUnlike", [] {
                  QByteArray jpeg = Sampled(2, 2, 1, 1);
                  // Offset 14 is 10 + 3 + 1, the sampling byte of the second component. 0x12 makes
                  // it 1 across and 2 down while the third stays 1x1, so the two chroma planes no
                  // longer have the same shape.
                  jpeg[jpeg.indexOf("\xFF\xC0") + 14] = 0x12;
                  return jpeg;
              }},
        Taken{"TwelveBit",
              [] { return Patched(Made(Photo()), [](auto& j) { return FrameHeader(j) + 4; }, 12); }},
        Taken{"AdobeTransform",
              [] { return WithSegment(Made(Photo()), Segment(0xEE, QByteArray("Adobe\0\144\0\0\0\0\0", 12))); }},
        Taken{"RgbComponents",
              [] {
                  QByteArray jpeg = Made(Photo());
                  const qsizetype sof = FrameHeader(jpeg), sos = ScanHeader(jpeg);
                  // The ids are changed in both headers so that they still match each other. With
                  // only one changed, the picture could be refused for the mismatch instead of for
                  // its colours.
                  for (int c = 0; c < 3; ++c) {
                      jpeg[sof + 10 + 3 * c] = "RGB"[c];
                      jpeg[sos + 5 + 2 * c] = "RGB"[c];
                  }
                  return jpeg;
              }},
        Taken{"CutInItsScan", [] { const QByteArray j = Made(Photo()); return j.left(j.size() - 40); }},
        Taken{"CutBeforeItsScan", [] { const QByteArray j = Made(Photo()); return j.left(ScanHeader(j)); }},
        Taken{"WithoutItsEnd", [] { const QByteArray j = Made(Photo()); return j.left(j.size() - 2); }},
        Taken{"SegmentPastTheEnd",
              [] { return Made(Photo()) .left(6) + QByteArray("\xFF\xFF", 2); }},
        Taken{"SegmentLengthBelowItsOwn",
              [] { return WithSegment(Made(Photo()), QByteArray("\xFF\xE1\x00\x01", 4)); }},
        Taken{"LargerThanItsData",
              [] { return jpegfixture::DeclaringSize(Made(Photo()), 4800, 3200); }},
        Taken{"HugeFrame", [] { return jpegfixture::DeclaringSize(Made(Photo()), 65535, 65535); }},
        Taken{"NoHeight", [] { return jpegfixture::DeclaringSize(Made(Photo()), 48, 0); }},
        Taken{"RestartIntervalNotItsMarkers",
              [] {
                  jpegfixture::Options options = Photo();
                  options.restartRows = 1;
                  QByteArray jpeg = Made(options);
                  const qsizetype dri = jpeg.indexOf("\xFF\xDD");
                  // Offset 5 is the low byte of the interval, after the marker and the two-byte
                  // length. The scan itself is not touched, so its markers stay where the old
                  // interval put them.
                  jpeg[dri + 5] = 1;  // an interval of one unit: a marker after each
                  return jpeg;
              }},
        Taken{"RestartMarkersOutOfTurn",
              [] {
                  jpegfixture::Options options = Photo();
                  options.restartRows = 1;
                  QByteArray jpeg = Made(options);
                  const qsizetype rst = jpeg.indexOf("\xFF\xD0");
                  // Restart markers count from 0xD0 to 0xD7 and start again, so the first one has
                  // to be 0xD0. Coded data follows an 0xFF byte with 0x00, so the search cannot
                  // stop inside it.
                  jpeg[rst + 1] = char(0xD3);
                  return jpeg;
              }},
        Taken{"ScanOfOneComponent",
              [] {
                  QByteArray jpeg = Made(Photo());
                  // The scan header now claims one component where the frame header still declares
                  // three; its length and the coded data are left as they were.
                  jpeg[ScanHeader(jpeg) + 4] = 1;
                  return jpeg;
              }},
        Taken{"UndefinedHuffmanTable",
              [] {
                  QByteArray jpeg = Made(Photo());
                  // Offset 6 holds the first component's tables, the DC table in the high four
                  // bits and the AC table in the low four. 0x22 asks for number 2 of both, and
                  // baseline coding has only numbers 0 and 1.
                  jpeg[ScanHeader(jpeg) + 6] = 0x22;
                  return jpeg;
              }},
        Taken{"NotAJpeg", [] { return QByteArray("\x89PNG\r\n\x1a\n", 8); }},
        Taken{"Empty", [] { return QByteArray(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegFrameFile, IsReadFromARegularFileOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Made(Photo()));
    // Closing writes out what QFile still buffers; without it the read below could meet an empty
    // or partial file.
    file.close();
    JpegFrame frame;
    EXPECT_TRUE(platform::picture::ReadJpegFrame(path, &frame));
    EXPECT_FALSE(platform::picture::ReadJpegFrame(dir.path(), &frame));
    EXPECT_FALSE(platform::picture::ReadJpegFrame(dir.filePath(QStringLiteral("none.jpg")), &frame));
}

}  // namespace
