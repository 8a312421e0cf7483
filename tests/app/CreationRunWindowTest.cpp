// SPDX-License-Identifier: GPL-3.0-or-later
// The creation run through the real window: the Create button of page 3, its progress bar and
// the scripted message boxes; the files checked with ffprobe.
#include "app/frmReelkin.h"
#include "avi/cAVICreator.h"
#include "platform/ui/PictureBox.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace runwindow;
using platform::MessageIcon;
using platform::MousePointer;
using runfixtures::FolderContents;
using runfixtures::FrameCount;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

// Fills a folder with pictures, opens a RunWindow on it, presses Create and then compares the
// messages, the controls, the output file and the folder with what they should be. PressCreate
// returns when the run has ended, so what happens inside a run is seen, or disturbed, from an
// OnYield handler that the run calls as it works. Handlers and queued answers must therefore be in
// place before the press. Folder snapshots are maps from file name to bytes, so comparing two of
// them finds added, missing and altered files alike.
QStringList Names(const QMap<QString, QByteArray>& contents) { return contents.keys(); }

// One folder and the number of frames it should give. The pictures are file names only, their kind
// following from the extension, and frames is a count the case states itself, since .jpg files do
// not count in every folder.
struct FolderCase {
    const char* title;
    QStringList pictures;
    int frames;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FolderCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.title; }

class RunFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RunFolderTest, WritesOneFrameForEachPictureAndLeavesTheFolderAsItWas) {
    const FolderCase& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, c.pictures);
    // Taken before the window is made, so that anything the window writes into the folder while it
    // opens would show up as a difference too.
    const auto before = FolderContents(folder);
    RunWindow run(folder);

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_EQ(run.ui().Messages().back().icon, MessageIcon::Information);
    EXPECT_EQ(FrameCount(run.output()), c.frames);
    EXPECT_EQ(FolderContents(folder), before)
        << "left behind or changed: " << Names(FolderContents(folder)).join(' ').toStdString();
    // After a complete run the button is hidden, not just idle, yet its caption has gone back from
    // Cancel to Create, ready for when the page shows it again.
    EXPECT_TRUE(run.window().cmdCreate()->isHidden());
    EXPECT_TRUE(run.window().lblInfo(11)->isHidden());
    EXPECT_EQ(run.window().cmdCreate()->text(), QStringLiteral("&Create"));
    EXPECT_EQ(run.ui().Pointers().back(), MousePointer::Default);
}

// Fewer than three .jpg files are passed over: the first case has 2 .jpg and 5 .bmp and gives 5
// frames, while 3 .jpg and 1 .bmp give 4. In the fourth case a.jpg and a.bmp share a base name and
// still count as two pictures. The titles become test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Folders, RunFolderTest,
    ::testing::Values(
        FolderCase{"two_jpg_are_left_alone", {"a.jpg", "b.jpg", "1.bmp", "2.bmp", "3.bmp",
                                              "4.bmp", "5.bmp"}, 5},
        FolderCase{"three_jpg_become_frames", {"a.jpg", "b.JPG", "c.jpeg"}, 3},
        FolderCase{"jpg_and_bmp_together", {"p1.jpg", "p2.bmp", "p3.jpg", "p4.jpg"}, 4},
        FolderCase{"jpg_named_like_a_bmp", {"a.jpg", "a.bmp", "b.jpg", "c.jpg"}, 4},
        FolderCase{"bmp_in_any_letter_case", {"x.BMP", "y.Bmp"}, 2}),
    [](const auto& info) { return std::string(info.param.title); });

// Looks into the folder at each yield and not only at the end, because a copy that is made and
// deleted again within the run would leave no trace afterwards. The name a.b.jpg has a second dot,
// which a careless change of extension would trip over.
TEST(CreationRunWindow, TakesTheJpgPicturesWithoutWritingACopyAnywhere) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"a.b.jpg", "c.jpg", "d.jpg"});
    const auto before = FolderContents(folder);
    RunWindow run(folder);
    QStringList left, inFolder;
    run.ui().OnYield([&](int) {
        left << runfixtures::LeftByRuns();
        inFolder << Names(FolderContents(folder));
    });

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(run.output()), 3);
    EXPECT_EQ(left, QStringList());
    // Each yield appended the whole listing, so the repeats go first. What is left equals the
    // sorted names from before only if no other name was seen at any yield. It also proves that
    // the handler ran, since an empty list would not match.
    inFolder.removeDuplicates();
    EXPECT_EQ(inFolder, Names(before));
}

