// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureFile.h"
#include "tests/platform/picture/FfmpegTool.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace gdi = platform::gdi;
using platform::picture::LoadPictureFile;
using platform::picture::SaveBmpFile;

namespace {

// Differences for single channels, in levels from 0 to 255. A worst of 0 means that the pictures
// are identical.
struct Difference {
    int worst = 0;
    double mean = 0;
};

// Compares a bitmap with packed 24-bit red, green, blue rows, top-down.
Difference Compare(gdi::HBITMAP b, const QByteArray& rgb24) {
    gdi::BITMAP info{};
    gdi::GetObject(b, &info);
    const uint32_t* p = gdi::BitmapPixels32(b);
    Difference d;
    // Pixels are counted straight through, without a stride, so both sides must have rows without
    // padding. The reference must hold 3 bytes for each pixel, which callers check first, and the
    // bitmap must not be empty, as the mean is divided by n.
    const int n = info.bmWidth * info.bmHeight;
    for (int i = 0; i < n; ++i) {
        const auto* ref = reinterpret_cast<const uint8_t*>(rgb24.constData()) + i * 3;
        for (int c = 0; c < 3; ++c) {
            // The shift is 16, 8 and 0 for c = 0, 1 and 2, which picks red, green and blue in the
            // order of the reference bytes.
            const int delta = std::abs(int((p[i] >> (16 - 8 * c)) & 0xFF) - ref[c]);
            d.worst = std::max(d.worst, delta);
            d.mean += delta;
        }
    }
    d.mean /= 3.0 * n;
    return d;
}

// Returns void because ASSERT_TRUE needs it. A failure leaves only this function, and the calling
// test goes on. An existing file is emptied first, and the destructor of f closes it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(PictureFile, LoadsAJpegAsFfmpegAndQtDecodeIt) {
    if (!ffmpegtool::Installed()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString folder = testenv::MakeFolder("jpeg");
    // The capital extension is deliberate: the kind must be found whatever the case of the
    // letters.
    const QString jpeg = folder + "/card.JPG";
    ASSERT_TRUE(ffmpegtool::Run({"-f", "lavfi", "-i", "testsrc2=s=64x48", "-frames:v", "1", "-q:v", "2",
                        "-pix_fmt", "yuvj444p", jpeg}));
    QString error;
    gdi::HBITMAP b = LoadPictureFile(jpeg, &error);
    ASSERT_NE(b, nullptr) << error.toStdString();
    gdi::BITMAP info{};
    gdi::GetObject(b, &info);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 48);

    // Full-resolution chroma, so that only the rounding of the two decoders differs.
    QByteArray decoded;
    // The trailing "-" sends the raw pixels to standard output, from where they are collected in
    // `decoded`.
    ASSERT_TRUE(ffmpegtool::Run({"-i", jpeg, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &decoded));
    ASSERT_EQ(decoded.size(), 64 * 48 * 3);
    const Difference fromFfmpeg = Compare(b, decoded);
    EXPECT_LE(fromFfmpeg.mean, 3.0);
    EXPECT_LE(fromFfmpeg.worst, 40);

    QImage qt(jpeg);
    qt.convertTo(QImage::Format_RGB888);
    const QByteArray qtRows(reinterpret_cast<const char*>(qt.constBits()), qsizetype(qt.sizeInBytes()));
    // QImage pads its rows to 4 bytes. 64 * 3 = 192 needs no padding, but a width of 65 would give
    // 195 bytes in a row of 196, and Compare would drift by a byte with every row. A picture that
    // Qt failed to load stops here too.
    ASSERT_EQ(qt.bytesPerLine(), 64 * 3);
    EXPECT_EQ(Compare(b, qtRows).worst, 0);
    gdi::DeleteObject(b);
}

TEST(PictureFile, LoadsOtherKindsThroughQtAndBitmapsThroughOurReader) {
    const QString folder = testenv::MakeFolder("kinds");
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixel(2, 1, qRgb(200, 100, 50));
    for (const char* kind : {"png", "bmp"}) {
        const QString path = folder + "/picture." + kind;
        ASSERT_TRUE(image.save(path, kind));
        gdi::HBITMAP b = LoadPictureFile(path);
        ASSERT_NE(b, nullptr) << kind;
        // The whole 32-bit value is compared, so the fourth byte must be 0 as well. Index 0 is the
        // top left pixel and index 5 is (2, 1), the last one; a picture loaded upside down would
        // have them wrong.
        EXPECT_EQ(gdi::BitmapPixels32(b)[0], 0x0A141Eu) << kind;
        EXPECT_EQ(gdi::BitmapPixels32(b)[5], 0xC86432u) << kind;
        gdi::DeleteObject(b);
    }
}

TEST(PictureFile, FailuresNameTheFileAndTheReason) {
    const QString folder = testenv::MakeFolder("bad");
    // The segment declares 16 bytes, but only its length and the four letters are there. The size
    // is given because the data contains a zero byte.
    QByteArray cutJpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    WriteBytes(folder + "/cut.jpg", cutJpeg);
    WriteBytes(folder + "/text.jpg", "this is not a picture");
    WriteBytes(folder + "/bad.bmp", "BM and nothing else");
    for (const QString name : {"cut.jpg", "text.jpg", "bad.bmp", "missing.jpg"}) {
        // A new string for each file, so that the message of an earlier one cannot satisfy the
        // checks.
        QString error;
        EXPECT_EQ(LoadPictureFile(folder + "/" + name, &error), nullptr) << name.toStdString();
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(").")) << error.toStdString();
    }
}

