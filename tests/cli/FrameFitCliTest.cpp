// SPDX-License-Identifier: GPL-3.0-or-later
// --size and --fit of reelkin-cli, checked on the frames ffmpeg decodes from the AVI: contain
// centres the picture on black with its aspect ratio kept, cover fills the frame and crops
// evenly, a JPEG with Exif orientation comes out upright, and --fit none changes nothing.
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/FitFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using clitest::Output;
using clitest::Result;
using clitest::RunCli;
using runfixtures::DecodedFrames;
using namespace fitfixture;

namespace {

void SaveQuadrants(const QString& path, int width, int height) {
    ASSERT_TRUE(fitfixture::Quadrants(width, height).save(path, "BMP"));
}

// The frame's four quadrant colours, taken `inset` pixels from its centre towards each corner.
void ExpectQuadrantsMeetAtTheCentre(const QImage& frame, int inset, const QRgb (&colours)[4],
                                    int tolerance) {
    const int cx = frame.width() / 2, cy = frame.height() / 2;
    const QRgb seen[4] = {frame.pixel(cx - inset, cy - inset), frame.pixel(cx + inset - 1, cy - inset),
                          frame.pixel(cx - inset, cy + inset - 1),
                          frame.pixel(cx + inset - 1, cy + inset - 1)};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Near(seen[k], colours[k], tolerance))
            << "quadrant " << k << ": " << QColor(seen[k]).name().toStdString();
}

Result Create(const QString& folder, const QString& output, QStringList options) {
    return RunCli(options << QStringLiteral("-c") << QStringLiteral("DIB ") << QStringLiteral("-o")
                          << output << folder);
}

TEST(FrameFitCli, ContainCentresEachPictureOnBlackWithItsAspectRatio) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    SaveQuadrants(folder + QStringLiteral("/1-wide.bmp"), 400, 200);
    SaveQuadrants(folder + QStringLiteral("/2-tall.bmp"), 150, 300);
    const QString output = Output();

    const Result result = Create(folder, output, {"--fit", "contain", "--size", "320x320"});

    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const QList<QImage> frames = DecodedFrames(output);
    ASSERT_EQ(frames.size(), 2);
    const QRgb quadrants[4] = {kRed, kGreen, kBlue, kWhite};
    for (const QImage& frame : frames) {
        ASSERT_EQ(frame.size(), QSize(320, 320));
        ExpectQuadrantsMeetAtTheCentre(frame, 2, quadrants, 0);
    }
    // 400 x 200 fills the width and 160 rows, between bars of 80 rows; 150 x 300 fills the
    // height and 160 columns.
    EXPECT_EQ(PictureExtent(frames[0], true), std::make_pair(80, 239));
    EXPECT_EQ(PictureExtent(frames[0], false), std::make_pair(0, 319));
    EXPECT_EQ(PictureExtent(frames[1], false), std::make_pair(80, 239));
    EXPECT_EQ(PictureExtent(frames[1], true), std::make_pair(0, 319));
    // The bars are black through and through.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(frames[0].pixel(x, y), kBlack) << x << "," << y;
            ASSERT_EQ(frames[0].pixel(x, 319 - y), kBlack) << x << "," << 319 - y;
            ASSERT_EQ(frames[1].pixel(y, x), kBlack) << y << "," << x;
            ASSERT_EQ(frames[1].pixel(319 - y, x), kBlack) << 319 - y << "," << x;
        }
}

TEST(FrameFitCli, CoverFillsTheFrameAndCropsTheOverflowEvenly) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    SaveQuadrants(folder + QStringLiteral("/1-quadrants.bmp"), 300, 100);
    // Each column's red is its position x / 4 (0 to 199): which columns are left shows.
    QImage ramp(800, 400, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x) ramp.setPixel(x, y, qRgb(x / 4, 0, 0));
    ASSERT_TRUE(ramp.save(folder + QStringLiteral("/2-ramp.bmp"), "BMP"));
    const QString output = Output();

    const Result result = Create(folder, output, {"--fit", "cover", "--size", "200x200"});

    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const QList<QImage> frames = DecodedFrames(output);
    ASSERT_EQ(frames.size(), 2);
    const QRgb quadrants[4] = {kRed, kGreen, kBlue, kWhite};
    ExpectQuadrantsMeetAtTheCentre(frames[0], 2, quadrants, 0);
    EXPECT_EQ(PictureExtent(frames[0], true), std::make_pair(0, 199));  // no bars
    // 800 x 400 shrinks to 400 x 200: 100 columns go on each side, 200 of the picture in each.
    EXPECT_NEAR(qRed(frames[1].pixel(0, 100)), 50, 1);
    EXPECT_NEAR(qRed(frames[1].pixel(199, 100)), 149, 1);
    EXPECT_NEAR(qRed(frames[1].pixel(100, 0)), 100, 1);
}

