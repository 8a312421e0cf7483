// SPDX-License-Identifier: GPL-3.0-or-later
// Create and a file that stands under the output name: replaced only with the user's word for
// that file, given on page 0 or asked for at Create, never silently by a second Create.
#include "app/frmReelkin.h"
#include "avi/cAVICreator.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace runwindow;
using platform::MessageAnswer;
using runfixtures::FrameCount;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;

namespace {

const QString kQuestionTitle = QStringLiteral("File Already Exist");

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's questions about replacing the output file since its records were cleared.
int ReplaceQuestions(RunWindow& run) {
    int count = 0;
    for (const auto& message : run.ui().Messages()) count += message.title == kQuestionTitle;
    return count;
}

// Back to the folder page and on to the last page again, as a person does for a second run.
void BackToPage2AndOn(RunWindow& run) {
    run.window().ChangePage(-1);
    run.window().ChangePage(+1);
    ASSERT_FALSE(run.window().cmdCreate()->isHidden());
}

enum class FirstRun { Complete, Cancelled };

struct SecondCreateCase {
    const char* title;
    FirstRun first;
    MessageAnswer answer;  // to the question before the second run
};
void PrintTo(const SecondCreateCase& c, std::ostream* out) { *out << c.title; }

class SecondCreateTest : public ::testing::TestWithParam<SecondCreateCase> {};

TEST_P(SecondCreateTest, AsksBeforeItReplacesTheFirstVideo) {
    const SecondCreateCase& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(6, QStringLiteral("bmp")));
    RunWindow run(folder);
    run.ui().OnYield([&](int) {
        if (c.first == FirstRun::Cancelled &&
            run.ProgressText() == QStringLiteral("2 of 6 images"))
            run.PressCreate();
    });
    run.PressCreate();
    ASSERT_EQ(ReplaceQuestions(run), 0);  // no file stood there at the first Create
    const QByteArray firstVideo = Contents(run.output());
    ASSERT_FALSE(firstVideo.isEmpty());
    run.ui().OnYield(nullptr);
    BackToPage2AndOn(run);
    run.ui().ClearRecords();

    run.ui().QueueAnswer(c.answer);
    run.PressCreate();

    ASSERT_FALSE(run.ui().Messages().empty());
    const auto& question = run.ui().Messages().front();
    EXPECT_EQ(question.title, kQuestionTitle);
    EXPECT_TRUE(question.text.contains(QStringLiteral("clip.avi"))) << question.text.toStdString();
    EXPECT_EQ(question.buttons, platform::MessageButtons::YesNo);
    if (c.answer == MessageAnswer::No) {
        // No run: the first video stays as it was, and Create is there for another try.
        EXPECT_EQ(run.ui().Messages().size(), 1u);
        EXPECT_EQ(run.ui().YieldCount(), 0);
        EXPECT_EQ(Contents(run.output()), firstVideo);
        EXPECT_FALSE(run.window().cmdCreate()->isHidden());
    } else {
        EXPECT_EQ(run.LastMessage(), kSuccess);
        EXPECT_EQ(FrameCount(run.output()), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SecondCreateTest,
    ::testing::Values(SecondCreateCase{"after_a_run_no", FirstRun::Complete, MessageAnswer::No},
                      SecondCreateCase{"after_a_run_yes", FirstRun::Complete, MessageAnswer::Yes},
                      SecondCreateCase{"after_a_cancel_no", FirstRun::Cancelled,
                                       MessageAnswer::No},
                      SecondCreateCase{"after_a_cancel_yes", FirstRun::Cancelled,
                                       MessageAnswer::Yes}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(RunReplace, TheAgreementOnPage0HoldsForTheFileThatStoodThereUntilARunWritesIt) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    QDir().mkpath(QFileInfo(RunOutput()).absolutePath());
    runfixtures::WriteFile(RunOutput(), "the user's earlier file");
    RunWindow run(folder);  // page 0 asked, and the answer was Yes
    // A picture that cannot be loaded fails the first run: nothing of ours is written.
    runfixtures::WriteFile(folder + QStringLiteral("/img4.bmp"), "BM no bitmap");
    run.ui().QueueAnswer(MessageAnswer::Stop);  // to the question about that picture

    run.PressCreate();
    ASSERT_TRUE(run.LastMessage().startsWith(kErrorPrefix)) << run.LastMessage().toStdString();
    EXPECT_EQ(ReplaceQuestions(run), 0);
    QFile::remove(folder + QStringLiteral("/img4.bmp"));
    run.ui().ClearRecords();

    run.PressCreate();  // still the file the user agreed to replace
    EXPECT_EQ(ReplaceQuestions(run), 0);
    EXPECT_EQ(run.LastMessage(), kSuccess);
    EXPECT_EQ(FrameCount(run.output()), 3);
}

TEST(RunReplace, AFileThatAppearedAfterPage0IsAskedAboutAtCreate) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    RunWindow run(folder);  // no file stood there when page 0 was checked
    runfixtures::WriteFile(run.output(), "another program's file");
    run.ui().QueueAnswer(MessageAnswer::No);

    run.PressCreate();

    EXPECT_EQ(ReplaceQuestions(run), 1);
    EXPECT_EQ(run.ui().Messages().size(), 1u);
    EXPECT_EQ(Contents(run.output()), QByteArray("another program's file"));
}

}  // namespace
