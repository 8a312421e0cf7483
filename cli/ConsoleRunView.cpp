// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleRunView.h"

#include "cli/PrintLine.h"
#include "run/RunMessages.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// Turns the run's progress calls into one redrawn bar on a terminal, or into single lines
// elsewhere. Each phase passes through BeginPhase, then SetScale for the total and SetValue for
// the progress, and both of these end in DrawBar. The scale has to be set before a bar can appear.
// Messages call EndBar first, so that they start on a line of their own.
constexpr int kBarWidth = 30;
constexpr qint64 kRedrawMilliseconds = 100;

// Rounds to the nearest second and never splits off hours: 83.6 gives 1:24 and 3700 gives 61:40.
QString Duration(double seconds) {
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

ConsoleRunView::ConsoleRunView(QString output, bool terminal)
    : output_(std::move(output)), terminal_(terminal) {}

void ConsoleRunView::PreparingStarted(int32_t pictures) {
    SetValue(0);
    BeginPhase(Phase::Preparing);
    // With no pictures no scale is set, so the phase has no bar.
    if (pictures == 0) return;
    if (!terminal_) {
        PrintLine(stdout,
                  QStringLiteral("Preparing %1 .jpg pictures").arg(pictures));
    }
    SetScale(pictures);
}

void ConsoleRunView::PicturePrepared(int32_t index) { SetValue(index); }

void ConsoleRunView::SoundtrackReadingStarted() {
    BeginPhase(Phase::Soundtrack);
    if (!terminal_) PrintLine(stdout, QStringLiteral("Reading the soundtrack"));
    SetScale(100);
}

void ConsoleRunView::SoundtrackRead(int32_t percent) { SetValue(percent); }

void ConsoleRunView::WritingStarted(int32_t frames) {
    BeginPhase(Phase::Writing);
    SetScale(frames);
    SetValue(0);
}

void ConsoleRunView::FrameWritten(int32_t written) {
    // Said once the first frame is in the file, where the run can be cancelled.
    if (written == 1 && !terminal_) {
        // The path is filled in last, so a %1 or %2 inside the file name is not taken for a place
        // marker.
        PrintLine(stdout, QStringLiteral("Writing %1 frames to %2")
                              .arg(scale_)
                              .arg(QDir::toNativeSeparators(output_)));
    }
    SetValue(written);
}

void ConsoleRunView::PictureLeftOut(const QString& description, int32_t frames) {
    EndBar();
    ++leftOut_;
    PrintLine(stderr, QStringLiteral("Left out: ") + description);
    // Only the frame total shrinks. It is assigned directly because SetScale would restart
    // phaseClock_ and spoil the frame rate.
    if (phase_ == Phase::Writing) scale_ = frames;
    DrawBar(true);
}

void ConsoleRunView::Finished(RunOutcome outcome, const QString& detail) {
    if (outcome == RunOutcome::Stopped || outcome == RunOutcome::Refused) return;
    EndBar();
    QString line = RunEndMessage(outcome, detail, leftOut_);
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    PrintLine(outcome == RunOutcome::Failed ? stderr : stdout, line);
}

void ConsoleRunView::BeginPhase(Phase phase) {
    // Announcing the current phase again keeps its bar, scale and value.
    if (phase == phase_) return;
    EndBar();
    phase_ = phase;
    // A zero scale keeps DrawBar silent until SetScale gives the new total.
    scale_ = 0;
    value_ = 0;
}

void ConsoleRunView::SetScale(int32_t units) {
    scale_ = units;
    valueSinceScale_ = false;
    // The frame rate and the time left are measured from here.
    phaseClock_.start();
    DrawBar(true);
}

void ConsoleRunView::SetValue(int32_t units) {
    value_ = units;
    valueSinceScale_ = true;
    // Forces the last step past the redraw limit. Of 10 pictures the last has index 9, which is
    // scale_ - 1.
    DrawBar(value_ >= scale_ - 1);
}

void ConsoleRunView::DrawBar(bool force) {
    if (!terminal_ || scale_ <= 0) return;
    if (!force && drawClock_.isValid() && drawClock_.elapsed() < kRedrawMilliseconds) return;
    drawClock_.start();
    const bool writing = phase_ == Phase::Writing;
    const bool preparing = phase_ == Phase::Preparing;
    // While preparing, value k comes once picture k (counted from 0) is prepared.
    const int32_t done = !preparing || !valueSinceScale_ ? value_ : std::min(value_ + 1, scale_);
    // Widened because the product with kBarWidth can exceed 32 bits; 45 of 90 frames fill 15
    // cells.
    const int filled = int(int64_t(done) * kBarWidth / scale_);
    QString line = QStringLiteral("\r%1 [%2%3] ")
                       .arg(writing     ? QStringLiteral("Writing  ")
                            : preparing ? QStringLiteral("Preparing")
                                        : QStringLiteral("Sound    "))
                       .arg(QString(filled, QLatin1Char('#')))
                       .arg(QString(kBarWidth - filled, QLatin1Char('.')));
    // The soundtrack's bar counts percent of its file.
    line += phase_ == Phase::Soundtrack
                ? QStringLiteral("%1%").arg(done, 3)
                : QStringLiteral("%1/%2").arg(done, QString::number(scale_).size()).arg(scale_);
    const double seconds = phaseClock_.isValid() ? phaseClock_.elapsed() / 1000.0 : 0.0;
    // Both guards keep the divisions away from zero. With 50 of 200 frames after 10 s, the rate is
    // 5.0 and 150 / 5 leaves 0:30.
    if (writing && done > 0 && seconds > 0) {
        const double rate = done / seconds;
        line += QStringLiteral(" frames  %1 fps  %2 left")
                    .arg(rate, 0, 'f', 1)
                    .arg(Duration((scale_ - done) / rate));
    }
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputs("\x1b[K", stdout);  // clears what a longer line left
    std::fflush(stdout);
    barShown_ = true;
}

void ConsoleRunView::EndBar() {
    // Off a terminal no bar is ever shown, so no stray line end reaches the output.
    if (!barShown_) return;
    std::fputs("\n", stdout);
    std::fflush(stdout);
    barShown_ = false;
}

void ConsoleRunView::Yield() {
    QCoreApplication::processEvents();
    // The action is optional, and calling an empty std::function would throw.
    if (onYield_) onYield_();
}
