// SPDX-License-Identifier: GPL-3.0-or-later
// Every input kept in fuzz/regressions (what the fuzz targets found) is read again: each must
// be refused with a reason before its declared picture takes memory and time.
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/PictureDecoding.h"
#include "platform/picture/PictureFailures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace picture = platform::picture;

namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Findings(const char* target) {
    const QDir folder(QStringLiteral(REELKIN_FUZZ_REGRESSIONS) + QLatin1Char('/') + QLatin1String(target));
    QStringList paths;
    for (const QString& name : folder.entryList(QDir::Files)) paths << folder.filePath(name);
    return paths;
}

}  // namespace

TEST(FuzzRegressions, BitmapFindingsAreRefusedWithAReason) {
    const QStringList findings = Findings("bmp_fuzzer");
    ASSERT_FALSE(findings.isEmpty());
    for (const QString& path : findings) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = Read(path);
        QString reason;
        EXPECT_EQ(picture::DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                     size_t(bytes.size()), &reason),
                  nullptr);
        EXPECT_TRUE(reason.startsWith(QLatin1String("it is cut short"))) << reason.toStdString();
    }
}

TEST(FuzzRegressions, PictureFindingsAreRefusedWithAReason) {
    for (const QString& path : Findings("picture_fuzzer")) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = Read(path);
        const auto source = picture::PictureSource::FromMemory(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        QString reason;
        EXPECT_EQ(picture::DecodePicture(*source, &reason), nullptr);
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST(FuzzRegressions, PngTiffAndWebpFindingsGiveAPictureOrAReason) {
    for (const char* target : {"png_fuzzer", "tiff_fuzzer", "webp_fuzzer"})
        for (const QString& path : Findings(target)) {
            SCOPED_TRACE(path.toStdString());
            const QByteArray bytes = Read(path);
            const auto source = picture::PictureSource::FromMemory(
                reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            QString reason;
            platform::gdi::HBITMAP bitmap = picture::DecodePicture(*source, &reason);
            EXPECT_TRUE(bitmap != nullptr || !reason.isEmpty());
            // A file of a few hundred bytes is refused for what it says, not for the memory it
            // would have taken.
            EXPECT_NE(reason, picture::NoMemory());
            if (bitmap != nullptr) platform::gdi::DeleteObject(bitmap);
        }
}
