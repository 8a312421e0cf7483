#pragma once

// The creation run's view on a console. On a terminal it keeps one progress line up to date
// (a bar, the frames done, frames per second and the time left); otherwise it prints one line
// per phase. Notices go to standard output, errors to standard error.
//
// Signals reach the run at its next yield, or at once while it waits for a picture. Ctrl-C
// (SIGINT) is Cancel while frames are written (the frames so far form the file) and stops the
// run while the pictures are prepared (no file). SIGTERM and SIGHUP stop it as closing the
// window does: no file, an earlier one kept. A signal the tool was started with ignored (nohup,
// a background job) stays ignored. A closed output (SIGPIPE) does not end the program; what it prints is lost.

#include "run/RunView.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <cstdio>

class CreationRun;

class ConsoleRunView final : public RunView {
public:
    // `output`: the AVI file, named in the progress lines.
    ConsoleRunView(QString output, bool terminal);

    // The run that an interrupt stops; set before it runs.
    void SetRun(CreationRun* run) { run_ = run; }
    // Makes SIGINT, SIGTERM and SIGHUP reach the run instead of ending the program, and
    // SIGPIPE harmless.
    static void CatchSignals();
    // True once SIGINT has come.
    static bool Interrupted();
    // SIGTERM or SIGHUP once one has come, else 0.
    static int EndingSignal();

    void RunStarted() override {}
    void PreparingStarted(int32_t pictures) override;
    void PicturePrepared(int32_t index) override;
    void WritingStarted(int32_t frames) override;
    void ShowFrame(const std::shared_ptr<cBmp>&) override {}
    void FrameWritten(int32_t written) override;
    void CancelTaken() override {}
    void Finished(RunOutcome outcome, const QString& detail) override;
    void Yield() override;
    void WhileWaiting() override { Yield(); }

private:
    enum class Phase { None, Preparing, Writing };

    // A new phase: ends the bar of the one before.
    void BeginPhase(Phase phase);
    // The units across the bar for the phase (0 for an empty one), and how many it fills.
    void SetScale(int32_t units);
    void SetValue(int32_t units);
    void DrawBar(bool force);
    void EndBar();

    const QString output_;
    const bool terminal_;
    CreationRun* run_ = nullptr;
    Phase phase_ = Phase::None;
    int32_t scale_ = 0;
    int32_t value_ = 0;
    bool valueSinceScale_ = false;
    bool barShown_ = false;
    QElapsedTimer phaseClock_;
    QElapsedTimer drawClock_;
};
