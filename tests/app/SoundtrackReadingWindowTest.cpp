// SPDX-License-Identifier: GPL-3.0-or-later
// The soundtrack read through before the first frame, in the window and in the run itself: its
// progress shown, and Cancel, closing the window and Stop answered while it is read, with no file
// written and the user's earlier file kept.
#include "run/CreationRun.h"
#include "platform/vfw/CompressorTable.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using runfixtures::FolderContents;
using runfixtures::NumberedNames;
using runfixtures::WritePictures;
using runwindow::RunOutput;
using runwindow::RunWindow;

namespace {

// Checks the stage in which the soundtrack is read, at two levels. The window tests hang a watch
// on the window's event queue, which samples the progress text during Create and clicks or closes
// at the first sight of this pattern. The run tests drive CreationRun directly with a view that
// records its callbacks, and cancel or stop from inside its wait. Both then compare the output
// folder with what it held before, so a partial file would show.
const QRegularExpression kReadingText(QStringLiteral("^reading the soundtrack (\\d+)%\\.\\.\\.$"));

// Watches the window's progress text each time the window's events run during a run: records
// the soundtrack's percents shown, and acts once, the first time the soundtrack is being read.
class ReadingWatch {
public:
    // Queues the first look at once, since PressCreate does not return until the run is over. Both
    // the window and this object must be alive whenever the window's events are delivered: the
    // window is held by reference and the queued call holds this object.
    ReadingWatch(frmReelkin& window, std::function<void()> action)
        : window_(window), action_(std::move(action)) {
        Post();
    }

    const std::vector<int>& Percents() const { return percents_; }
    bool Acted() const { return acted_; }
    QColor BarColourWhileReading() const { return colour_; }

private:
    void Post() {
        // The queued connection leaves the look for a later pass of the event loop; a direct call
        // would recurse through Look without end. With the window as context, a pending call is
        // dropped if the window is destroyed.
        QMetaObject::invokeMethod(&window_, [this] { Look(); }, Qt::QueuedConnection);
    }
    void Look() {
        const QRegularExpressionMatch reading = kReadingText.match(window_.lbltodo()->text());
        if (reading.hasMatch()) {
            // Recorded at each look, so the same percent can appear several times in a row.
            percents_.push_back(reading.captured(1).toInt());
            colour_ = window_.lblPercent()->palette().color(QPalette::Window);
            if (!acted_ && action_) {
                // Set before the action is called, so that a look delivered while the action is
                // still at work does not act a second time. With an empty action it stays false.
                acted_ = true;
                action_();
            }
        }
        // Keeps looking until a run has been seen and has ended. Before the run both flags are
        // false and the look is posted again; during it runActive is true; afterwards runActive is
        // false but started_ is true, and the chain stops. Without started_, a look delivered
        // before the run became active would be the last.
        if (window_.State().runActive || !started_) {
            started_ = started_ || window_.State().runActive;
            Post();
        }
    }

    frmReelkin& window_;
    std::function<void()> action_;
    std::vector<int> percents_;
    QColor colour_;
    bool acted_ = false;
    bool started_ = false;
};

QString LongSound() {
    const QString sound = soundfixtures::LongSound();
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_FALSE(sound.isEmpty());
    return sound;
}

// Sets up the pictures and an existing output file, and returns the folder of that file. For the
// window tests it must come before RunWindow, whose constructor passes page 0 and gets the
// replacement agreed there.
QString EarlierFileBeside(const QString& folder) {
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    QDir().mkpath(QFileInfo(RunOutput()).absolutePath());
    runfixtures::WriteFile(RunOutput(), "the user's earlier file");
    return QFileInfo(RunOutput()).absolutePath();
}

// Names and bytes are compared as a whole map, so a changed file, a missing one or an extra one
// beside it fails the check.
const QMap<QString, QByteArray> kOnlyTheEarlierFile{{"clip.avi", "the user's earlier file"}};

TEST(SoundtrackReadingWindow, ShowsItsProgressOnTheBarThenWritesTheFrames) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    RunWindow run(folder, LongSound());
    run.window().txtFrameDuration()->setText(QStringLiteral("250"));
    bool cancelOffered = false;
    ReadingWatch watch(run.window(), [&] {
        cancelOffered = run.window().cmdCreate()->isEnabled() &&
                        run.window().cmdCreate()->text() == QStringLiteral("Cancel");
    });

