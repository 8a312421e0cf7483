// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG reader on every coding libjpeg-turbo writes, against Qt's reader of the same bytes,
// and on hostile files: sizes over the limit, bombs that declare far more than they hold,
// data cut short or ending early, absurd numbers of scans. Loading must give a verdict, with a
// reason, naming the user's file.
#include "platform/picture/JpegDecoder.h"
#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureFile.h"
#include "platform/picture/PictureSource.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace gdi = platform::gdi;
using platform::picture::LoadPictureFile;

namespace {

QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = testenv::MakeFolder(QStringLiteral("jpeg")) + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// `text` with `n` written as the messages write numbers ("2,085").
QString Grouped(const char* text, qsizetype n) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return QString::fromLatin1(text).arg(numbers.toString(qlonglong(n)));
}

struct Coding {
    const char* name;
    jpegfixture::Options options;
};

}  // namespace

TEST(JpegDecoder, DecodesEveryCodingAsQtsReaderDoes) {
    const Coding codings[] = {
        {"grey", {17, 9, 1}},
        {"colour", {17, 9, 3}},
        {"cmyk", {17, 9, 4}},
        {"progressive colour", {17, 9, 3, true}},
        {"progressive grey", {17, 9, 1, true}},
        {"arithmetic", {17, 9, 3, false, true}},
        {"arithmetic progressive cmyk", {17, 9, 4, true, true}},
    };
    for (const Coding& coding : codings) {
        SCOPED_TRACE(coding.name);
        const QByteArray bytes = jpegfixture::Encode(coding.options, jpegfixture::Pattern);
        const QString path = Write(QStringLiteral("picture.jpg"), bytes);
        QImage qt;
        ASSERT_TRUE(qt.loadFromData(bytes, "JPG"));
        qt.convertTo(QImage::Format_RGB32);

        QString error;
        gdi::HBITMAP b = LoadPictureFile(path, &error);
        ASSERT_NE(b, nullptr) << error.toStdString();
        int32_t stride = 0;
        const uint32_t* pixels = gdi::BitmapPixels32(b, &stride);
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                ASSERT_EQ(pixels[y * stride + x], qt.pixel(x, y) & 0xFFFFFF) << x << "," << y;
        gdi::DeleteObject(b);
    }
}

TEST(JpegDecoder, HostileFilesFailFastWithTheirReason) {
    using jpegfixture::DeclaringSize;
    using jpegfixture::Encode;
    const QByteArray tiny = Encode({8, 8, 1}, jpegfixture::Pattern);
    const QByteArray photo = Encode({64, 48, 3}, jpegfixture::Pattern);
    // A bomb: a few hundred bytes that declare 8192 x 8192, the data cut after its first bytes.
    const QByteArray bomb = DeclaringSize(tiny, 8192, 8192).left(jpegfixture::FirstScanData(tiny) + 4);
    // The last scan of a progressive file over and over: libjpeg-turbo reads each one.
    QByteArray scans = Encode({16, 12, 3, true}, jpegfixture::Pattern);
    const qsizetype lastScan = scans.lastIndexOf("\xFF\xDA");
    const QByteArray scan = scans.mid(lastScan, scans.size() - 2 - lastScan);
    for (int i = 0; i < 500; ++i) scans.insert(scans.size() - 2, scan);

    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {"over the limit", DeclaringSize(tiny, 8193, 8192),
         "it is 8,193 x 8,192 pixels, more than the 67,108,864 (8,192 x 8,192) a picture may have"},
        {"bomb", bomb, Grouped("it is cut short at byte %1 of the ", bomb.size())},
        {"cut short", photo.left(photo.size() * 2 / 3),
         Grouped("it is cut short at byte %1", photo.size() * 2 / 3)},
        {"data ending before the last row", DeclaringSize(tiny, 64, 64),
         "its picture data ends at byte"},
        {"too many scans", scans, "it has more than 500 progressive scans"},
        {"headers only", tiny.left(jpegfixture::FirstScanData(tiny) - 12), "it is cut short at byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("holiday.jpg"), c.bytes);
        QString loadError;
        EXPECT_EQ(LoadPictureFile(path, &loadError), nullptr);
        EXPECT_TRUE(loadError.startsWith(QStringLiteral("The picture %1 cannot be loaded (").arg(path)))
            << loadError.toStdString();
        EXPECT_TRUE(loadError.contains(c.reason)) << loadError.toStdString();
    }
}

// A run that stops gives up the picture being loaded at once, not after their last row:
// the decoder looks at the flag for every row of blocks, while it reads the scans of a
// progressive file as well as while it gives out rows.
TEST(JpegDecoder, GivesUpPartWayOnceAbandoned) {
    using platform::picture::JpegDecoder;
    using platform::picture::PictureSource;
    constexpr int kHeight = 256;
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "sequential");
        const QByteArray bytes =
            jpegfixture::Encode({64, kHeight, 3, progressive}, jpegfixture::Pattern);
        const auto source = PictureSource::FromMemory(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        for (const int abandonAtRow : {-1, 32}) {
            SCOPED_TRACE(abandonAtRow);
            std::atomic<bool> abandon{abandonAtRow < 0};
            JpegDecoder jpeg(*source);
            jpeg.AbandonWhen(&abandon);
            QString reason;
            ASSERT_TRUE(jpeg.ReadHeader(&reason)) << reason.toStdString();
            std::vector<uint8_t> row(64 * 4);
            int lastRow = -1;
            const bool decoded = jpeg.Decode([&](int32_t y) {
                lastRow = y;
                if (y == abandonAtRow) abandon = true;
                return row.data();
            }, &reason);
            EXPECT_FALSE(decoded);
            EXPECT_EQ(reason, platform::picture::Abandoned());
            // Abandoned before decoding: not a row; part way: within the next row of blocks.
            EXPECT_LE(lastRow, abandonAtRow < 0 ? -1 : abandonAtRow + 16);
        }
    }
}

TEST(JpegDecoder, AnAbandonedLoadingGivesNoPictureAndSaysWhy) {
    const QString path = Write(QStringLiteral("holiday.jpg"),
                               jpegfixture::Encode({64, 48, 3}, jpegfixture::Pattern));
    const std::atomic<bool> abandon{true};
    QString error;
    EXPECT_EQ(LoadPictureFile(path, &error, &abandon), nullptr);
    EXPECT_TRUE(error.contains(platform::picture::Abandoned())) << error.toStdString();
}
