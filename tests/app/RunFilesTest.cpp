// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces behind a creation run's frames, each on its own: the names by which .jpg pictures
// are ordered, and the reader that loads the frames ahead.
#include "run/FrameReader.h"
#include "run/JpgFrameNames.h"
#include "imaging/cBmp.h"
#include "platform/core/FileNames.h"
#include "platform/core/ReelkinError.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

using runfixtures::FolderContents;
using runfixtures::WritePictures;

namespace {

// "a.jpg" cannot become "a.bmp", because "A.BMP" is there and case is ignored, so it gets "a
// (2).bmp". For "d.jpg" both "d.Bmp" and "d (2).bmp" are taken, which leaves number 3. Names given
// out earlier in the same call count as taken too: "e.jpg" gets "e.bmp", and "e.JPEG" then has to
// take "e (2).bmp". Only the last extension is replaced, as "b.c.jpeg" shows.
TEST(JpgFrameNames, AreTheNamesTheirCopiesWouldHaveBesideThePictures) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"a.jpg", "A.BMP", "b.c.jpeg", "d.jpg", "d.Bmp", "d (2).bmp", "e.jpg",
                           "e.JPEG"});
    // Taken before the call, to show that working out the names creates, renames or removes
    // nothing in the folder.
    const auto before = FolderContents(folder);

    const QStringList names =
        JpgFrameNames(platform::FolderNames(folder), {"a.jpg", "b.c.jpeg", "d.jpg", "e.jpg", "e.JPEG"});

    EXPECT_EQ(names, QStringList({"a (2).bmp", "b.c.bmp", "d (3).bmp", "e.bmp", "e (2).bmp"}));
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(runfixtures::LeftByRuns(), QStringList());
}

// Builds the reader's list in the order of the names given. The second member is true for each
// name that does not end in ".bmp"; the comparison is case-sensitive, so bitmaps in these tests
// need the lower-case extension.
std::vector<FrameReader::Picture> PicturesOf(const QString& folder, const QStringList& names) {
    std::vector<FrameReader::Picture> pictures;
    for (const QString& name : names)
        pictures.push_back({QDir(folder).filePath(name), !name.endsWith(QStringLiteral(".bmp"))});
    return pictures;
}

TEST(FrameReader, GivesThePicturesInTheOrderGivenWhateverTheirKind) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"x.bmp", "a.jpg"}, QSize(4, 2));
    WritePictures(folder, {"m.bmp"}, QSize(6, 2));
    FrameReader reader;

    // The order is deliberately not alphabetical. Sorted by name, the widths would come out as 4,
    // 6, 4 instead of 6, 4, 4.
    reader.Start(PicturesOf(folder, {"m.bmp", "x.bmp", "a.jpg"}));
    QList<QSize> sizes;
    // Next() returns null after the last picture, which ends the loop.
    while (const std::shared_ptr<cBmp> picture = reader.Next())
        sizes << QSize(picture->Width(), picture->Height());

    // Count() still gives the length of the whole series after every picture has been taken.
    EXPECT_EQ(reader.Count(), 3);
    EXPECT_EQ(sizes, QList<QSize>({{6, 2}, {4, 2}, {4, 2}}));
}

// A picture that cannot be loaded ends the series in its turn, named by its file.
class FrameReaderBrokenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameReaderBrokenTest, IsRaisedInItsTurnNamingItsFile) {
    const QString name = QString::fromLatin1(GetParam());
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp"});
    // The blank after \xD8 ends the escape. Without it the B would be read as one more hexadecimal
    // digit.
    runfixtures::WriteFile(QDir(folder).filePath(name), "\xFF\xD8 BM no picture");
    FrameReader reader;
    reader.Start(PicturesOf(folder, {"1.bmp", name}));

    // The good picture must come out first even if the broken one behind it has already been
    // tried; the error waits for the second call.
    EXPECT_NE(reader.Next(), nullptr);
    try {
        reader.Next();
        FAIL() << "no error for a broken picture";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::InvalidPicture);
        EXPECT_TRUE(error.Description().contains(QDir::toNativeSeparators(folder + '/' + name)))
            << error.Description().toStdString();
    }
}

// Runs the test once with a bitmap and once with a .jpg, the two values of the flag set by
// PicturesOf.
INSTANTIATE_TEST_SUITE_P(Kinds, FrameReaderBrokenTest, ::testing::Values("2.bmp", "2.jpg"));

TEST(FrameReader, StartingAgainBeginsAtTheFirstPicture) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp"}, QSize(3, 3));
    WritePictures(folder, {"2.bmp"}, QSize(5, 5));
    FrameReader reader;
    reader.Start(PicturesOf(folder, {"1.bmp", "2.bmp"}));
    ASSERT_NE(reader.Next(), nullptr);  // the second is loaded ahead meanwhile

    // The new series reverses the order. A picture left over from the first one would come out as
    // an extra 5 wide, giving 5, 5, 3 instead of 5, 3 and the end.
    reader.Start(PicturesOf(folder, {"2.bmp", "1.bmp"}));

    EXPECT_EQ(reader.Next()->Width(), 5);
    EXPECT_EQ(reader.Next()->Width(), 3);
    EXPECT_EQ(reader.Next(), nullptr);
}