    run.PressCreate();

    EXPECT_EQ(run.LastMessage(), runwindow::kSuccess);
    ASSERT_FALSE(watch.Percents().empty());
    // Repeated percents are fine here, only a step back fails. As the list is in order, checking
    // its last value against 100 covers them all.
    EXPECT_TRUE(std::is_sorted(watch.Percents().begin(), watch.Percents().end()));
    EXPECT_LE(watch.Percents().back(), 100);
    EXPECT_EQ(watch.BarColourWhileReading(), QColor(192, 192, 0));  // the preparing colour
    EXPECT_TRUE(cancelOffered);
    EXPECT_EQ(runfixtures::FrameCount(run.output()), 3);
}

TEST(SoundtrackReadingWindow, CancelWhileItIsReadEndsTheRunWithoutAFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const QString outputFolder = EarlierFileBeside(folder);
    const auto before = FolderContents(folder);
    RunWindow run(folder, LongSound());
    // Taken before the run, as the same button reads "Cancel" while the sound is read.
    const QString idleCaption = run.window().cmdCreate()->text();
    ReadingWatch watch(run.window(), [&] { run.window().cmdCreate()->click(); });

    run.PressCreate();

    EXPECT_TRUE(watch.Acted());
    // Answered before the sound was read through, without a word.
    EXPECT_LT(watch.Percents().back(), 100);
    // Cancelling at this stage differs from cancelling once frames exist, which ends with the
    // message about a partial AVI.
    EXPECT_TRUE(run.ui().Messages().empty()) << run.LastMessage().toStdString();
    EXPECT_EQ(run.window().cmdCreate()->text(), idleCaption);
    EXPECT_TRUE(run.window().cmdCreate()->isEnabled());
    EXPECT_FALSE(run.window().State().runActive);
    EXPECT_EQ(FolderContents(outputFolder), kOnlyTheEarlierFile);
    EXPECT_EQ(FolderContents(folder), before);
}

TEST(SoundtrackReadingWindow, ClosingTheWindowWhileItIsReadAsksNothingAndWritesNoFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const QString outputFolder = EarlierFileBeside(folder);
    RunWindow run(folder, LongSound());
    // Shown first, so that the window being hidden at the end is the effect of the close.
    run.window().show();
    ReadingWatch watch(run.window(), [&] { run.window().close(); });

    run.PressCreate();

    EXPECT_TRUE(watch.Acted());
    EXPECT_LT(watch.Percents().back(), 100);
    // Nothing is written yet, so there is nothing to ask about.
    EXPECT_TRUE(run.ui().Messages().empty()) << run.LastMessage().toStdString();
    EXPECT_FALSE(run.window().isVisible());
    EXPECT_EQ(FolderContents(outputFolder), kOnlyTheEarlierFile);
}

// The run's own events while the sound is read, and Stop answered from the view's wait.
class RecordingView final : public RunView {
public:
    // Called on each wait of the run, from inside Run, which lets a test cancel or stop it without
    // a second thread. Left empty, the waits do nothing.
    std::function<void()> whileWaiting;
    QStringList events;
    // Kept apart from events, because the number of reports depends on the sound while the order
    // of the stages can be compared exactly.
    std::vector<int> percents;
    QString finishedDetail;

    void RunStarted() override { events << "started"; }
    void PreparingStarted(int32_t) override { events << "preparing"; }
    void PicturePrepared(int32_t) override {}
    void SoundtrackReadingStarted() override { events << "sound"; }
    void SoundtrackRead(int32_t percent) override { percents.push_back(percent); }
    void WritingStarted(int32_t) override { events << "writing"; }
    void ShowFrame(const std::shared_ptr<cBmp>&) override {}
    void FrameWritten(int32_t) override {}
    void CancelTaken() override { events << "cancel taken"; }
    void Finished(RunOutcome, const QString& detail) override {
        events << "finished";
        finishedDetail = detail;
    }
    void Yield() override {}
    void WhileWaiting() override {
        if (whileWaiting) whileWaiting();
    }
};

