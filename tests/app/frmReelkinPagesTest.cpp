// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard frame: page 0's check, moving between pages and the summary.
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/WizardFixture.h"

#include "avi/cAVICreator.h"
#include "platform/ui/PictureBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>

namespace wizardtest {
namespace {

using PagesTest = WizardTest;

// Page 0's check looks at an empty name first, then the duration, and only then completes the name
// and looks for an existing file. It stops at the first failure, so a test that expects one of
// these texts expects it alone, apart from the overwrite question that comes before the rename
// request.
const QString kFileMessage = "Must choose a file name to write to.";
const QString kDurationMessage = "The frame duration must be from 1 to 10070 milliseconds.";
const QString kRenameMessage = "Please change the filename.";

// A name without a folder goes into VaneAvi(), and ".avi" is appended unless the name already has
// an extension the check accepts. "clip" needs both steps, while films + "/clip" needs only the
// second.
TEST_F(PagesTest, Page0CompletesTheFileNameAndPasses) {
    const QString films = testenv::MakeFolder("films");
    struct Case {
        QString typed, expected;
    };
    // Case does not matter in the extension and ".avix" is kept as typed. Another extension is
    // added to, not replaced, so "my film.mov" ends in ".mov.avi". A path ending in a slash has an
    // empty name and still passes, as "/.avi".
    const Case cases[] = {{"clip", VaneAvi() + "/clip.avi"},
                          {films + "/clip.AVI", films + "/clip.AVI"},
                          {films + "/clip.avix", films + "/clip.avix"},
                          {films + "/clip", films + "/clip.avi"},
                          {films + "/", films + "/.avi"},
                          {"my film.mov", VaneAvi() + "/my film.mov.avi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case goes through Start again, because a passed check leaves the window on page 1.
        frmReelkin& window = Start();
        NextFromPage0(c.typed, "50");
        EXPECT_TRUE(ui_.Messages().empty());
        EXPECT_EQ(window.State().currentPage, 1);
        EXPECT_EQ(window.txtAVIFile()->text(), c.expected);
        EXPECT_EQ(window.aviWriter().Filename(), c.expected);
        // The writer's name is what follows the last slash, extension included: "clip.avi" for the
        // first case.
        EXPECT_EQ(window.aviWriter().Name(), c.expected.mid(c.expected.lastIndexOf('/') + 1));
        EXPECT_EQ(window.aviWriter().FrameDuration(), 50);
        EXPECT_EQ(window.lblStage()->text(), "Set Video and Colour Options");
        EXPECT_TRUE(window.cmdBack()->isEnabled());
    }
}

TEST_F(PagesTest, Page0TakesTheDurationAsAWholeNumber) {
    struct Case {
        QString typed;
        int32_t expected;  // 0: refused
    };
    // Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14. The range is applied
    // after rounding, so 0.4 becomes 0 and is refused. Surrounding spaces and an exponent are
    // accepted, but "12a" is refused as a whole, not read as 12.
    const Case cases[] = {{"50", 50},  {"12.4", 12}, {"12.5", 12}, {"13.5", 14}, {" 7 ", 7},
                          {"0", 0},    {"-5", 0},    {"abc", 0},   {"", 0},      {"0.4", 0},
                          {"12a", 0},  {"1e3", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        frmReelkin& window = Start();
        NextFromPage0("clip", c.typed);
        if (c.expected > 0) {
            EXPECT_TRUE(ui_.Messages().empty());
            EXPECT_EQ(window.State().currentPage, 1);
            EXPECT_EQ(window.aviWriter().FrameDuration(), c.expected);
        } else {
            // This must stop the test on failure, since front() on an empty list is undefined.
            ASSERT_EQ(ui_.Messages().size(), 1u);
            const auto& message = ui_.Messages().front();
            EXPECT_EQ(message.text, kDurationMessage);
            EXPECT_EQ(message.title, "Reelkin");
            EXPECT_EQ(message.buttons, platform::MessageButtons::Ok);
            EXPECT_EQ(message.icon, platform::MessageIcon::Information);
            EXPECT_EQ(window.State().currentPage, 0);
            // focusWidget() names the child that holds the focus within the window even when the
            // window itself is not active, so the result does not depend on the window manager.
            EXPECT_EQ(window.focusWidget(), window.txtFrameDuration());
            // The name is left as typed: the check stopped before completing it.
            EXPECT_EQ(window.txtAVIFile()->text(), "clip");
        }
    }
}

// Both boxes are wrong here. Comparing the whole list shows that the name is reported and that the
// duration is not reported after it.
TEST_F(PagesTest, AnEmptyFileNameIsReportedFirst) {
    frmReelkin& window = Start();
    NextFromPage0("", "");
    EXPECT_EQ(MessageTexts(), std::vector<QString>{kFileMessage});
    EXPECT_EQ(window.focusWidget(), window.txtAVIFile());
    EXPECT_EQ(window.State().currentPage, 0);
}

// The steps share one window on purpose: a declined overwrite leaves a request for another name
// behind, and each later step depends on what the step before did to it.
TEST_F(PagesTest, AnExistingFileIsOverwrittenOnlyWhenTheUserAgrees) {
    frmReelkin& window = Start();
    // Opening for writing creates an empty file, but not a missing folder. The file is therefore
    // made after Start, which leaves the VaneAvi() folder in place.
    QFile(VaneAvi() + "/clip.avi").open(QIODevice::WriteOnly);

    // The answer has to be queued before Next is pressed, because the question is asked while that
    // click is being handled.
    ui_.QueueAnswer(platform::MessageAnswer::No);
    NextFromPage0("clip", "50");
    // Declining gives two boxes: the question, then the request to change the name.
    ASSERT_EQ(ui_.Messages().size(), 2u);
    const auto& question = ui_.Messages()[0];
    EXPECT_EQ(question.text,
              "This file already exists.\r\nDo you want to overwrite the file: clip.avi ?");
    EXPECT_EQ(question.title, "File Already Exist");
    EXPECT_EQ(question.buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(question.icon, platform::MessageIcon::Information);
    EXPECT_EQ(ui_.Messages()[1].text, kRenameMessage);
    EXPECT_EQ(window.State().currentPage, 0);
    // The name was completed before the file was looked up, so the full path stays in the box
    // although the page was refused. A refused duration leaves the name as typed.
    EXPECT_EQ(window.txtAVIFile()->text(), VaneAvi() + "/clip.avi");

    // Emptying the name after a declined overwrite still asks for another name.
    ui_.ClearRecords();
    NextFromPage0("", "50");
    EXPECT_EQ(MessageTexts(), std::vector<QString>{kRenameMessage});

    // The next check that gets past the name clears the request.
    ui_.ClearRecords();
    // clip.avi still exists, but a duration of 0 stops the check before the overwrite question, so
    // no answer is queued.
    NextFromPage0("clip", "0");
    EXPECT_EQ(MessageTexts(), std::vector<QString>{kDurationMessage});

    ui_.ClearRecords();
    ui_.QueueAnswer(platform::MessageAnswer::Yes);
    NextFromPage0("clip", "50");
    // The one message is the overwrite question itself; agreeing adds no second box.
    EXPECT_EQ(ui_.Messages().size(), 1u);
    EXPECT_EQ(window.State().currentPage, 1);
}

// A leading dot hides a file on Unix, and a directory listing that leaves hidden files out would
// miss it. The question must come up for such a file too.
TEST_F(PagesTest, AHiddenFileIsNotOverwrittenWithoutAsking) {
    const QString films = testenv::MakeFolder("films");
    QFile(films + "/.clip.avi").open(QIODevice::WriteOnly);
    frmReelkin& window = Start();
    ui_.QueueAnswer(platform::MessageAnswer::No);
    NextFromPage0(films + "/.clip.avi", "50");
    ASSERT_EQ(ui_.Messages().size(), 2u);
    EXPECT_EQ(ui_.Messages()[0].title, "File Already Exist");
    EXPECT_EQ(window.State().currentPage, 0);
}

TEST_F(PagesTest, NextAndBackHaveTheirAccessKeys) {
    // A pressed access key clicks its button through an animation timer, so the keys are
    // checked as the buttons' shortcuts.
    frmReelkin& window = Start();
    // Qt takes a button's shortcut from the ampersand in its text, so a change to the caption
    // "&Next >" can change this key.
    EXPECT_EQ(window.cmdNext()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_N));
    EXPECT_EQ(window.cmdBack()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_B));
}

TEST_F(PagesTest, BackReturnsWithoutACheck) {
    frmReelkin& window = Start();
    NextFromPage0("clip", "50");
    ASSERT_EQ(window.State().currentPage, 1);
    window.cboHandler()->setCurrentIndex(-1);  // page 1 would not pass
    // Back has to leave the page without running its check, otherwise the missing compressor would
    // raise a message and hold the window on page 1.
    window.cmdBack()->click();
    EXPECT_TRUE(ui_.Messages().empty());
    EXPECT_EQ(window.State().currentPage, 0);
    EXPECT_TRUE(window.picTab(0)->isVisible());
    EXPECT_FALSE(window.picTab(1)->isVisible());
    EXPECT_FALSE(window.cmdBack()->isEnabled());
    EXPECT_EQ(window.lblStage()->text(), "Set Main AVI Options");
}

TEST_F(PagesTest, EveryPageIsShownInThePageRectangle) {
    const QString pictures = testenv::MakeFolder("pictures");
    runfixtures::WritePictures(pictures, {"a.bmp"});  // page 2 passes only with a picture
    frmReelkin& window = Start(pictures);
    // Page 0's place is the reference that the other three panels are compared with.
    const QRect pageRectangle = window.picTab(0)->geometry();
    NextFromPage0("clip", "50");
    window.cmdNext()->click();
    window.cmdNext()->click();
    ASSERT_EQ(window.State().currentPage, 3);
    // Pages 1 and 2 are hidden again by now, but a hidden widget keeps its geometry, so one loop
    // can check all three.
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(window.picTab(page)->geometry(), pageRectangle) << page;
        EXPECT_FALSE(window.picTab(page)->Border()) << page;
    }
    EXPECT_TRUE(window.picTab(3)->isVisible());
    EXPECT_FALSE(window.picTab(2)->isVisible());
    EXPECT_FALSE(window.cmdNext()->isEnabled());
    EXPECT_TRUE(window.cmdBack()->isEnabled());
    EXPECT_EQ(window.lblStage()->text(), "Create Your AVI");

    // Back to page 2 shows Create and its label again.
    window.cmdCreate()->hide();
    window.lblInfo(11)->hide();
    window.cmdBack()->click();
    EXPECT_EQ(window.State().currentPage, 2);
    // Page 3 is hidden while page 2 is shown, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the control would show if its page did.
    EXPECT_TRUE(window.cmdCreate()->isVisibleTo(window.picTab(3)));
    EXPECT_TRUE(window.lblInfo(11)->isVisibleTo(window.picTab(3)));
}

TEST_F(PagesTest, TheSummaryHasItsEightLines) {
    const QString films = testenv::MakeFolder("films");
    const QString pictures = testenv::MakeFolder("pics");
    runfixtures::WritePictures(pictures, {"a.bmp"});  // page 2 passes only with a picture
    frmReelkin& window = Start(pictures);
    NextFromPage0(films + "/clip.avi", "50");
    window.cboHandler()->setCurrentIndex(1);
    window.cmdNext()->click();
    window.cmdNext()->click();
    ASSERT_EQ(window.State().currentPage, 3);
    // Lines are separated by "\r\n", and the folder stands on a line of its own after a tab, which
    // makes the eighth. The handler line is the list's text followed by the four-character code,
    // hence MJPG twice.
    EXPECT_EQ(window.lblSummary()->text(), "File: " + films + "/clip.avi\r\n"
                                           "Name: clip\r\n"
                                           "Frame Length: 50\r\n"
                                           "Bits/pixel: 24\r\n"
                                           "Handler: MJPG (Motion JPEG) MJPG\r\n"
                                           "Frame size: First picture's size, fit: none\r\n"
                                           "Image source: Directory \r\n"
                                           "\t" + pictures);

    // A page panel taking the focus rebuilds it.
    window.txtDirectory()->setText("elsewhere");
    // sendEvent delivers the event before it returns, so the new summary can be read at once.
    // "elsewhere" is no existing folder, and the summary shows it unchecked.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(window.picTab(3), &focus);
    EXPECT_TRUE(window.lblSummary()->text().endsWith("\r\n\telsewhere"));
}

}  // namespace
}  // namespace wizardtest
