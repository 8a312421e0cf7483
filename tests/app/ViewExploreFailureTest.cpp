// SPDX-License-Identifier: GPL-3.0-or-later
// View Avi and Explore on a desktop that does not take the file or folder: the window says so,
// naming it, instead of failing without a word.
#include "tests/app/WizardFixture.h"

#include <QFile>
#include <QTest>
#include <QUrl>

namespace wizardtest {
namespace {

using ViewExploreFailureTest = WizardTest;

TEST_F(ViewExploreFailureTest, ADesktopWithNoProgramForTheTargetIsReported) {
    const QString films = testenv::MakeFolder("films");
    const QString made = films + "/my clip.avi";
    QFile(made).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        QString file;
        bool desktopOpens;
        std::vector<QString> messages;  // after View, then Explore
    };
    const Case cases[] = {
        {"no program for either", made, false,
         {"The video \"" + made + "\" could not be opened: the desktop has no program set to "
                                  "open it.",
          "The folder \"" + films + "\" could not be opened: the desktop has no program set to "
                                    "open it."}},
        {"a file and folder that are gone", testenv::Sandbox() + "/gone/clip.avi", false,
         {"The video \"" + testenv::Sandbox() + "/gone/clip.avi\" could not be opened: it does "
                                                "not exist.",
          "The folder \"" + testenv::Sandbox() + "/gone\" could not be opened: it does not "
                                                 "exist."}},
        {"the desktop takes both", made, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmReelkin& window = Start();
        ui_.SetDesktopOpens(c.desktopOpens);
        window.txtAVIFile()->setText(c.file);
        window.cmdCreate()->hide();  // as after a run: View and Explore are in reach
        for (QPushButton* button : {window.cmdView(), window.cmdExplore()}) {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        }
        ASSERT_EQ(ui_.OpenedTargets().size(), 2u);
        EXPECT_EQ(MessageTexts(), c.messages);
        for (const auto& shown : ui_.Messages()) {
            EXPECT_EQ(shown.icon, platform::MessageIcon::Exclamation);
            EXPECT_EQ(shown.title, "Reelkin");
        }
    }
}

}  // namespace
}  // namespace wizardtest