// However many pictures load side by side, they come in the order given, a broken one in its
// turn, and the series goes on after it when asked to.
class FrameReaderLoadersTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(FrameReaderLoadersTest, GiveThePicturesInOrderWithABrokenOneInItsTurn) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    QStringList names;
    QList<QSize> expected;
    for (int k = 0; k < 12; ++k) {
        const QString name = QStringLiteral("%1.%2").arg(k).arg(k % 2 ? "jpg" : "bmp");
        // Each picture has its own width, from 4 to 15, so the list of sizes also proves the
        // order.
        const QSize size(4 + k, 2);
        names << name;
        // The broken file is "7.jpg", as odd numbers are .jpg. It adds nothing to the expected
        // sizes, which leaves eleven: numbers 0 to 6 and 8 to 11.
        if (k == 7) {
            runfixtures::WriteFile(QDir(folder).filePath(name), "\xFF\xD8 no picture");
            continue;
        }
        WritePictures(folder, {name}, size);
        expected << size;
    }
    FrameReader reader;
    reader.SetLoaders(GetParam());
    reader.Start(PicturesOf(folder, names));

    QList<QSize> sizes;
    int32_t failures = 0;
    for (;;) {
        try {
            const std::shared_ptr<cBmp> picture = reader.Next();
            if (!picture) break;
            sizes << QSize(picture->Width(), picture->Height());
        } catch (const ReelkinError& error) {
            // Exactly pictures 0 to 6 must have come out before the error, however far ahead the
            // loaders already are.
            EXPECT_EQ(sizes.size(), 7);
            EXPECT_TRUE(error.Description().contains(QStringLiteral("7.jpg")))
                << error.Description().toStdString();
            ++failures;
            EXPECT_EQ(reader.Next(), nullptr);  // nothing more until the broken one is skipped
            // Must come before the loop goes round again. Otherwise Next() would return null once
            // more, the loop would end there, and pictures 8 to 11 would be missing.
            reader.SkipFailed();
        }
    }

    EXPECT_EQ(failures, 1);
    EXPECT_EQ(sizes, expected);
}

// The first picture decides the frames' size where none is given, also for the pictures
// loaded beside the ones after it.
TEST_P(FrameReaderLoadersTest, MakeEveryFrameTheFirstPicturesSize) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    QStringList names;
    for (int k = 0; k < 9; ++k) {
        names << QStringLiteral("%1.bmp").arg(k);
        // The sizes grow from 10 x 6 to 42 x 22 and the proportions change with them, so no later
        // picture has the expected size by itself.
        WritePictures(folder, {names.back()}, QSize(10 + 4 * k, 6 + 2 * k));
    }
    FrameReader reader;
    reader.SetLoaders(GetParam());
    // The default QSize holds no valid size, which leaves the first picture to decide. Like the
    // number of loaders, the fit is set before Start().
    reader.SetFit(FrameFit(FrameFit::Mode::Contain, QSize()));
    reader.Start(PicturesOf(folder, names));

    int32_t frames = 0;
    while (const std::shared_ptr<cBmp> picture = reader.Next()) {
        EXPECT_EQ(QSize(picture->Width(), picture->Height()), QSize(10, 6)) << frames;
        ++frames;
    }
    EXPECT_EQ(frames, 9);
}

// Finishing while several pictures load waits for them, and the next series starts clean.
TEST_P(FrameReaderLoadersTest, FinishPartWayAndStartAgain) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    QStringList names;
    for (int k = 0; k < 10; ++k) names << QStringLiteral("%1.jpg").arg(k);
    WritePictures(folder, names, QSize(64, 48));
    WritePictures(folder, {"last.bmp"}, QSize(5, 5));
    FrameReader reader;
    reader.SetLoaders(GetParam());
    reader.Start(PicturesOf(folder, names));
    // Only one of the ten pictures is taken, so Finish() comes while the series still has nine to
    // give.
    ASSERT_NE(reader.Next(), nullptr);

    reader.Finish();
    // After Finish() the reader behaves as at the end of a series: it returns null and does not
    // hand out pictures already loaded.
    EXPECT_EQ(reader.Next(), nullptr);
    // The first picture is 5 wide and the .jpg files are 64 wide, so a leftover from the finished
    // series would show at once. "0.jpg" also appears in both series and must load again.
    reader.Start(PicturesOf(folder, {"last.bmp", "0.jpg"}));

    EXPECT_EQ(reader.Next()->Width(), 5);
    EXPECT_EQ(reader.Next()->Width(), 64);
    EXPECT_EQ(reader.Next(), nullptr);
}

// Each of the three loader tests runs with each of these counts, from a single loader, where
// nothing loads side by side, up to the reader's own maximum.
INSTANTIATE_TEST_SUITE_P(Counts, FrameReaderLoadersTest,
                         ::testing::Values(1, 2, 3, FrameReader::kMostLoaders));

}  // namespace
