// SPDX-License-Identifier: GPL-3.0-or-later
// The video and colour page's check as the wizard runs it: Next shows the page's message, puts
// the focus on its control and stays on the page, or goes on to the next page.
#include "tests/app/WizardFixture.h"

#include "avi/cAVICreator.h"

namespace wizardtest {
namespace {

// Each test here starts from a window that has already passed page 0. The reference StartOnPage1
// returns holds until the next Start(), which replaces the window.
class VideoPageInTheWizardTest : public WizardTest {
protected:
    frmReelkin& StartOnPage1() {
        frmReelkin& window = Start();
        NextFromPage0("clip", "50");
        EXPECT_EQ(window.State().currentPage, 1);
        // Cleared so that a test counts only the messages its own Next on page 1 brings up.
        ui_.ClearRecords();
        return window;
    }
};

TEST_F(VideoPageInTheWizardTest, TheCheckReportsAMissingChoice) {
    struct Case {
        int handler, depth;
        QString message;
        const char* focus;
    };
    // Index -1 is a combo box with nothing chosen. The second case leaves both lists empty-handed
    // and still expects the handler's message, so the handler is checked before the depth.
    const Case cases[] = {{-1, 1, "Must choose a video handler to write with.", "cboHandler"},
                          {-1, -1, "Must choose a video handler to write with.", "cboHandler"},
                          {2, -1, "Must choose a colour depth for the AVI.", "cboBitsPerPixel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        frmReelkin& window = StartOnPage1();
        window.cboBitsPerPixel()->setCurrentIndex(c.depth);
        // Set after the depth, so the case's handler is the one in place when Next is pressed.
        window.cboHandler()->setCurrentIndex(c.handler);
        window.cmdNext()->click();
        ASSERT_EQ(ui_.Messages().size(), 1u);
        EXPECT_EQ(ui_.Messages().front().text, c.message);
        EXPECT_EQ(window.focusWidget()->objectName(), c.focus);
        EXPECT_EQ(window.State().currentPage, 1);
        // A failed check writes nothing to the writer: in the third case a handler was chosen, yet
        // its code stays 0 too.
        EXPECT_EQ(window.aviWriter().bitsPerPixel(), 0);
        EXPECT_EQ(window.aviWriter().VideoHandlerFourCC(), 0);
    }
}

TEST_F(VideoPageInTheWizardTest, APassingCheckWritesTheDepthAndTheCompressor) {
    frmReelkin& window = StartOnPage1();
    // Entry 0 of the depth list stands for 8 bits, and entry 2 of the fixture's catalogue for
    // FMP4.
    window.cboBitsPerPixel()->setCurrentIndex(0);
    window.cboHandler()->setCurrentIndex(2);
    window.cmdNext()->click();
    EXPECT_TRUE(ui_.Messages().empty());
    EXPECT_EQ(window.State().currentPage, 2);
    EXPECT_EQ(window.aviWriter().bitsPerPixel(), 8);
    EXPECT_EQ(window.aviWriter().VideoHandlerFourCC(), Code("FMP4"));
}

TEST_F(VideoPageInTheWizardTest, AnEmptyCatalogueKeepsThePage) {
    // Emptied before the window is made, since the window is given this catalogue when it is
    // constructed.
    compressors_.entries.clear();
    frmReelkin& window = StartOnPage1();
    EXPECT_EQ(window.cboHandler()->count(), 0);
    window.cmdNext()->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Must choose a video handler to write with."});
    EXPECT_EQ(window.State().currentPage, 1);
}

}  // namespace
}  // namespace wizardtest