RunSettings SettingsWithSound() {
    QDir().mkpath(QFileInfo(RunOutput()).absolutePath());
    RunSettings settings;
    settings.outputFile = RunOutput();
    // The end cases put an earlier file at this path. With replacement agreed to, that file
    // survives because the run ended early and not because it was refused.
    settings.replaceExisting = true;
    settings.frameDuration = 250;
    settings.compressorFourCC = platform::vfw::LocateCompressor(settings.bitsPerPixel);
    settings.soundtrack = LongSound();
    return settings;
}

TEST(SoundtrackReadingRun, ReportsTheReadingBetweenPreparingAndWriting) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    RecordingView view;
    CreationRun run(view);

    EXPECT_EQ(run.Run(SettingsWithSound(), folder), RunOutcome::Created)
        << view.finishedDetail.toStdString();

    EXPECT_EQ(view.events, (QStringList{"started", "preparing", "sound", "writing", "finished"}));
    // Guards front and back against an empty list, and two reports at least are needed for both 0
    // and 100 to be seen. The view receives the reports themselves, so the exact ends can be
    // tested here; the watch on the window only samples the text and may miss them.
    ASSERT_GE(view.percents.size(), 2u);
    EXPECT_EQ(view.percents.front(), 0);
    EXPECT_EQ(view.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(view.percents.begin(), view.percents.end()));
}

TEST(SoundtrackReadingRun, NoSoundtrackNoReading) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WritePictures(folder, NumberedNames(3, QStringLiteral("bmp")));
    RecordingView view;
    CreationRun run(view);
    RunSettings settings = SettingsWithSound();
    // The remaining settings stay as in the test above, so the missing "sound" stage comes from
    // the empty soundtrack alone.
    settings.soundtrack.clear();

    EXPECT_EQ(run.Run(settings, folder), RunOutcome::Created) << view.finishedDetail.toStdString();

    EXPECT_EQ(view.events, (QStringList{"started", "preparing", "writing", "finished"}));
}

struct EndCase {
    const char* title;
    bool cancel;  // Cancel rather than Stop
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.title; }

class SoundtrackReadingEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SoundtrackReadingEnd, IsAnsweredBeforeTheSoundIsReadThroughAndLeavesNoFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const QString outputFolder = EarlierFileBeside(folder);
    RecordingView view;
    CreationRun run(view);
    // Stays Idle if the run never waits, which then fails the check for ReadingSound below.
    CreationRun::State during = CreationRun::State::Idle;
    view.whileWaiting = [&] {
        // Read before the run is told to end, since that may change the state. Each wait
        // overwrites it, so the last one is what gets compared.
        during = run.state();
        if (GetParam().cancel) {
            run.Cancel();
        } else {
            run.Stop();
        }
    };

    EXPECT_EQ(run.Run(SettingsWithSound(), folder), RunOutcome::Stopped);

    EXPECT_EQ(during, CreationRun::State::ReadingSound);
    EXPECT_FALSE(view.events.contains("writing"));
    ASSERT_FALSE(view.percents.empty());
    EXPECT_LT(view.percents.back(), 100);
    // Both ways end as Stopped. What tells them apart is this callback, which must come for Cancel
    // and must not come for Stop.
    EXPECT_EQ(view.events.contains("cancel taken"), GetParam().cancel);
    EXPECT_EQ(run.FramesWritten(), 0);
    EXPECT_EQ(FolderContents(outputFolder), kOnlyTheEarlierFile);
    EXPECT_EQ(runfixtures::LeftByRuns(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Ends, SoundtrackReadingEnd,
                         ::testing::Values(EndCase{"cancel", true}, EndCase{"stop", false}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
