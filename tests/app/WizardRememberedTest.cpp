// SPDX-License-Identifier: GPL-3.0-or-later
// What the wizard remembers from one start to the next: the choices made in the window, closed
// and started again, come back as they were left.
#include "tests/app/WizardFixture.h"

#include <QFile>

namespace wizardtest {
namespace {

using RememberedTest = WizardTest;

TEST_F(RememberedTest, TheCompressorChosenComesBackAtTheNextStart) {
    struct Case {
        const char* what;
        int depth;    // list position: 0 is 8 bits, 1 is 24 bits
        int handler;  // list position of the compressor chosen after the depth
    };
    const Case cases[] = {{"MPEG-4 at 24 bits (not the suggestion)", 1, 2},
                          {"Motion JPEG at 8 bits (not the suggestion)", 0, 1},
                          {"uncompressed at 24 bits", 1, 0},
                          {"the suggestion itself", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmReelkin& first = Start();
        first.cboBitsPerPixel()->setCurrentIndex(c.depth);
        first.cboHandler()->setCurrentIndex(c.handler);
        first.cmdCancel()->click();
        ASSERT_EQ(Setting("Handler"), QString::number(c.handler));

        frmReelkin& next = Start();
        EXPECT_EQ(next.cboBitsPerPixel()->currentIndex(), c.depth);
        EXPECT_EQ(next.cboHandler()->currentIndex(), c.handler);
        // And once more, with nothing touched in between.
        next.cmdCancel()->click();
        EXPECT_EQ(Start().cboHandler()->currentIndex(), c.handler);
    }
}

TEST_F(RememberedTest, AStoredCompressorThatDoesNotTakeTheDepthGivesWayToTheSuggestion) {
    compressors_.without8Bits = {Code("FMP4")};
    StoreSetting("Handler", "2");       // FMP4
    StoreSetting("BitsPerPixel", "0");  // 8 bits
    frmReelkin& window = Start();
    EXPECT_EQ(window.cboHandler()->currentText(), "DIB  (Uncompressed frames)");

    // At 24 bits it takes the input, and wins.
    StoreSetting("Handler", "2");
    StoreSetting("BitsPerPixel", "1");
    EXPECT_EQ(Start().cboHandler()->currentText(), "FMP4 (MPEG-4 part 2)");
}

TEST_F(RememberedTest, ChangingTheDepthStillSelectsItsSuggestion) {
    StoreSetting("Handler", "2");
    StoreSetting("BitsPerPixel", "1");
    frmReelkin& window = Start();
    ASSERT_EQ(window.cboHandler()->currentIndex(), 2);
    window.cboBitsPerPixel()->setCurrentIndex(0);
    EXPECT_EQ(window.cboHandler()->currentText(), "DIB  (Uncompressed frames)");
    window.cboBitsPerPixel()->setCurrentIndex(1);
    EXPECT_EQ(window.cboHandler()->currentText(), "MJPG (Motion JPEG)");
}

TEST_F(RememberedTest, TheFileNameComesBackWhileItsFolderExists) {
    const QString films = testenv::MakeFolder("films");
    const QString defaultFile = VaneAvi() + "/MyAvi.avi";
    struct Case {
        const char* what;
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {"a file never made, in a folder that exists", films + "/never made.avi",
         films + "/never made.avi"},
        {"a file that exists", films + "/made.avi", films + "/made.avi"},
        {"a bare name (it goes into VaneAvi)", "holiday", "holiday"},
        {"a folder that is gone", testenv::Sandbox() + "/gone/clip.avi", defaultFile},
        {"an empty box", "", defaultFile},
        {"a box of blanks", "   ", defaultFile}};
    QFile(films + "/made.avi").open(QIODevice::WriteOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmReelkin& first = Start();
        first.txtAVIFile()->setText(c.typed);
        first.cmdCancel()->click();
        frmReelkin& next = Start();
        EXPECT_EQ(next.txtAVIFile()->text(), c.expected);

        // Next takes the name as it came back, without "Must choose a file name to write to.".
        next.txtFrameDuration()->setText("50");
        next.cmdNext()->click();
        EXPECT_EQ(next.State().currentPage, 1) << c.what;
    }
}

}  // namespace
}  // namespace wizardtest