TEST(FrameFitCli, AJpegWithExifOrientationComesOutUpright) {
    // A camera's portrait shot: stored lying (64 x 32), to be turned a quarter clockwise.
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const auto quadrants = [](int x, int y, int c) {
        const QRgb colour = Quadrant(x, y, 64, 32);
        return uint8_t(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
    };
    const QByteArray lying = jpegfixture::Encode({64, 32, 3, false, false, 95}, quadrants);
    runfixtures::WriteFile(folder + QStringLiteral("/1.jpg"),
                           jpegfixture::WithApp1(lying, jpegfixture::ExifPayload(6, true)));
    runfixtures::WriteFile(folder + QStringLiteral("/2.jpg"),
                           jpegfixture::WithApp1(lying, jpegfixture::ExifPayload(8)));
    runfixtures::WriteFile(folder + QStringLiteral("/3.jpg"), lying);

    const QString output = Output();
    const Result result = Create(folder, output, {"--fit", "contain"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    const QList<QImage> frames = DecodedFrames(output);
    ASSERT_EQ(frames.size(), 3);
    // The first picture, upright, sets the size.
    ASSERT_EQ(frames[0].size(), QSize(32, 64));
    // Turned clockwise, the stored bottom-left (blue) goes to the top left; counter-clockwise,
    // the stored top-right (green) does.
    const QRgb clockwise[4] = {kBlue, kRed, kWhite, kGreen};
    const QRgb counterClockwise[4] = {kGreen, kWhite, kRed, kBlue};
    ExpectQuadrantsMeetAtTheCentre(frames[0], 8, clockwise, 40);
    ExpectQuadrantsMeetAtTheCentre(frames[1], 8, counterClockwise, 40);
    // The picture stored upright lies across the portrait frame, between bars.
    EXPECT_EQ(PictureExtent(frames[2], true), std::make_pair(24, 39));

    // Without --fit the frames are the pictures as stored, whatever their Exif data says.
    const QString plain = Output();
    ASSERT_EQ(Create(folder, plain, {}).status, 0);
    const QList<QImage> stored = DecodedFrames(plain);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].size(), QSize(64, 32));
    ExpectQuadrantsMeetAtTheCentre(stored[0], 8, {kRed, kGreen, kBlue, kWhite}, 40);
}

TEST(FrameFitCli, FitNoneWritesTheSameFileAsNoOptionAndSizeCropsOrPadsAtTheTopLeft) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    SaveQuadrants(folder + QStringLiteral("/1.bmp"), 64, 48);
    SaveQuadrants(folder + QStringLiteral("/2.bmp"), 80, 30);
    SaveQuadrants(folder + QStringLiteral("/3.bmp"), 40, 60);
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // With the default compressor, as a user runs it. (Each Output() is a fresh folder.)
    const QString plain = Output();
    ASSERT_EQ(RunCli({"-o", plain, folder}).status, 0);
    const QByteArray plainBytes = bytes(plain);
    const QString none = Output();
    ASSERT_EQ(RunCli({"--fit", "none", "-o", none, folder}).status, 0);
    EXPECT_FALSE(plainBytes.isEmpty());
    EXPECT_EQ(plainBytes, bytes(none));

    const QString sized = Output();
    ASSERT_EQ(Create(folder, sized, {"--fit", "none", "--size", "50x50"}).status, 0);
    const QList<QImage> frames = DecodedFrames(sized);
    ASSERT_EQ(frames.size(), 3);
    for (const QImage& frame : frames) ASSERT_EQ(frame.size(), QSize(50, 50));
    // 64 x 48 is cropped at the right: its red and green halves meet at column 32.
    EXPECT_EQ(frames[0].pixel(31, 0), kRed);
    EXPECT_EQ(frames[0].pixel(32, 0), kGreen);
    EXPECT_EQ(frames[0].pixel(0, 49), kBlack);
    // 40 x 60 is padded at the right, cropped below.
    EXPECT_EQ(frames[2].pixel(39, 0), kGreen);
    EXPECT_EQ(frames[2].pixel(40, 0), kBlack);
    EXPECT_EQ(frames[2].pixel(0, 49), kBlue);
}

}  // namespace
