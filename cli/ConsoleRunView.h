// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The creation run's view on a console. On a terminal it keeps one progress line up to date
// (a bar, the frames done, frames per second and the time left); otherwise it prints one line
// per phase. Notices go to standard output, errors to standard error. At each yield, and every
// so often while the run waits for a picture, it lets pending events run and then calls the
// action set by SetOnYield (the program's answer to signals).

#include "run/RunView.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

class ConsoleRunView final : public RunView {
public:
    // `output`: the AVI file, named in the progress lines.
    ConsoleRunView(QString output, bool terminal);

    // Called at each yield; set before the run starts.
    void SetOnYield(std::function<void()> action) { onYield_ = std::move(action); }

    void RunStarted() override {}
    void PreparingStarted(int32_t pictures) override;
    void PicturePrepared(int32_t index) override;
    void SoundtrackReadingStarted() override;
    void SoundtrackRead(int32_t percent) override;
    void WritingStarted(int32_t frames) override;
    void ShowFrame(const std::shared_ptr<cBmp>&) override {}
    bool ShowsFrames() const override { return false; }
    void FrameWritten(int32_t written) override;
    void CancelTaken() override {}
    // With `leaveOut`, a picture that cannot be loaded is left out, named on standard error;
    // without, it ends the run.
    void SetLeaveOutUnreadable(bool leaveOut) { leaveOutUnreadable_ = leaveOut; }
    UnreadableAnswer PictureUnreadable(const QString&) override {
        return leaveOutUnreadable_ ? UnreadableAnswer::SkipAll : UnreadableAnswer::Stop;
    }
    void PictureLeftOut(const QString& description, int32_t frames) override;
    void Finished(RunOutcome outcome, const QString& detail) override;
    void Yield() override;
    void WhileWaiting() override { Yield(); }

    // Whether the run's last phase was reading the soundtrack (a stopped run ended there).
    bool ReadingSoundtrack() const { return phase_ == Phase::Soundtrack; }

private:
    enum class Phase { None, Preparing, Soundtrack, Writing };

    // A new phase: ends the bar of the one before.
    void BeginPhase(Phase phase);
    // The units across the bar for the phase (0 for an empty one), and how many it fills.
    void SetScale(int32_t units);
    void SetValue(int32_t units);
    void DrawBar(bool force);
    void EndBar();

    const QString output_;
    const bool terminal_;
    std::function<void()> onYield_;
    bool leaveOutUnreadable_ = false;
    int32_t leftOut_ = 0;  // pictures left out by the run under way
    Phase phase_ = Phase::None;
    int32_t scale_ = 0;
    int32_t value_ = 0;
    bool valueSinceScale_ = false;
    bool barShown_ = false;
    QElapsedTimer phaseClock_;
    QElapsedTimer drawClock_;
};