TEST(PictureFile, SavesAStandardBottomUp24BitBitmap) {
    const QString folder = testenv::MakeFolder("save");
    gdi::HBITMAP b = gdi::CreateCompatibleBitmap(nullptr, 101, 3);
    uint32_t* p = gdi::BitmapPixels32(b);
    // Pixel i has blue 3 * i in its low byte, so neighbours differ. From i = 255 on the product
    // runs into the fourth byte, and the mask clears it.
    for (int i = 0; i < 101 * 3; ++i) p[i] = uint32_t(i * 0x010203) & 0xFFFFFF;
    const QString path = folder + "/out.bmp";
    WriteBytes(path, "an older file of the same name");
    QString error;
    ASSERT_TRUE(SaveBmpFile(b, path, &error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 54 bytes are the 14 of the file header and the 40 of the info header. A row has 101 * 3 =
    // 303 bytes and is padded to a multiple of 4, hence 304; the odd width is there to make
    // padding necessary.
    ASSERT_EQ(bytes.size(), 54 + 304 * 3);
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(uint8_t(bytes[28]), 24);
    EXPECT_EQ(int32_t(uint8_t(bytes[22])), 3);  // positive height: bottom-up
    // The first stored row is the picture's bottom row.
    EXPECT_EQ(uint8_t(bytes[54]), uint8_t((202 * 3) & 0xFF));  // blue of pixel (0, 2)

    gdi::HBITMAP back = LoadPictureFile(path);
    ASSERT_NE(back, nullptr);
    // `p` points into the pixels of `b`, so `b` must not be deleted before the last comparison.
    EXPECT_EQ(std::vector<uint32_t>(gdi::BitmapPixels32(back), gdi::BitmapPixels32(back) + 303),
              std::vector<uint32_t>(p, p + 303));
    gdi::DeleteObject(back);

    if (ffmpegtool::Installed()) {
        QByteArray decoded;
        ASSERT_TRUE(ffmpegtool::Run({"-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &decoded));
        ASSERT_EQ(decoded.size(), 101 * 3 * 3);
        EXPECT_EQ(Compare(b, decoded).worst, 0);
    }
    gdi::DeleteObject(b);
}

TEST(PictureFile, AFailedSaveSaysWhyAndLeavesNothingBehind) {
    const QString folder = testenv::MakeFolder("nosave");
    gdi::HBITMAP b = gdi::CreateCompatibleBitmap(nullptr, 2, 2);
    QString error;
    EXPECT_FALSE(SaveBmpFile(b, folder + "/no/such/folder/x.bmp", &error));
    EXPECT_TRUE(error.contains("x.bmp")) << error.toStdString();
    EXPECT_FALSE(SaveBmpFile(nullptr, folder + "/y.bmp", &error));
    // Refusing a null bitmap must not leave an empty file under the name asked for.
    EXPECT_FALSE(QFile::exists(folder + "/y.bmp"));
    gdi::DeleteObject(b);
}

