// SPDX-License-Identifier: GPL-3.0-or-later
// Where the keyboard is once a question is answered: after the save dialog (and its replace
// question) the window is active again, so its keys (Alt+N) work without a click; after the
// wizard's own overwrite question is declined, the focus is in the name box that is to change.
#include "tests/app/WizardFixture.h"
#include "tests/dialogs/ScriptedDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTest>

namespace wizardtest {
namespace {

using FocusAfterQuestionsTest = WizardTest;

TEST_F(FocusAfterQuestionsTest, AfterThePickerTheWindowIsActiveAgain) {
    const QString films = testenv::MakeFolder("films");
    QFile(films + "/clip.avi").open(QIODevice::WriteOnly);
    frmReelkin& window = Start();
    QApplication::setActiveWindow(&window);
    // What the window manager leaves active once the dialog has gone: not the window.
    QWidget elsewhere;
    elsewhere.show();
    ui_.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        files.selectFile(films + "/clip.avi");  // an existing file, its replace answered Yes
        QApplication::setActiveWindow(&elsewhere);
        return int(QDialog::Accepted);
    }));
    window.cmdPick()->setFocus();
    QTest::keyClick(window.cmdPick(), Qt::Key_Space);
    ASSERT_EQ(ui_.DialogCount(), 1);
    EXPECT_EQ(window.txtAVIFile()->text(), films + "/clip.avi");
    // The activation reaches the window through the window system's events.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    // The keys go to the window again, where the focus was, and Alt+N goes on. (A mnemonic
    // presses its button as an animated click, which ends in the event loop.)
    EXPECT_EQ(QApplication::focusWidget(), window.cmdPick());
    ui_.QueueAnswer(platform::MessageAnswer::Yes);  // Next asks again, as it should
    QTest::keyClick(window.cmdPick(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.State().currentPage == 1; }));
}

TEST_F(FocusAfterQuestionsTest, DecliningToOverwriteFocusesTheNameBox) {
    frmReelkin& window = Start();
    ASSERT_TRUE(QFile(window.txtAVIFile()->text()).open(QIODevice::WriteOnly));
    QApplication::setActiveWindow(&window);
    // The focus on "...", as after choosing the file with it; a message box's closing gives the
    // focus back to where it was taken from.
    QWidget* before = nullptr;
    ui_.OnMessageBox([&](const platform::ScriptedUserInterface::MessageCall&) {
        before = QApplication::focusWidget();
    });
    window.cmdPick()->setFocus();
    ui_.QueueAnswer(platform::MessageAnswer::No);
    QTest::keyClick(window.cmdPick(), Qt::Key_N, Qt::AltModifier);  // the focus stays on "..."
    ASSERT_TRUE(QTest::qWaitFor([&] { return MessageTexts().size() == 2; }));
    EXPECT_EQ(MessageTexts()[1], "Please change the filename.");
    EXPECT_EQ(before, window.txtAVIFile());  // already while "Please change the filename." shows
    EXPECT_EQ(QApplication::focusWidget(), window.txtAVIFile());
    EXPECT_EQ(window.State().currentPage, 0);
}

}  // namespace
}  // namespace wizardtest
