// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard on a machine whose FFmpeg libraries cannot be used (here a damaged libavutil found
// first on the library path): the window stays, and Create fails with a message that names the
// library, instead of the program ending where it stands.
#include "tests/app/CreationRunFixtures.h"
#include "tests/support/DamagedLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(FfmpegMissing, CreateFailsWithAMessageAndTheWindowStays) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    runfixtures::WritePictures(folder, runfixtures::NumberedNames(3, QStringLiteral("bmp")));
    const QString output = testenv::MakeFolder(QStringLiteral("out")) + QStringLiteral("/clip.avi");
    QProcess child;
    child.setProgram(QStringLiteral(WIZARD_WITHOUT_FFMPEG));
    child.setArguments({testenv::ProgramFolder(), folder, output});
    testenv::WithDamagedFfmpeg(child);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    ASSERT_TRUE(child.waitForFinished(-1));
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());

    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("An error occurred whilst creating the AVI: ")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("FFmpeg's ") + testenv::AvutilLibrary() +
                              QStringLiteral(" cannot be used")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Still open"))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(QDir(QFileInfo(output).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

}  // namespace