// Three .jpg files are enough for them to be taken, and a.bmp makes the fourth frame. The snapshot
// compares bytes, so a bitmap made from a.jpg and written over a.bmp would be noticed even though
// the name stayed the same.
TEST(CreationRunWindow, NeverOverwritesOrDeletesABmpOfTheSameNameAsAJpg) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"a.jpg", "b.jpg", "c.jpg"});
    WritePictures(folder, {"a.bmp"}, QSize(40, 30));  // the user's own, of another size
    const auto before = FolderContents(folder);
    RunWindow run(folder);

    run.PressCreate();

    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(FrameCount(run.output()), 4);
}

// Cancel is the same button as Create, so the handler presses it from within the run that the
// outer press started. The run does not drop the frame in hand: 6 are done at the press, the
// seventh is still written, and the file is closed as a playable one with 7 frames.
TEST(CreationRunWindow, CancelDuringFrameSevenWritesSevenFramesAndALaterRunWritesAll) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(20, QStringLiteral("bmp")));
    const auto before = FolderContents(folder);
    RunWindow run(folder);
    QStringList texts;
    run.ui().OnYield([&](int) {
        texts << run.ProgressText();
        EXPECT_EQ(run.window().cmdCreate()->text(), QStringLiteral("Cancel"));
        // Frame 7 is in hand once the text tells that 6 are done.
        if (run.ProgressText() == QStringLiteral("6 of 20 images")) run.PressCreate();
    });

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), kPartial);
    EXPECT_EQ(FrameCount(run.output()), 7);
    EXPECT_EQ(FolderContents(folder), before);
    // The text after a cancelled run has another form than the one during writing, and it counts
    // the last frame written, 7, not the 6 shown at the moment of the press.
    EXPECT_EQ(run.ProgressText(), QStringLiteral("processing 7 of 20 images"));
    EXPECT_EQ(run.window().cmdCreate()->text(), QStringLiteral("&Create"));
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), QStringLiteral("1 of 20 images"));

    // Page 2 shows Create again; a run without Cancel writes every frame over the same file.
    run.ui().OnYield(nullptr);
    // The handler had to be removed before this, or it would press Cancel again when the second
    // run reaches 6 of 20. Going back a page and forward again is how a user gets to start another
    // run.
    run.window().ChangePage(-1);
    run.window().ChangePage(+1);
    ASSERT_FALSE(run.window().cmdCreate()->isHidden());
    run.PressCreate();
    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(run.output()), 20);
    EXPECT_EQ(run.ProgressText(), QStringLiteral("20 of 20 images"));
}

// The three lists grow together, so the same index in each describes the same yield. Preparing
// yields once for each of the 3 .jpg files, with the number already done, and leaves out the .bmp.
// Writing yields after each frame but the last, which makes 3 for 4 pictures, so there are 6
// entries in all.
TEST(CreationRunWindow, ShowsThePreparingThenTheWritingProgress) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg", "4.bmp"});
    RunWindow run(folder);
    QStringList texts;
    QList<QColor> colours;
    QList<bool> createEnabled;
    run.ui().OnYield([&](int) {
        texts << run.ProgressText();
        colours << run.BarColour();
        createEnabled << run.window().cmdCreate()->isEnabled();
    });

    run.PressCreate();

    EXPECT_EQ(texts, QStringList({"preparing files 0...", "preparing files 1...",
                                  "preparing files 2...", "1 of 4 images", "2 of 4 images",
                                  "3 of 4 images"}));
    const QColor preparing(192, 192, 0), writing(128, 128, 255);
    EXPECT_EQ(colours, QList<QColor>({preparing, preparing, preparing, writing, writing,
                                      writing}));
    // A second Create is refused while the pictures are prepared; Cancel works while writing.
    EXPECT_EQ(createEnabled, QList<bool>({false, false, false, true, true, true}));
    // The last frame has no yield of its own, so the final text and the full bar can only be
    // checked after the run.
    EXPECT_EQ(run.ProgressText(), QStringLiteral("4 of 4 images"));
    EXPECT_EQ(run.window().lblPercent()->width(), run.window().picPercent()->InnerWidth());
    EXPECT_EQ(FrameCount(run.output()), 4);
}

