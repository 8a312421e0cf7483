// SPDX-License-Identifier: GPL-3.0-or-later
// A run at the keyboard and its closing: the focus on Cancel once frames are written, Space,
// Enter and Esc as Cancel, and the question before a close throws the frames away. Keys are
// real key events sent to the control that has the focus, as typing sends them.
#include "app/frmReelkin.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace runwindow;
using platform::MessageAnswer;
using platform::MessageButtons;
using runfixtures::FolderContents;
using runfixtures::FrameCount;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

// A window on page 3 over `bmps` .bmp pictures (and `jpgs` .jpg ones), active as on a desktop so
// that keys and access keys reach it.
struct KeyboardRun {
    explicit KeyboardRun(int bmps, int jpgs = 0)
        : folder(testenv::MakeFolder(QStringLiteral("pictures"))), run(Folder(folder, bmps, jpgs)) {
        QApplication::setActiveWindow(&run.window());
    }
    static const QString& Folder(const QString& folder, int bmps, int jpgs) {
        WritePictures(folder, NumberedNames(bmps, QStringLiteral("bmp")));
        WritePictures(folder, NumberedNames(jpgs, QStringLiteral("jpg"), QStringLiteral("j")));
        return folder;
    }
    // Alt+C, the access key of Create. The button answers it as a click shown on screen: pressed
    // now, released (and clicked) by the event loop a moment later; the run then works inside
    // that click, so this returns once the run has ended (it is over when a message shows).
    void PressAltC() {
        const size_t before = run.ui().Messages().size();
        QTest::keyClick(Focused(), Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return run.ui().Messages().size() > before; }, 60000))
            << "Alt+C started no run";
    }
    QWidget* Focused() const { return QApplication::focusWidget(); }
    void Type(Qt::Key key) { QTest::keyClick(Focused(), key); }
    bool Writing() { return run.window().cmdCreate()->text() == QLatin1String("Cancel"); }

    QString folder;
    RunWindow run;
};

struct KeyCase {
    const char* title;
    Qt::Key key;
    bool focusOnExit;  // the key is typed after Tab moved the focus on to Exit
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.title; }

class RunKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RunKeyTest, CancelsAfterTheFrameInHandAndTheWindowStays) {
    const KeyCase& c = GetParam();
    KeyboardRun keyboard(20);
    QString focusedOnceWriting;
    keyboard.run.ui().OnYield([&](int) {
        if (!keyboard.Writing() || !focusedOnceWriting.isEmpty()) return;
        focusedOnceWriting = keyboard.Focused() ? keyboard.Focused()->objectName() : "nothing";
        // Frame 2 is in hand: it is still written, then the run ends.
        if (c.focusOnExit) keyboard.run.window().cmdCancel()->setFocus(Qt::TabFocusReason);
        keyboard.Type(c.key);
    });

    keyboard.PressAltC();

    EXPECT_EQ(focusedOnceWriting, QStringLiteral("cmdCreate"));
    EXPECT_EQ(keyboard.run.LastMessage(), kPartial);
    ASSERT_EQ(keyboard.run.ui().Messages().size(), 1u);
    EXPECT_EQ(FrameCount(keyboard.run.output()), 2);
    EXPECT_TRUE(keyboard.run.window().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RunKeyTest,
    ::testing::Values(KeyCase{"space", Qt::Key_Space, false},
                      KeyCase{"enter", Qt::Key_Enter, false},
                      KeyCase{"return", Qt::Key_Return, false},
                      KeyCase{"escape", Qt::Key_Escape, false},
                      KeyCase{"escape_with_the_focus_on_exit", Qt::Key_Escape, true}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(RunKeyboard, WhilePreparingTheFocusIsOnNoButtonThatSpaceWouldPress) {
    KeyboardRun keyboard(2, 3);
    QStringList focused;
    keyboard.run.ui().OnYield([&](int) {
        if (keyboard.Writing()) return;
        QWidget* widget = keyboard.Focused();
        focused << (widget ? widget->objectName() : QStringLiteral("nothing"));
        if (widget) keyboard.Type(Qt::Key_Space);
    });

    keyboard.PressAltC();

    ASSERT_FALSE(focused.isEmpty());
    for (const QString& name : focused) EXPECT_EQ(name, QStringLiteral("picPercent"));
    // The About box did not open, nor anything else.
    ASSERT_EQ(keyboard.run.ui().Messages().size(), 1u);
    EXPECT_EQ(keyboard.run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(keyboard.run.output()), 5);
}

TEST(RunKeyboard, AnEscWhileNoFrameIsWrittenStillPressesExit) {
    KeyboardRun keyboard(3);
    keyboard.PressAltC();
    ASSERT_EQ(keyboard.run.LastMessage(), kSuccess);

    QTest::keyClick(keyboard.Focused(), Qt::Key_Escape);

    EXPECT_FALSE(keyboard.run.window().isVisible());
}

enum class Ending { Complete, Cancelled, Failed };

struct EndingCase {
    const char* title;
    Ending ending;
};
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.title; }

class RunEndingKeysTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RunEndingKeysTest, AltCStartsTheNextRunAndTheFocusIsOnTheNextButton) {
    const EndingCase& c = GetParam();
    KeyboardRun keyboard(5);
    const QString broken = keyboard.folder + QStringLiteral("/img6.bmp");
    if (c.ending == Ending::Failed) {
        runfixtures::WriteFile(broken, "BM no bitmap");
        keyboard.run.ui().QueueAnswer(MessageAnswer::Stop);  // to the question about it
    }
    keyboard.run.ui().OnYield([&](int) {
        if (c.ending == Ending::Cancelled && keyboard.Writing()) keyboard.Type(Qt::Key_Space);
    });
    keyboard.PressAltC();
    keyboard.run.ui().OnYield(nullptr);
    frmReelkin& window = keyboard.run.window();
    EXPECT_EQ(window.cmdCreate()->text(), QStringLiteral("&Create"));
    // View Avi once Create made way for it; Create itself after a failed run.
    EXPECT_EQ(keyboard.Focused(), c.ending == Ending::Failed
                                      ? static_cast<QWidget*>(window.cmdCreate())
                                      : static_cast<QWidget*>(window.cmdView()));

