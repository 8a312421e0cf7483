// SPDX-License-Identifier: GPL-3.0-or-later
// The Exif orientation of JPEG files: the tag read in either byte order, and anything malformed
// (cut short, offsets past the data, wrong types or values) taken as upright, never read past.
#include "platform/picture/ExifOrientation.h"
#include "platform/picture/PictureSource.h"
#include "tests/platform/picture/JpegFixtures.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using platform::picture::ExifOrientation;
using platform::picture::JpegOrientation;
using platform::picture::Orientation;
using platform::picture::PictureSource;

namespace {

Orientation OfPayload(const QByteArray& payload) {
    // A copy of exactly the payload's bytes, so that the sanitizer sees any read past them.
    const std::vector<uint8_t> bytes(payload.begin(), payload.end());
    return ExifOrientation(bytes.data(), bytes.size());
}

Orientation OfJpeg(const QByteArray& jpeg) {
    const auto source = PictureSource::FromMemory(reinterpret_cast<const uint8_t*>(jpeg.data()),
                                                  size_t(jpeg.size()));
    return JpegOrientation(*source);
}

QByteArray SmallJpeg() { return jpegfixture::Encode({}, jpegfixture::Pattern); }

TEST(ExifOrientation, ReadsEveryValueInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        for (int value = 1; value <= 8; ++value) {
            EXPECT_EQ(OfPayload(jpegfixture::ExifPayload(value, bigEndian)), Orientation(value))
                << value << (bigEndian ? " big-endian" : " little-endian");
        }
    }
}

struct Malformed {
    const char* title;
    std::function<void(QByteArray&)> change;  // applied to a little-endian payload of value 6
};
void PrintTo(const Malformed& c, std::ostream* out) { *out << c.title; }

class ExifOrientationMalformed : public ::testing::TestWithParam<Malformed> {};

// Offsets in the payload: signature 0, byte order 6, magic 8, IFD0 offset 10, entry count 14,
// then the entry: tag 16, type 18, count 20, value 24.
TEST_P(ExifOrientationMalformed, CountsAsUpright) {
    QByteArray payload = jpegfixture::ExifPayload(6);
    GetParam().change(payload);
    EXPECT_EQ(OfPayload(payload), Orientation::TopLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExifOrientationMalformed,
    ::testing::Values(
        Malformed{"empty", [](QByteArray& p) { p.clear(); }},
        Malformed{"signature_only", [](QByteArray& p) { p.truncate(6); }},
        Malformed{"other_signature", [](QByteArray& p) { p[5] = 'X'; }},
        Malformed{"unknown_byte_order", [](QByteArray& p) { p[6] = 'X'; }},
        Malformed{"mixed_byte_order", [](QByteArray& p) { p[7] = 'M'; }},
        Malformed{"wrong_magic", [](QByteArray& p) { p[8] = 43; }},
        Malformed{"directory_past_the_end", [](QByteArray& p) { p[13] = char(0xFF); }},
        Malformed{"directory_just_past_the_end", [](QByteArray& p) { p[10] = char(p.size() - 6); }},
        Malformed{"second_entry_past_the_end",
                  [](QByteArray& p) { p[14] = 2; p[16] = 0x13; p.truncate(28); }},
        Malformed{"huge_entry_count",
                  [](QByteArray& p) { p[14] = p[15] = char(0xFF); p[16] = 0x13; }},
        Malformed{"other_tag", [](QByteArray& p) { p[16] = 0x13; }},
        Malformed{"long_type", [](QByteArray& p) { p[18] = 4; }},
        Malformed{"two_values", [](QByteArray& p) { p[20] = 2; }},
        Malformed{"value_zero", [](QByteArray& p) { p[24] = 0; }},
        Malformed{"value_nine", [](QByteArray& p) { p[24] = 9; }},
        Malformed{"value_high_byte", [](QByteArray& p) { p[25] = 1; }}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(ExifOrientation, EveryCutOfThePayloadBeforeTheValueCountsAsUpright) {
    const QByteArray payload = jpegfixture::ExifPayload(8, true);
    const qsizetype valueEnd = 26;
    for (qsizetype size = 0; size < valueEnd; ++size)
        EXPECT_EQ(OfPayload(payload.left(size)), Orientation::TopLeft) << size;
    EXPECT_EQ(OfPayload(payload.left(valueEnd)), Orientation::LeftBottom);
}

TEST(ExifOrientation, IsFoundInAJpegsFirstExifSegment) {
    const QByteArray jpeg = SmallJpeg();
    const QByteArray xmp("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42);
    EXPECT_EQ(OfJpeg(jpeg), Orientation::TopLeft);
    EXPECT_EQ(OfJpeg(jpegfixture::WithApp1(jpeg, jpegfixture::ExifPayload(6))),
              Orientation::RightTop);
    // Another program's APP1 first, then Exif; a second Exif segment does not count.
    const QByteArray both = jpegfixture::WithApp1(
        jpegfixture::WithApp1(jpegfixture::WithApp1(jpeg, jpegfixture::ExifPayload(3)),
                              jpegfixture::ExifPayload(6, true)),
        xmp);
    EXPECT_EQ(OfJpeg(both), Orientation::RightTop);
    // An Exif segment without the tag leaves the picture upright.
    EXPECT_EQ(OfJpeg(jpegfixture::WithApp1(jpeg, QByteArray("Exif\0\0", 6))), Orientation::TopLeft);
}

TEST(ExifOrientation, AJpegCutShortOrNoJpegAtAllCountsAsUpright) {
    const QByteArray jpeg = jpegfixture::WithApp1(SmallJpeg(), jpegfixture::ExifPayload(6));
    for (const qsizetype size : {0, 2, 4, 6, 20, 30, 33})
        EXPECT_EQ(OfJpeg(jpeg.left(size)), Orientation::TopLeft) << size;
    // A segment length of 0 or 1 counts no payload.
    QByteArray badLength = jpeg;
    badLength[4] = 0;
    badLength[5] = 1;
    EXPECT_EQ(OfJpeg(badLength), Orientation::TopLeft);
    EXPECT_EQ(OfJpeg(QByteArray("BM not a jpeg")), Orientation::TopLeft);
}

}  // namespace