// Needs three .jpg files, since only then is there a preparing phase and the first yield falls
// into it. A second run would show itself by a message of its own, which is why the count of
// messages is checked and not just the last one.
TEST(CreationRunWindow, APressOfCreateWhilePreparingStartsNoSecondRun) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"});
    RunWindow run(folder);
    run.ui().OnYield([&](int count) {
        if (count == 1) run.PressCreate();
    });

    run.PressCreate();

    ASSERT_EQ(run.ui().Messages().size(), 1u);
    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(run.output()), 3);
}

// A damaged picture file: the name decides where in the order the run meets it, the bytes decide
// how far it can be read.
struct BrokenCase {
    const char* title;
    const char* name;
    QByteArray bytes;
};
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.title; }

// A JPEG whose coded pixels end half way: its header reads, its pixels do not.
QByteArray JpegCutInItsPixels() {
    // The cut is measured from the start of the coded pixels, so the headers stay whole whatever
    // their length. With 1000 bytes and pixel data from byte 600, 600 + 400 / 2 = 800 bytes are
    // kept.
    const QByteArray jpeg = jpegfixture::Encode({64, 64, 3}, jpegfixture::Pattern);
    const qsizetype data = jpegfixture::FirstScanData(jpeg);
    return jpeg.left(data + (jpeg.size() - data) / 2);
}

class RunBrokenPictureTest : public ::testing::TestWithParam<BrokenCase> {};

// Four good pictures surround the broken one, three of them .jpg, so that each case goes through
// the preparing phase. The user is asked about the picture first, and the answer Stop turns the
// question into a failed run, whose error is the second message.
TEST_P(RunBrokenPictureTest, EndsTheRunWithItsDescriptionAndLeavesNothing) {
    const BrokenCase& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"0.bmp", "1.jpg", "3.jpg", "4.jpg"});
    runfixtures::WriteFile(folder + QLatin1Char('/') + QLatin1String(c.name), c.bytes);
    const auto before = FolderContents(folder);
    RunWindow run(folder);
    run.ui().QueueAnswer(platform::MessageAnswer::Stop);  // to the question about the picture

    run.PressCreate();

    // An ASSERT, because front() and back() below must not be called on an empty list, and a
    // missing question would make the error message look like the question.
    ASSERT_EQ(run.ui().Messages().size(), 2u);
    EXPECT_EQ(run.ui().Messages().front().buttons, platform::MessageButtons::SkipSkipAllStop);
    const auto& message = run.ui().Messages().back();
    EXPECT_TRUE(message.text.startsWith(kErrorPrefix)) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QLatin1String(c.name))) << message.text.toStdString();
    EXPECT_EQ(message.icon, MessageIcon::Exclamation);
    EXPECT_EQ(message.title, QStringLiteral("Reelkin"));
    // A failed run must leave the window ready for another try: the normal pointer, and Create
    // visible, enabled and under its own caption. This differs from a successful run, which hides
    // the button.
    EXPECT_EQ(run.ui().Pointers().back(), MousePointer::Default);
    EXPECT_EQ(run.window().cmdCreate()->text(), QStringLiteral("&Create"));
    EXPECT_TRUE(run.window().cmdCreate()->isEnabled());
    EXPECT_FALSE(run.window().cmdCreate()->isHidden());
    EXPECT_EQ(FolderContents(folder), before);
    // A failed run leaves no file, not even the frames before the broken picture.
    EXPECT_EQ(QDir(QFileInfo(run.output()).absolutePath())
                  .entryList(QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(runfixtures::LeftByRuns(), QStringList());
}

// The names place the failure. 5.bmp and 5.jpg sort last, so frames have been written by then,
// while 2.jpg already fails in the preparing phase. 5.jpg gets past preparing because its header
// is whole. In the bytes of 2.jpg the space after the second escape is needed: without it the c of
// "cut" would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Pictures, RunBrokenPictureTest,
    ::testing::Values(BrokenCase{"bmp_met_while_writing", "5.bmp", "BM this is no bitmap"},
                      BrokenCase{"jpg_met_while_preparing", "2.jpg", "\xFF\xD8 cut short"},
                      BrokenCase{"jpg_met_while_writing", "5.jpg", JpegCutInItsPixels()}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(CreationRunWindow, TakesMoreJpgPicturesThanAFixedTableWouldHold) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    // The pictures are only 8 by 8 pixels to keep so many files quick to write and encode. The
    // final count of the folder shows that none was added or lost.
    WritePictures(folder, NumberedNames(6502, QStringLiteral("jpg")), QSize(8, 8));
    RunWindow run(folder);

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(run.output()), 6502);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 6502);
}

