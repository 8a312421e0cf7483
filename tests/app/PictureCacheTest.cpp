// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Artwork.h"
#include "forms/PictureCache.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using artwork::CachedPicture;

namespace {

// A picture of `format` and `size`, every byte drawn from `seed` (premultiplied pixels keep
// each colour at most their alpha).
QImage NoisePicture(QImage::Format format, QSize size, unsigned seed) {
    QImage picture(size, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = format == QImage::Format_RGB32 ? 255 : int(rng() % 256);
            line[x] = qRgba(int(rng() % 256) * alpha / 255, int(rng() % 256) * alpha / 255,
                            int(rng() % 256) * alpha / 255, alpha);
        }
    }
    return picture;
}

bool SameBits(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

struct Sample {
    QString name;
    QImage picture;
};

std::vector<Sample> Samples() {
    return {{QStringLiteral("opaque"), NoisePicture(QImage::Format_RGB32, QSize(101, 217), 1)},
            {QStringLiteral("translucent"),
             NoisePicture(QImage::Format_ARGB32_Premultiplied, QSize(24, 24), 2)},
            {QStringLiteral("tiny"), NoisePicture(QImage::Format_ARGB32_Premultiplied, QSize(1, 1), 3)}};
}

class PictureCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        usersFile_ = artwork::PictureCacheFile();
        file_ = folder_.filePath(QStringLiteral("reelkin/pictures"));
        artwork::SetPictureCacheFile(file_);
    }
    void TearDown() override { artwork::SetPictureCacheFile(usersFile_); }

    // Every sample through the cache: drawn (and counted) where the cache does not hold it.
    void Ask(int* drawn) {
        for (const Sample& sample : Samples()) {
            const QImage got = CachedPicture(sample.name, sample.picture.size(), [&] {
                ++*drawn;
                return sample.picture;
            });
            EXPECT_TRUE(SameBits(got, sample.picture)) << sample.name.toStdString();
        }
    }
    // As a new start of the program would find the file.
    void Restart() { artwork::SetPictureCacheFile(file_); }
    // Writes the cache, then asks for every sample as the next start: how many were drawn.
    int DrawnAtNextStart() {
        artwork::WritePictureCache();
        Restart();
        int drawn = 0;
        Ask(&drawn);
        return drawn;
    }

    QTemporaryDir folder_;
    QString file_;
    QString usersFile_;
};

// A picture drawn once comes back from the file at the next start, bit for bit, without being
// drawn again; so do the window's own pictures.
TEST_F(PictureCache, PicturesComeBackFromTheFileAsDrawn) {
    int drawn = 0;
    Ask(&drawn);
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(DrawnAtNextStart(), 0);
    EXPECT_TRUE(QFile::exists(file_));

    const QSize wizard(101, 217), decoration(53, 64);
    const QImage first = artwork::WizardPicture(wizard);
    const QImage firstDecoration = artwork::Decoration(artwork::Motif::Clapper, decoration).toImage();
    const QImage firstIcon = artwork::AboutIcon().pixmap(24, 24).toImage();
    artwork::WritePictureCache();
    Restart();
    EXPECT_TRUE(SameBits(artwork::WizardPicture(wizard), first));
    EXPECT_TRUE(SameBits(artwork::Decoration(artwork::Motif::Clapper, decoration).toImage(),
                         firstDecoration));
    EXPECT_TRUE(SameBits(artwork::AboutIcon().pixmap(24, 24).toImage(), firstIcon));
}

// A file that is not whole, or not of this build, is left aside: the pictures are drawn again
// and the file written anew, which the next start reads.
TEST_F(PictureCache, AFileThatCannotBeReadWholeIsDrawnAgainAndReplaced) {
    int drawn = 0;
    Ask(&drawn);
    artwork::WritePictureCache();
    QFile written(file_);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray good = written.readAll();
    written.close();
    // The same pictures, kept by another build of the program.
    const auto otherBuild = [&] {
        QByteArray bytes = good;
        const qsizetype build = bytes.indexOf("build-id ");
        const qsizetype at = build >= 0 ? build + 9 : bytes.indexOf("program ") + 8;
        bytes[at] = bytes[at] == '0' ? '1' : '0';
        return bytes;
    };
    struct Case {
        std::string what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() / 2)},
        {"one byte short", good.chopped(1)},
        {"a byte more", good + 'x'},
        {"another build", otherBuild()},
        {"not a picture file", QByteArray(5000, '\xFF')},
        {"a picture's format damaged", [&] {
             QByteArray bytes = good;
             bytes[bytes.size() - 24 * 24 * 4 - 5] = '\x7F';
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        QFile damaged(file_);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(c.bytes);
        damaged.close();
        Restart();
        drawn = 0;
        Ask(&drawn);
        EXPECT_EQ(drawn, 3) << c.what;
        EXPECT_EQ(DrawnAtNextStart(), 0) << c.what << ": not written anew";
    }
}

// Where the cache cannot be written (its folder cannot be made), the pictures are drawn each
// time and nothing fails.
TEST_F(PictureCache, WithoutACacheFolderThePicturesAreDrawn) {
    QFile blocker(folder_.filePath(QStringLiteral("reelkin")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder would be
    blocker.close();
    int drawn = 0;
    Ask(&drawn);
    EXPECT_EQ(DrawnAtNextStart(), 3);
    EXPECT_FALSE(QFile::exists(file_));
}

}  // namespace
