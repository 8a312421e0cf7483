// The files behind a creation run, each on its own: the run's private folder, the temporary
// copies of .jpg pictures, and the reader that loads the frames ahead.
#include "app/FrameReader.h"
#include "app/RunFolder.h"
#include "app/TemporaryBitmaps.h"
#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <mutex>

using runfixtures::FolderContents;
using runfixtures::WriteNumberedPictures;
using runfixtures::WritePictures;

namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(RunFolder, IsPrivateGoesAwayWithItsRunAndIsKeptWhileItsRunLives) {
    QString path;
    {
        RunFolder first(1024);
        path = first.Path();
        EXPECT_TRUE(path.startsWith(RunFolder::Places().front())) << path.toStdString();
        EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, 0);
        RunFolder second(1024);
        EXPECT_NE(second.Path(), path);

        RunFolder::RemoveAbandoned();

        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_TRUE(QFileInfo(second.Path()).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(Entries(RunFolder::Places().front()), QStringList());
}

TEST(RunFolder, AFolderWhoseLockIsGoneIsRemovedByTheNextRun) {
    const QString place = RunFolder::Places().front();
    QDir().mkpath(place + QStringLiteral("/run-left/copies"));
    runfixtures::WriteFile(place + QStringLiteral("/run-left/copies/a.bmp"), "BM");

    RunFolder::RemoveAbandoned();

    EXPECT_EQ(Entries(place), QStringList());
}

TEST(RunFolder, GoesToTheTemporaryFolderWhenTheCacheCannotBeWritten) {
    const QString cache = testenv::CacheFolder();
    runfixtures::WriteFile(cache + QStringLiteral("/reelkin"), "a file where a folder goes");

    const RunFolder folder(1024);

    EXPECT_TRUE(folder.Path().startsWith(RunFolder::Places().at(1))) << folder.Path().toStdString();
}

TEST(RunFolder, RefusesWhenNoPlaceHasRoomAndLeavesNothing) {
    try {
        RunFolder folder(int64_t(1) << 62);
        FAIL() << "made " << folder.Path().toStdString();
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::DiskFull);
        EXPECT_TRUE(error.Description().contains(QStringLiteral("not enough free space")))
            << error.Description().toStdString();
    }
    for (const QString& place : RunFolder::Places()) EXPECT_EQ(Entries(place), QStringList());
}

#ifdef Q_OS_UNIX
TEST(RunFolder, NeverUsesATemporaryPlaceThatIsALink) {
    const QString elsewhere = testenv::MakeFolder(QStringLiteral("elsewhere"));
    const QString temporaryPlace = RunFolder::Places().at(1);
    QDir().mkpath(QFileInfo(temporaryPlace).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere, temporaryPlace));
    runfixtures::WriteFile(testenv::CacheFolder() + QStringLiteral("/reelkin"), "no folder");

    EXPECT_THROW(RunFolder folder(1024), ReelkinError);
    EXPECT_EQ(Entries(elsewhere), QStringList());
}
#endif

TEST(TemporaryBitmaps, CopiesInTheRunFolderUnderTheNamesTheyWouldHaveBesideThePictures) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"a.jpg", "A.BMP", "b.c.jpeg", "d.jpg", "d.Bmp", "d (2).bmp"});
    const auto before = FolderContents(folder);
    TemporaryBitmaps copies(folder);

    copies.Start({"a.jpg", "b.c.jpeg", "d.jpg"});
    for (int k = 0; k < 3; ++k) copies.WaitFor(k);

    EXPECT_EQ(copies.Names(), QStringList({"a (2).bmp", "b.c.bmp", "d (3).bmp"}));
    EXPECT_EQ(Entries(copies.CopyFolder()), QStringList({"a (2).bmp", "b.c.bmp", "d (3).bmp"}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(QFileInfo(copies.CopyPath(k)).absolutePath(), copies.CopyFolder());
        EXPECT_EQ(QImage(copies.CopyPath(k)).size(), QImage(copies.SourcePath(k)).size());
    }
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(TemporaryBitmaps, ACopyWhoseFrameWasReadGoesAtOnceAndTheRestAtTheEnd) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"});
    QString copyFolder;
    {
        TemporaryBitmaps copies(folder);
        copies.Start({"1.jpg", "2.jpg", "3.jpg"});
        copyFolder = copies.CopyFolder();
        for (int k = 0; k < 3; ++k) copies.WaitFor(k);

        copies.RemoveEarly(copies.CopyPath(0));
        copies.RemoveEarly(copies.CopyPath(2));
        copies.RemoveEarly(folder + QStringLiteral("/1.jpg"));  // not a copy: left alone
        copies.FinishEarlyRemovals();

        EXPECT_EQ(Entries(copyFolder), QStringList({"2.bmp"}));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/1.jpg")));
        copies.RemoveAll();
        EXPECT_EQ(Entries(copyFolder), QStringList());
    }
    EXPECT_FALSE(QFileInfo::exists(copyFolder));
}