// Two .jpg files are below the three needed for them to count, so the folder is treated as empty.
// That is reported as information and not as an error, and Create stays visible so that the user
// can choose another folder.
TEST(CreationRunWindow, AFolderWithoutPicturesWritesNoFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"only.jpg", "two.jpg"});
    RunWindow run(folder);

    run.PressCreate();

    ASSERT_EQ(run.ui().Messages().size(), 1u);
    EXPECT_TRUE(run.LastMessage().contains(QStringLiteral("holds no pictures")))
        << run.LastMessage().toStdString();
    EXPECT_EQ(run.ui().Messages().back().icon, MessageIcon::Information);
    EXPECT_FALSE(QFile::exists(run.output()));
    EXPECT_FALSE(run.window().cmdCreate()->isHidden());
    EXPECT_EQ(run.ui().Pointers().back(), MousePointer::Default);
}

// A run refused before any picture was prepared: one error naming the reason, no yield, the
// folder as it was and no file.
void ExpectRefusedBeforePreparing(RunWindow& run, const QString& folder,
                                   const QMap<QString, QByteArray>& before, const QString& reason) {
    // A failed ASSERT leaves only this helper and not the test that called it, so callers should
    // have nothing after the call that relies on it.
    ASSERT_EQ(run.ui().Messages().size(), 1u);
    EXPECT_TRUE(run.LastMessage().startsWith(kErrorPrefix));
    EXPECT_TRUE(run.LastMessage().contains(reason)) << run.LastMessage().toStdString();
    // Zero yields is what proves the timing: preparing yields before its first picture is done, so
    // any work on the pictures would have raised the count.
    EXPECT_EQ(run.ui().YieldCount(), 0);
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_FALSE(QFile::exists(run.output()));
}

TEST(CreationRunWindow, AnOutputFolderThatIsMissingFailsBeforeAnyPictureIsPrepared) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"});
    const auto before = FolderContents(folder);
    RunWindow run(folder);
    // Removed only once the window is open, so the folder disappears between the pages and the
    // press of Create, and the run itself has to notice.
    QDir(QFileInfo(run.output()).absolutePath()).removeRecursively();

    run.PressCreate();

    ExpectRefusedBeforePreparing(run, folder, before, QStringLiteral("does not exist"));
}

