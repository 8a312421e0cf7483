// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli on a folder with pictures that cannot be loaded in its middle: --skip-unreadable
// leaves them out, naming each, and the AVI holds the others in order (as ffmpeg decodes it);
// without it the run stops with no file.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using clitest::Output;
using clitest::Result;
using clitest::RunCli;
using runfixtures::FolderContents;

namespace {

TEST(SkipUnreadableCli, LeavesOutEachPictureThatCannotBeLoadedAndNamesIt) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const auto pictures = runfixtures::WriteFolderWithUnreadablePictures(folder);
    // This snapshot maps each file name to its bytes, so comparing it again at the end shows that
    // the run added, removed or changed nothing among the pictures.
    const auto before = FolderContents(folder);
    const QString output = Output();

    const Result result =
        RunCli({QStringLiteral("--skip-unreadable"), QStringLiteral("-o"), output, folder});

    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // Names are gathered in the order the tool reports them. Comparing the list with the fixture's
    // therefore checks the order too, and fails on a name that is missing or reported twice.
    QStringList leftOut;
    for (const QString& line : result.err.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("Left out: "))) continue;
        for (const QString& name : pictures.unreadable) {
            // The slash before the name and the space after it hold the match to a whole file
            // name, so a name that merely ends another one is not counted.
            if (line.contains(QLatin1Char('/') + name + QLatin1Char(' '))) leftOut << name;
        }
    }
    EXPECT_EQ(leftOut, pictures.unreadable) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("AVI created successfully.\n3 pictures that "
                                                   "could not be loaded were left out.")))
        << result.out.toStdString();
    // The numbers are read from the decoded frames, so a wrong picture in the right position fails
    // here even if the frame count is correct.
    EXPECT_EQ(runfixtures::DecodedPictureNumbers(output), pictures.readable);
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(SkipUnreadableCli, WithoutTheOptionTheFirstSuchPictureEndsTheRunWithNoFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const auto pictures = runfixtures::WriteFolderWithUnreadablePictures(folder);
    const QString output = Output();

    const Result result = RunCli({QStringLiteral("-o"), output, folder});

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("An error occurred whilst creating the AVI: ")))
        << result.err.toStdString();
    // Only the first unreadable picture is looked for, because the run ends there and does not get
    // to the later ones.
    EXPECT_TRUE(result.err.contains(pictures.unreadable.front())) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Left out")));
    EXPECT_FALSE(QFile::exists(output));
}

TEST(SkipUnreadableCli, APictureTheUserMayNotReadIsLeftOutOfAReadOnlyFolder) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    runfixtures::WriteNumberedPictures(folder, {"p1.bmp", "p2.jpg", "p3.jpg", "p4.jpg", "p5.bmp"});
    // Met while the .jpg pictures are checked, and when its frame comes.
    for (const char* name : {"p3.jpg", "p5.bmp"})
        QFile::setPermissions(folder + QLatin1Char('/') + QLatin1String(name), QFile::Permissions());
    // Taken after the permissions are changed, so that both snapshots are read under the same
    // conditions.
    const auto before = FolderContents(folder);
    const QString output = Output();

    const Result result =
        clitest::RunUnprivilegedOnReadOnlyFolder({QStringLiteral("--skip-unreadable")}, output, folder);
    const QString& err = result.err;

    EXPECT_EQ(result.status, 0) << err.toStdString();
    // Two report lines in total, together with the two names below, leave no room for a third
    // picture being dropped or for one being reported twice.
    EXPECT_EQ(err.count(QStringLiteral("Left out: ")), 2) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("/p3.jpg "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("/p5.bmp "))) << err.toStdString();
    // Pictures are numbered from 0 in the order written: p1, p2 and p4 give 0, 1 and 3, while 2
    // (p3) and 4 (p5) are absent. The remaining pictures keep their numbers rather than being
    // counted afresh.
    EXPECT_EQ(runfixtures::DecodedPictureNumbers(output), QList<int>({0, 1, 3}));
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(SkipUnreadableCli, TheHelpNamesTheOption) {
    const Result result = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.contains(QStringLiteral("--skip-unreadable")));
}

}  // namespace
