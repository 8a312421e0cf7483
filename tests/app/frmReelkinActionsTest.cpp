// SPDX-License-Identifier: GPL-3.0-or-later
// The About box, opening the AVI and its folder, and the output file picker.
#include "tests/app/WizardFixture.h"

#include <QFileDialog>
#include <QUrl>

namespace wizardtest {
namespace {

using ActionsTest = WizardTest;

// The count of uses lasts from one start to the next within the test, so the order of the loop
// matters: offline runs first and expects 1, online second and expects 2.
TEST_F(ActionsTest, AboutShowsTheCountAndOpensNothingAfterwards) {
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        frmReelkin& window = Start();
        ui_.SetOnline(online);
        window.Command1()->click();
        ASSERT_EQ(ui_.Messages().size(), 1u);
        const auto& about = ui_.Messages().front();
        EXPECT_EQ(about.title, "About Reelkin");
        EXPECT_EQ(about.icon, platform::MessageIcon::Information);
        EXPECT_TRUE(about.text.contains(
            "\r\n\r\nA simple to use picture (bitmap jpg or bmp) to AVI video tool! \r\n\r\n"));
        // The second start counts itself; one start is "1 time".
        const QString count = online ? "2 times." : "1 time.";
        EXPECT_TRUE(about.text.endsWith("\r\n\r\nYou have used this tool " + count))
            << about.text.toStdString();
        EXPECT_FALSE(about.text.contains("http")) << about.text.toStdString();
        // There is no home page to open, online or not.
        EXPECT_TRUE(ui_.OpenedTargets().empty());
    }
}

// The handlers are called directly, so the result does not depend on the state of the buttons.
// Each path must arrive whole as a local file URL: the quote, semicolon and spaces of the second
// case stay part of the name.
TEST_F(ActionsTest, ViewAndExploreOpenTheFileAndItsFolderAsData) {
    struct Case {
        QString file, folder;
    };
    // For "/clip.avi" the folder is the root itself, not the empty text left of the last slash.
    const Case cases[] = {{"/films/my clip.avi", "/films"},
                          {"/films/a\"b;rm -rf x.avi", "/films"},
                          {"/clip.avi", "/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        frmReelkin& window = Start();
        window.txtAVIFile()->setText(c.file);
        window.cmdView_Click();
        window.cmdExplore_Click();
        // Compares the whole list in order: the file from View, then the folder from Explore, with
        // nothing left over from an earlier pass.
        EXPECT_EQ(ui_.OpenedTargets(),
                  (std::vector<QUrl>{QUrl::fromLocalFile(c.file), QUrl::fromLocalFile(c.folder)}));
    }
}

// A bare name carries no folder part, so Explore has nothing to open and does not fall back to
// another folder.
TEST_F(ActionsTest, ExploreWithABareNameOpensNothing) {
    frmReelkin& window = Start();
    window.txtAVIFile()->setText("clip.avi");
    window.cmdExplore_Click();
    EXPECT_TRUE(ui_.OpenedTargets().empty());
}

}  // namespace
}  // namespace wizardtest