// Only the size declared in the header is huge, 20000 by 20000 or 400 million pixels, while the
// file stays small. As the third .jpg it also makes the other two count, so the preparing phase
// takes place and meets it.
TEST(CreationRunWindow, AJpgOverThePictureLimitFailsBeforeTheFileIsBegun) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg"});
    runfixtures::WriteFile(folder + QStringLiteral("/3.jpg"), jpegfixture::DeclaringSize(jpegfixture::Encode({}, jpegfixture::Pattern), 20000, 20000));
    const auto before = FolderContents(folder);
    RunWindow run(folder);
    run.ui().QueueAnswer(platform::MessageAnswer::Stop);  // to the question about the picture

    run.PressCreate();

    ASSERT_EQ(run.ui().Messages().size(), 2u);
    EXPECT_TRUE(run.LastMessage().contains(QStringLiteral("3.jpg"))) << run.LastMessage().toStdString();
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(QDir(QFileInfo(run.output()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList());
}

// The earlier file has to exist before the window is made, because the overwrite question is asked
// while RunWindow goes through the pages. The 3 .jpg and 10 .bmp files give the 13 of the progress
// text, and closing at 2 of 13 falls well inside the writing phase.
TEST(CreationRunWindow, ClosingTheWindowWhileWritingKeepsTheEarlierFileAndWritesNone) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"});
    WritePictures(folder, NumberedNames(10, QStringLiteral("bmp")));
    const auto before = FolderContents(folder);
    QDir().mkpath(QFileInfo(RunOutput()).absolutePath());
    runfixtures::WriteFile(RunOutput(), "the user's earlier file");
    RunWindow run(folder);  // the overwrite question is answered Yes
    // Without this the window would never have been visible, and the check after the run that it
    // is no longer visible would pass without any closing.
    run.window().show();
    run.ui().OnYield([&](int) {
        if (run.ProgressText() == QStringLiteral("2 of 13 images")) run.window().close();
    });

    run.PressCreate();

    // Only the question whether to stop and discard the video, answered Yes.
    ASSERT_EQ(run.ui().Messages().size(), 1u);
    EXPECT_EQ(run.ui().Messages().front().buttons, platform::MessageButtons::YesNo);
    EXPECT_FALSE(run.window().isVisible());
    // Compares the whole output folder, so it also fails if an unfinished video is left beside the
    // earlier file under some other name.
    EXPECT_EQ(FolderContents(QFileInfo(run.output()).absolutePath()),
              (QMap<QString, QByteArray>{{"clip.avi", "the user's earlier file"}}));
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(runfixtures::LeftByRuns(), QStringList());
}

// While the pictures are still being prepared there is no video to lose, so closing asks nothing,
// unlike closing while frames are written. The first of the four .jpg files is in hand at that
// yield.
TEST(CreationRunWindow, ClosingTheWindowWhilePreparingWritesNoFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg", "4.jpg"});
    const auto before = FolderContents(folder);
    RunWindow run(folder);
    run.window().show();
    run.ui().OnYield([&](int count) {
        if (count == 1) run.window().close();
    });

    run.PressCreate();

    EXPECT_TRUE(run.ui().Messages().empty());
    EXPECT_FALSE(run.window().isVisible());
    EXPECT_FALSE(QFile::exists(run.output()));
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(CreationRunWindow, BackAndNextAreLockedWhileARunWorks) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    RunWindow run(folder);
    // Starts as true so that the check fails if no yield ever comes. The handler then keeps the
    // state from the latest yield.
    bool backEnabled = true;
    run.ui().OnYield([&](int) { backEnabled = run.window().cmdBack()->isEnabled(); });

    run.PressCreate();

    EXPECT_FALSE(backEnabled);
    EXPECT_TRUE(run.window().cmdBack()->isEnabled());
    // Next stays disabled even after the run, so only Back shows that the lock has been lifted.
    EXPECT_FALSE(run.window().cmdNext()->isEnabled());
}

// The empty 5.bmp sorts last, so four frames are already done when the run fails. Agreeing to
// replace the file is therefore not enough to lose it: the earlier contents must remain until a
// run succeeds.
TEST(CreationRunWindow, AFailedRunKeepsTheFileTheUserAgreedToReplace) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp", "2.jpg", "3.jpg", "4.jpg"});
    runfixtures::WriteFile(folder + QStringLiteral("/5.bmp"), QByteArray());
    QDir().mkpath(QFileInfo(RunOutput()).absolutePath());
    runfixtures::WriteFile(RunOutput(), "the user's earlier file");
    RunWindow run(folder);  // the overwrite question is answered Yes
    run.ui().QueueAnswer(platform::MessageAnswer::Stop);  // to the question about 5.bmp

    run.PressCreate();

    EXPECT_TRUE(run.LastMessage().startsWith(kErrorPrefix)) << run.LastMessage().toStdString();
    EXPECT_EQ(FolderContents(QFileInfo(run.output()).absolutePath()),
              (QMap<QString, QByteArray>{{"clip.avi", "the user's earlier file"}}));
}

