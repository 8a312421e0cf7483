// SPDX-License-Identifier: GPL-3.0-or-later
// Folders of PNG, TIFF and WebP pictures, alone and mixed with .bmp and .jpg ones, through
// reelkin-cli: each frame of the AVI, as ffmpeg decodes it, is the picture of its place in
// natural name order, as ffmpeg decodes that picture.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using clitest::Output;
using clitest::Result;
using clitest::RunCli;
using runfixtures::DecodedFrames;

namespace {

// Writes picture `number` of ffmpeg's moving test pattern as `path`, its kind by its extension
// (WebP lossless, JPEG at its best quality).
void WriteTestPicture(const QString& path, int number) {
    QStringList arguments = {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
                             QStringLiteral("testsrc2=s=48x32:r=25,trim=start_frame=%1").arg(number * 7),
                             "-frames:v", "1"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "webp") arguments << "-lossless" << "1";
    // Full-resolution chroma, so that only the rounding of two JPEG decoders differs.
    if (suffix == "jpg") arguments << "-q:v" << "1" << "-pix_fmt" << "yuvj444p";
    if (suffix == "bmp") arguments << "-pix_fmt" << "bgr24";
    if (suffix == "tif" || suffix == "tiff") arguments << "-pix_fmt" << "rgb24";
    if (suffix == "png") arguments << "-pix_fmt" << "rgb24";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments << path);
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        << path.toStdString() << ": " << ffmpeg.readAllStandardError().toStdString();
}

// The largest and the mean difference of two pictures' channels.
std::pair<int, double> Difference(const QImage& a, const QImage& b) {
    int worst = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                worst = std::max(worst, std::abs(d));
                sum += std::abs(d);
            }
        }
    return {worst, sum / (3.0 * a.width() * a.height())};
}

// Makes `files` (picture k is the pattern's picture k) in a fresh folder, runs the tool on it
// and checks that the frames are the pictures of `order`, by name.
void ExpectFrames(const QStringList& files, const QStringList& order) {
    const QString folder = testenv::MakeFolder("pictures");
    for (int k = 0; k < files.size(); ++k) WriteTestPicture(folder + "/" + files[k], k);
    const QString avi = Output();
    const Result result = RunCli({"-c", "DIB ", "-o", avi, folder});
    ASSERT_EQ(result.status, 0) << result.out.toStdString() << result.err.toStdString();
    const QList<QImage> frames = DecodedFrames(avi);
    ASSERT_EQ(frames.size(), order.size());
    for (int k = 0; k < order.size(); ++k) {
        SCOPED_TRACE(order[k].toStdString());
        const QList<QImage> picture = DecodedFrames(folder + "/" + order[k]);
        ASSERT_EQ(picture.size(), 1);
        const auto [worst, mean] = Difference(frames[k], picture[0]);
        // Two JPEG decoders round apart; every other kind is the same pixels.
        if (order[k].endsWith(".jpg")) {
            EXPECT_LE(mean, 3.0);
        } else {
            EXPECT_EQ(worst, 0);
        }
    }
}

}  // namespace

TEST(PictureKindsCli, AFolderOfOneKindIsAFolderOfPicturesInNaturalOrder) {
    const struct {
        const char* kind;
        QStringList files, order;
    } cases[] = {
        {"png", {"img10.png", "img2.PNG", "img1.png"}, {"img1.png", "img2.PNG", "img10.png"}},
        {"tiff", {"b.tiff", "a10.tif", "a9.TIF"}, {"a9.TIF", "a10.tif", "b.tiff"}},
        {"webp: two are enough", {"z.webp", "y.WebP"}, {"y.WebP", "z.webp"}},
        {"one png", {"only.png"}, {"only.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ExpectFrames(c.files, c.order);
    }
}

TEST(PictureKindsCli, MixedWithBitmapsAndJpegsEachTakesItsPlaceByName) {
    ExpectFrames({"p3.png", "p1.bmp", "p2.jpg", "p5.tif", "p4.webp", "p6.jpg", "p7.jpg", "p10.bmp"},
                 {"p1.bmp", "p2.jpg", "p3.png", "p4.webp", "p5.tif", "p6.jpg", "p7.jpg", "p10.bmp"});
}

TEST(PictureKindsCli, TwoJpegsStayOutWhileEveryOtherKindTakesPart) {
    ExpectFrames({"a.jpg", "b.jpg", "c.png", "d.webp"}, {"c.png", "d.webp"});
}

TEST(PictureKindsCli, APictureNamedLikeABitmapComesAfterIt) {
    // "a.png" would be copied as "a (2).bmp" beside "a.bmp" and "a (1).bmp"; "b.tif" as
    // "b.bmp", and then "b.webp" as "b (2).bmp", which comes first.
    ExpectFrames({"a.png", "a.bmp", "a (1).bmp", "b.tif", "b.webp"},
                 {"a (1).bmp", "a.png", "a.bmp", "b.webp", "b.tif"});
}

TEST(PictureKindsCli, HelpSaysWhichKindsCount) {
    const Result result = RunCli({"--help"});
    ASSERT_EQ(result.status, 0);
    for (const char* kind : {".bmp", ".png", ".tif", ".tiff", ".webp", "three or more .jpg"})
        EXPECT_TRUE(result.out.contains(kind)) << kind;
}

TEST(PictureKindsCli, AFolderWithoutPicturesSaysWhichKindsCount) {
    const QString folder = testenv::MakeFolder("empty");
    runfixtures::WriteFile(folder + "/notes.txt", "no pictures");
    const Result result = RunCli({"-o", Output(), folder});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.contains(".bmp, .png, .tif, .tiff or .webp pictures, or three or more .jpg "
                                    "pictures"))
        << result.out.toStdString();
}

TEST(PictureKindsCli, AHostilePictureOfEachKindEndsTheRunWithItsNameAndLeavesNoFile) {
    const struct {
        const char* name;
        bool pipe;
    } hostile[] = {{"b.png", false}, {"b.tif", false}, {"b.webp", false}, {"b.PNG", true}};
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.name);
        const QString folder = testenv::MakeFolder("hostile");
        WriteTestPicture(folder + "/a.png", 0);
        const QString path = folder + "/" + h.name;
        if (h.pipe) {
#ifdef Q_OS_UNIX
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        } else {
            // A picture of its kind cut short in its header.
            WriteTestPicture(path, 1);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(24));
        }
        const QString avi = Output();
        const Result result = RunCli({"-c", "DIB ", "-o", avi, folder});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.contains(QStringLiteral("The picture %1 cannot be loaded (").arg(path)))
            << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(avi));
    }
}
