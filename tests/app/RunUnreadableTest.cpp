// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures that cannot be loaded, in the middle of a folder: the window asks about each (naming
// it and the reason) whether to leave it out, to leave out every such picture, or to stop; the
// AVI then holds the other pictures in order, as ffmpeg decodes it.
#include "app/frmReelkin.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace runwindow;
using platform::MessageAnswer;
using platform::MessageButtons;
using runfixtures::DecodedPictureNumbers;
using runfixtures::FolderContents;

namespace {

// Runs the real window over a folder that mixes readable and unreadable pictures, and checks what
// is asked, what is written and what is left behind. A case queues its answers, lets Create run to
// its end and then reads the recorded messages: the questions in order, followed by one closing
// message. From there the checks split: a written run must decode to the readable pictures in
// order, a stopped one must leave the earlier file untouched. A separate test takes a folder with
// no readable picture at all.
struct AnswerCase {
    const char* title;
    std::vector<MessageAnswer> answers;  // queued for the questions, in order
    int questions;                       // how many are asked
    bool written;                        // else the run stops as it failed
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.title; }

class RunUnreadableTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RunUnreadableTest, AsksOnceForEachPictureUntilTheAnswerIsSkipAll) {
    const AnswerCase& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const runfixtures::UnreadableFolder pictures =
        runfixtures::WriteFolderWithUnreadablePictures(folder);
    const auto before = FolderContents(folder);
    QDir().mkpath(QFileInfo(RunOutput()).absolutePath());
    runfixtures::WriteFile(RunOutput(), "the user's earlier file");
    // The earlier file must be in place before this line, because the constructor walks the pages
    // and meets the overwrite question there. The case's answers are queued after it, or that
    // question would take the first of them. The constructor also clears the records, so the
    // overwrite question is not counted below.
    RunWindow run(folder);  // the overwrite question on page 0 was answered Yes
    for (const MessageAnswer answer : c.answers) run.ui().QueueAnswer(answer);
    QStringList progress;
    run.ui().OnYield([&](int) { progress << run.ProgressText(); });

    run.PressCreate();

    const auto& messages = run.ui().Messages();
    // The extra message is the result of the run. For skip_all_at_the_second this gives 2 + 1 = 3,
    // as the third picture is left out without a question.
    ASSERT_EQ(int(messages.size()), c.questions + 1);
    for (int k = 0; k < c.questions; ++k) {
        SCOPED_TRACE(k);
        const auto& question = messages[size_t(k)];
        EXPECT_EQ(question.buttons, MessageButtons::SkipSkipAllStop);
        EXPECT_TRUE(question.text.contains(pictures.unreadable[k])) << question.text.toStdString();
        EXPECT_TRUE(question.text.contains(QStringLiteral("cannot be loaded (")))
            << question.text.toStdString();
    }
    EXPECT_EQ(FolderContents(folder), before);
    EXPECT_EQ(runfixtures::LeftByRuns(), QStringList());
    EXPECT_EQ(run.window().cmdCreate()->text(), QStringLiteral("&Create"));
    if (c.written) {
        // The 3 includes pictures left out under Skip All without a question, so it is the same
        // whether one, two or three questions were asked.
        EXPECT_EQ(run.LastMessage(), kSuccess + QStringLiteral("\r\n3 pictures that could not be "
                                                               "loaded were left out."));
        EXPECT_EQ(DecodedPictureNumbers(run.output()), pictures.readable);
        // The count shrinks as pictures are left out: the last frame is "5 of 5".
        EXPECT_EQ(run.ProgressText(), QStringLiteral("5 of 5 images"));
        // There are 5 readable and 3 unreadable pictures, 8 in all. A total of 7 at the first
        // frame means that one was left out before writing began; the other two drop out later,
        // which brings the total down to 5.
        EXPECT_TRUE(progress.contains(QStringLiteral("1 of 7 images"))) << progress.join(", ").toStdString();
        EXPECT_EQ(run.window().lblPercent()->width(), run.window().picPercent()->InnerWidth());
    } else {
        EXPECT_TRUE(run.LastMessage().startsWith(kErrorPrefix)) << run.LastMessage().toStdString();
        // Stop is the last answer given, so its picture stands at questions - 1: index 1 for
        // stop_while_writing, where the first picture was skipped.
        EXPECT_TRUE(run.LastMessage().contains(pictures.unreadable[c.questions - 1]));
        EXPECT_EQ(FolderContents(QFileInfo(run.output()).absolutePath()),
                  (QMap<QString, QByteArray>{{"clip.avi", "the user's earlier file"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RunUnreadableTest,
    ::testing::Values(
        AnswerCase{"skip_each", {MessageAnswer::Skip, MessageAnswer::Skip, MessageAnswer::Skip},
                   3, true},
        AnswerCase{"skip_all_at_the_first", {MessageAnswer::SkipAll}, 1, true},
        AnswerCase{"skip_all_at_the_second", {MessageAnswer::Skip, MessageAnswer::SkipAll}, 2,
                   true},
        AnswerCase{"stop_at_the_first", {MessageAnswer::Stop}, 1, false},
        AnswerCase{"stop_while_writing", {MessageAnswer::Skip, MessageAnswer::Stop}, 2, false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(RunUnreadable, AFolderOfOnlyUnreadablePicturesWritesNoFileAndSaysWhy) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    runfixtures::WriteFile(folder + QStringLiteral("/a.bmp"), "BM no bitmap");
    runfixtures::WriteFile(folder + QStringLiteral("/b.bmp"), QByteArray());
    RunWindow run(folder);
    // One answer has to serve for both files. A question about the second would make three
    // messages instead of the two expected below, one question and the result.
    run.ui().QueueAnswer(MessageAnswer::SkipAll);

    run.PressCreate();

    ASSERT_EQ(run.ui().Messages().size(), 2u);
    EXPECT_TRUE(run.LastMessage().contains(QStringLiteral("holds no pictures")));
    EXPECT_TRUE(run.LastMessage().endsWith(
        QStringLiteral("2 pictures that could not be loaded were left out.")))
        << run.LastMessage().toStdString();
    EXPECT_FALSE(QFile::exists(run.output()));
}

}  // namespace
