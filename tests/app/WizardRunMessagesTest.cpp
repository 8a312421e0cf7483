// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says about a run before and after it: a folder without frames is refused on
// Next from page 2 with the reason, a refused frame duration gives the range, the bar after
// Cancel shows the frames written, and going back to the last page shows no earlier run's text.
#include "run/MainPageRules.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/app/WizardFixture.h"

#include "platform/ui/PictureBox.h"

#include <QLabel>

namespace wizardtest {
namespace {

using MessagesTest = WizardTest;

// `title` also becomes the test's name through the generator in the instantiation below, so it
// must be unique and hold only letters, digits and underscores.
struct FolderCase {
    const char* title;
    QStringList pictures;
    const char* refusal;  // a part of the message; null when page 2 passes
};
// googletest finds this by argument-dependent lookup, so it stays in the namespace of FolderCase;
// a failing case then prints its title instead of raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.title; }

class SourcePicturesTest : public WizardTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(SourcePicturesTest, NextFromPage2SaysWhenTheFolderGivesNoFrame) {
    const FolderCase& c = GetParam();
    const QString folder = testenv::MakeFolder("pictures");
    runfixtures::WritePictures(folder, c.pictures);
    frmReelkin& window = Start(folder);
    NextFromPage0("clip", "50");
    window.cmdNext()->click();
    ASSERT_EQ(window.State().currentPage, 2);
    // Drops whatever was recorded on the way to page 2, so that the messages counted below come
    // from the one click that follows.
    ui_.ClearRecords();

    window.cmdNext()->click();

    // A passing case must return here: the checks below read the first message, and there is none.
    if (c.refusal == nullptr) {
        EXPECT_TRUE(ui_.Messages().empty());
        EXPECT_EQ(window.State().currentPage, 3);
        return;
    }
    ASSERT_EQ(ui_.Messages().size(), 1u);
    const auto& message = ui_.Messages().front();
    EXPECT_TRUE(message.text.contains(QLatin1String(c.refusal))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(folder)) << message.text.toStdString();
    EXPECT_EQ(message.icon, platform::MessageIcon::Information);
    EXPECT_EQ(window.State().currentPage, 2);
    // The refusal leaves the focus in the folder box, where the user has to correct the path.
    EXPECT_EQ(window.focusWidget(), window.txtDirectory());
}

// The cases sit on both sides of the .jpg threshold: 1 and 2 are refused, each with its own
// singular or plural wording, and 3 pass. "b.JPG" and "c.jpeg" show that capitals and the longer
// ending count too. With one bitmap present, two .jpg files no longer cause a refusal.
INSTANTIATE_TEST_SUITE_P(
    Folders, SourcePicturesTest,
    ::testing::Values(
        FolderCase{"empty", {}, "holds no pictures"},
        FolderCase{"one_jpg", {"a.jpg"}, "only 1 .jpg picture: .jpg pictures take part only from three on"},
        FolderCase{"two_jpg", {"a.jpg", "b.JPG"}, "only 2 .jpg pictures: .jpg pictures take part only from three on"},
        FolderCase{"three_jpg", {"a.jpg", "b.jpg", "c.jpeg"}, nullptr},
        FolderCase{"one_bmp", {"a.bmp"}, nullptr},
        FolderCase{"one_bmp_and_two_jpg", {"a.bmp", "b.jpg", "c.jpg"}, nullptr}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(MessagesTest, ARefusedFrameDurationGivesTheRangeOfMinusD) {
    const QString expected = QStringLiteral("The frame duration must be %1.").arg(FrameDurationRange());
    // The expected text is built from FrameDurationRange(), so by itself it would follow any
    // change of the limits; this line pins the numbers.
    ASSERT_TRUE(expected.contains("from 1 to 10070 milliseconds"));
    for (const char* typed : {"0", "abc", "", "-5", "0.4"}) {
        SCOPED_TRACE(typed);
        frmReelkin& window = Start();
        NextFromPage0("clip", typed);
        EXPECT_EQ(MessageTexts(), std::vector<QString>{expected});
        EXPECT_EQ(window.focusWidget(), window.txtFrameDuration());
    }
}

}  // namespace
}  // namespace wizardtest

namespace {

using namespace runwindow;

TEST(RunProgressText, AfterCancelTheBarShowsTheFramesWritten) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    runfixtures::WritePictures(folder, runfixtures::NumberedNames(20, QStringLiteral("bmp")));
    RunWindow run(folder);
    QString atCancel;
    // The callback runs inside the PressCreate() below, so it must be set first. It presses once:
    // cancelling puts "processing" before the text, which then no longer equals the string
    // compared here.
    run.ui().OnYield([&](int) {
        if (run.ProgressText() != QStringLiteral("6 of 20 images")) return;
        // Pressing Create during a run cancels it.
        run.PressCreate();  // frame 7 is in hand
        atCancel = run.ProgressText();
    });

    run.PressCreate();

    ASSERT_EQ(run.LastMessage(), kPartial);
    EXPECT_EQ(atCancel, QStringLiteral("processing 6 of 20 images"));
    // The frame in hand at the cancel is still finished, so the count moves from 6 to 7, matching
    // the frames in the file.
    EXPECT_EQ(run.ProgressText(), QStringLiteral("processing 7 of 20 images"));
    EXPECT_EQ(runfixtures::FrameCount(run.output()), 7);
    const int inner = run.window().picPercent()->InnerWidth();
    // The bar is filled in proportion and rounded to the nearest pixel: with an inner width of
    // 200, 7 of 20 frames would give 70.
    EXPECT_EQ(run.window().lblPercent()->width(), int(std::lround(7.0 * inner / 20)));
}

TEST(RunProgressText, GoingBackToTheLastPageShowsNoEarlierRunsText) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    runfixtures::WritePictures(folder, {"1.jpg", "2.jpg", "3.jpg"});
    // These are the two bytes that open a JPEG, with no picture after them. The space ends the hex
    // escape; without it the "c" would be read as another hex digit.
    runfixtures::WriteFile(folder + QStringLiteral("/4.jpg"), "\xFF\xD8 cut short");
    RunWindow run(folder);
    run.ui().QueueAnswer(platform::MessageAnswer::Stop);  // at 4.jpg, while preparing
    run.PressCreate();
    ASSERT_TRUE(run.LastMessage().startsWith(kErrorPrefix)) << run.LastMessage().toStdString();
    // Proves that the failed run left text behind; otherwise the empty text expected after the
    // page change would show nothing.
    ASSERT_TRUE(run.ProgressText().startsWith(QStringLiteral("preparing files")));

    run.window().ChangePage(-1);
    run.window().ChangePage(+1);

    ASSERT_EQ(run.window().State().currentPage, 3);
    EXPECT_EQ(run.ProgressText(), QString());
    EXPECT_EQ(run.window().lblPercent()->width(), 0);
    // The colour is checked apart from the width, since a bar of width 0 would hide a wrong one.
    EXPECT_EQ(run.BarColour(), QColor(128, 128, 255));
}

}  // namespace
