// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG, TIFF and WebP libraries are opened when the first such picture is read: a start
// that reads none loads none of them, a run over such pictures loads theirs, and where a
// library cannot be used its pictures are reported as pictures that cannot be loaded while
// every other picture of the folder is taken.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/DamagedLibraries.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A small TIFF picture, written by ffmpeg.
void WriteTiff(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", "color=c=red:s=32x24",
                  "-frames:v", "1", "-pix_fmt", "rgb24", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().toStdString();
}

TEST(PictureLibrariesCli, AStartThatReadsNoPictureLoadsNoPictureLibrary) {
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
        QProcess cli;
        clitest::Configure(cli, {option});
        const QStringList loaded = testenv::LoadedLibraries(cli);
        EXPECT_EQ(cli.exitCode(), 0);
        EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Core.so.6")))
            << loaded.join(' ').toStdString();
        for (const QString& library : testenv::PictureLibraries())
            EXPECT_FALSE(loaded.contains(library)) << option.toStdString() << " " << library.toStdString();
    }
}

TEST(PictureLibrariesCli, ARunOverTiffPicturesOpensLibtiff) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WriteTiff(folder + QStringLiteral("/a.tif"));
    const QString output = clitest::Output();
    QProcess cli;
    clitest::Configure(cli, {QStringLiteral("-o"), output, folder});
    const QStringList loaded = testenv::LoadedLibraries(cli);
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_TRUE(loaded.contains(QStringLiteral(REELKIN_LIBTIFF_FILE)))
        << loaded.join(' ').toStdString();
    EXPECT_EQ(runfixtures::FrameCount(output), 1);
}

TEST(PictureLibrariesCli, APictureWhoseLibraryCannotBeUsedIsLeftOutAndTheOthersAreTaken) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    // Pictures 1 and 3 of the numbered colours, and a TIFF picture between them.
    runfixtures::WriteNumberedPictures(folder, {QStringLiteral("p0.bmp"), QStringLiteral("p1.bmp"),
                                                QStringLiteral("p2.bmp"), QStringLiteral("p3.bmp")});
    for (const char* name : {"/p0.bmp", "/p2.bmp"}) QFile::remove(folder + QLatin1String(name));
    WriteTiff(folder + QStringLiteral("/p2.tif"));
    const QString output = clitest::Output();
    QProcess cli;
    clitest::Configure(cli, {QStringLiteral("--skip-unreadable"), QStringLiteral("-o"), output,
                             folder});
    testenv::WithDamagedLibrary(cli, QStringLiteral(REELKIN_LIBTIFF_FILE));
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(-1));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());

    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("/p2.tif cannot be loaded (it cannot be read (its "
                                            "library %1 cannot be used: ")
                                 .arg(QStringLiteral(REELKIN_LIBTIFF_FILE))))
        << err.toStdString();
    EXPECT_EQ(runfixtures::DecodedPictureNumbers(output), QList<int>({1, 3}));
}

}  // namespace
