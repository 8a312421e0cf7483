#pragma once

// The creation run's view on a console. On a terminal it keeps one progress line up to date
// (a bar, the frames done, frames per second and the time left); otherwise it prints one line
// per phase. Notices go to standard output, errors to standard error. Ctrl-C (SIGINT) asks the
// run to stop at its next yield: like Cancel while frames are written, before any file is made
// while the pictures are prepared.

#include "app/RunView.h"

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
    // Makes SIGINT interrupt the run instead of ending the program.
    static void CatchInterrupt();
    // True once SIGINT has come.
    static bool Interrupted();

    void SetCreateCaption(const QString& caption) override;
    void SetCreateEnabled(bool) override {}
    void SetProgressColour(platform::gdi::COLORREF colour) override;
    void SetProgressScale(int32_t units) override;
    void SetProgressValue(int32_t units) override;
    void SetProgressText(const QString&) override {}
    void SetMousePointer(platform::MousePointer) override {}
    void PaintFrame(const std::shared_ptr<cBmp>&) override {}
    void Yield() override;
    void ShowMessage(const QString& text, platform::MessageIcon icon) override;
    void ShowFinished() override {}

private:
    bool Writing() const;
    void DrawBar(bool force);
    void EndBar();
    void Print(std::FILE* stream, const QString& line);

    const QString output_;
    const bool terminal_;
    CreationRun* run_ = nullptr;
    platform::gdi::COLORREF colour_ = 0;
    int32_t scale_ = 0;
    int32_t value_ = 0;
    bool valueSinceScale_ = false;
    bool barShown_ = false;
    QElapsedTimer phaseClock_;
    QElapsedTimer drawClock_;
};