TEST(TemporaryBitmaps, AConversionThatFailsIsRaisedInItsTurnAndLeavesNoCopy) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "3.jpg"});
    runfixtures::WriteFile(folder + QStringLiteral("/2.jpg"), "\xFF\xD8 cut short");
    QString copyFolder;
    {
        TemporaryBitmaps copies(folder);
        copies.Start({"1.jpg", "2.jpg", "3.jpg"});
        copyFolder = copies.CopyFolder();
        EXPECT_NO_THROW(copies.WaitFor(0));
        EXPECT_THROW(copies.WaitFor(1), ReelkinError);
    }
    EXPECT_FALSE(QFileInfo::exists(copyFolder));
}

std::vector<FrameReader::Picture> PicturesOf(const QString& folder, const QStringList& names) {
    std::vector<FrameReader::Picture> pictures;
    for (const QString& name : names)
        pictures.push_back({QDir(folder).filePath(name), QStringLiteral("/shown/") + name});
    return pictures;
}

TEST(FrameReader, GivesThePicturesInTheOrderGivenAndTellsWhenEachIsLoaded) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WriteNumberedPictures(folder, {"x.bmp", "a.bmp", "m.bmp"}, QSize(4, 2));
    std::mutex mutex;
    QStringList loaded;
    FrameReader reader;

    reader.Start(PicturesOf(folder, {"m.bmp", "x.bmp", "a.bmp"}), [&](const QString& path) {
        const std::lock_guard lock(mutex);
        loaded << QFileInfo(path).fileName();
    });
    QList<QSize> sizes;
    while (const std::shared_ptr<cBmp> picture = reader.Next())
        sizes << QSize(picture->Width(), picture->Height());

    EXPECT_EQ(reader.Count(), 3);
    EXPECT_EQ(sizes, QList<QSize>({{4, 2}, {4, 2}, {4, 2}}));
    EXPECT_EQ(loaded, QStringList({"m.bmp", "x.bmp", "a.bmp"}));
}

TEST(FrameReader, APictureThatCannotBeLoadedIsRaisedInItsTurnNamingTheUsersFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp"});
    runfixtures::WriteFile(folder + QStringLiteral("/2.bmp"), "BM no bitmap");
    FrameReader reader;
    reader.Start(PicturesOf(folder, {"1.bmp", "2.bmp"}));

    EXPECT_NE(reader.Next(), nullptr);
    try {
        reader.Next();
        FAIL() << "no error for a broken picture";
    } catch (const ReelkinError& error) {
        EXPECT_TRUE(error.Description().contains(QStringLiteral("/shown/2.bmp")))
            << error.Description().toStdString();
    }
}

TEST(FrameReader, StartingAgainBeginsAtTheFirstPicture) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp"}, QSize(3, 3));
    WritePictures(folder, {"2.bmp"}, QSize(5, 5));
    FrameReader reader;
    reader.Start(PicturesOf(folder, {"1.bmp", "2.bmp"}));
    ASSERT_NE(reader.Next(), nullptr);  // the second is loaded ahead meanwhile

    reader.Start(PicturesOf(folder, {"2.bmp", "1.bmp"}));

    EXPECT_EQ(reader.Next()->Width(), 5);
    EXPECT_EQ(reader.Next()->Width(), 3);
    EXPECT_EQ(reader.Next(), nullptr);
}

}  // namespace