// With only .bmp files there is no preparing phase, so the second yield comes while frames are
// written. The user never agreed to replace this file, since none was there when the question
// would have been asked, and so the run must fail instead of replacing it.
TEST(CreationRunWindow, AFileThatAppearsDuringTheRunIsKeptAndTheRunFails) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(5, QStringLiteral("bmp")));
    RunWindow run(folder);  // no file of that name when page 0 was checked
    run.ui().OnYield([&](int count) {
        if (count == 2) runfixtures::WriteFile(run.output(), "another program's file");
    });

    run.PressCreate();

    ASSERT_EQ(run.ui().Messages().size(), 1u);
    EXPECT_TRUE(run.LastMessage().startsWith(kErrorPrefix)) << run.LastMessage().toStdString();
    EXPECT_TRUE(run.LastMessage().contains(QStringLiteral("exists by now")))
        << run.LastMessage().toStdString();
    EXPECT_EQ(FolderContents(QFileInfo(run.output()).absolutePath()),
              (QMap<QString, QByteArray>{{"clip.avi", "another program's file"}}));
}

// Each picture carries its index in the list as its number, so the decoded order can be read back:
// img10 is 0, img9 is 1, IMG1 is 2. Plain text order would put img10 before img2, and an order
// that minds letter case could part IMG1 from the rest. Three of the names are .jpg, so both kinds
// are taken and have to mix.
TEST(CreationRunWindow, WritesThePicturesInNaturalNameOrderWhateverTheirKind) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const QStringList names{"img10.bmp", "img9.jpg", "IMG1.jpg", "img2.bmp", "img3.JPG"};
    runfixtures::WriteNumberedPictures(folder, names, QSize(48, 32));
    RunWindow run(folder);

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), kSuccess);
    // IMG1, img2, img3, img9, img10
    EXPECT_EQ(runfixtures::DecodedPictureNumbers(run.output()), QList<int>({2, 3, 4, 1, 0}));
}

}  // namespace

// The run must work with the settings it had when Create was pressed. The values set here would be
// easy to see if they got through: frames of 1000 ms would give a rate of 1/1 in place of 20/1,
// and the video would lie under the other name.
TEST(CreationRunWindow, WhatThePagesHandTheWriterDuringARunDoesNotReachItsFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp", "2.jpg", "3.jpg", "4.jpg"});
    RunWindow run(folder);
    const QString elsewhere = testenv::Sandbox() + QStringLiteral("/out/elsewhere.avi");
    // The first yield comes while the .jpg pictures are prepared, before the file is begun.
    run.ui().OnYield([&](int count) {
        if (count != 1) return;
        cAVICreator& pages = run.window().aviWriter();
        pages.SetFilename(elsewhere);
        pages.SetFrameDuration(1000);
        pages.SetBitsPerPixel(8);
    });

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_FALSE(QFile::exists(elsewhere));
    // 50 ms frames of the compressor suggested for 24 bits, as page 3 showed.
    EXPECT_EQ(runfixtures::ProbeStream(run.output(), QStringLiteral("codec_name,r_frame_rate")),
              QStringLiteral("mjpeg,20/1"));
    EXPECT_EQ(FrameCount(run.output()), 4);
}

// The new files sort one before and one after the existing pictures, so a second listing would be
// noticed at either end. If they were taken, the count and the progress text would say 6 instead
// of 4.
TEST(CreationRunWindow, APictureThatAppearsWhileTheRunPreparesIsNoFrameOfIt) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, {"1.bmp", "2.jpg", "3.jpg", "4.jpg"});
    RunWindow run(folder);
    // The folder as the run found it makes the frames: one listing, taken before the first yield.
    run.ui().OnYield([&](int count) {
        if (count == 1) WritePictures(folder, {"0.bmp", "5.bmp"});
    });

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(run.output()), 4);
    EXPECT_EQ(run.ProgressText(), QStringLiteral("4 of 4 images"));
}