    if (c.ending == Ending::Failed) QFile::remove(broken);
    window.cmdBack()->click();
    window.cmdNext()->click();
    keyboard.run.ui().ClearRecords();
    keyboard.run.ui().QueueAnswer(MessageAnswer::Yes);  // to replace the first run's video
    keyboard.PressAltC();

    EXPECT_EQ(keyboard.run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(keyboard.run.output()), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunEndingKeysTest,
    ::testing::Values(EndingCase{"after_a_complete_run", Ending::Complete},
                      EndingCase{"after_a_cancelled_run", Ending::Cancelled},
                      EndingCase{"after_a_failed_run", Ending::Failed}),
    [](const auto& info) { return std::string(info.param.title); });

struct CloseCase {
    const char* title;
    bool byExit;  // else the close box
    MessageAnswer answer;
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.title; }

class RunCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(RunCloseTest, ClosingWhileWritingAsksFirst) {
    const CloseCase& c = GetParam();
    const QByteArray earlier = "the user's earlier file";
    QDir().mkpath(QFileInfo(RunOutput()).absolutePath());
    runfixtures::WriteFile(RunOutput(), earlier);
    KeyboardRun keyboard(12);  // the overwrite question on page 0 was answered Yes
    bool closed = false;
    keyboard.run.ui().OnYield([&](int) {
        if (closed || keyboard.run.ProgressText() != QStringLiteral("3 of 12 images")) return;
        closed = true;
        keyboard.run.ui().QueueAnswer(c.answer);
        if (c.byExit) keyboard.run.window().cmdCancel()->click();
        else keyboard.run.window().close();
    });

    keyboard.PressAltC();

    ASSERT_FALSE(keyboard.run.ui().Messages().empty());
    const auto& question = keyboard.run.ui().Messages().front();
    EXPECT_TRUE(question.text.contains(QStringLiteral("3 of 12 images")))
        << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(QStringLiteral("stop and discard")))
        << question.text.toStdString();
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    const QString outputFolder = QFileInfo(keyboard.run.output()).absolutePath();
    if (c.answer == MessageAnswer::Yes) {
        EXPECT_EQ(keyboard.run.ui().Messages().size(), 1u);
        EXPECT_FALSE(keyboard.run.window().isVisible());
        EXPECT_EQ(FolderContents(outputFolder),
                  (QMap<QString, QByteArray>{{"clip.avi", earlier}}));
    } else {
        // The run went on to its end and the window stays.
        EXPECT_EQ(keyboard.run.LastMessage(), kSuccess);
        EXPECT_TRUE(keyboard.run.window().isVisible());
        EXPECT_EQ(FrameCount(keyboard.run.output()), 12);
    }
    EXPECT_EQ(runfixtures::LeftByRuns(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Closes, RunCloseTest,
    ::testing::Values(CloseCase{"close_box_yes", false, MessageAnswer::Yes},
                      CloseCase{"close_box_no", false, MessageAnswer::No},
                      CloseCase{"exit_yes", true, MessageAnswer::Yes},
                      CloseCase{"exit_no", true, MessageAnswer::No}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
