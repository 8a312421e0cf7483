// SPDX-License-Identifier: GPL-3.0-or-later
// The creation run behind the Create button of page 3, and stopping it when the window closes.
#include "app/frmReelkin.h"

#include "run/CreationRun.h"
#include "run/RunMessages.h"
#include "run/RunView.h"
#include "avi/cAVICreator.h"
#include "forms/ControlLayout.h"
#include "forms/WindowColours.h"
#include "imaging/cMemDC.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/UserInterface.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
// The progress bar's colour while the pictures are prepared; while frames are written it has the
// stage title's blue.
constexpr platform::gdi::COLORREF kPreparingColour = platform::gdi::RGB(192, 192, 0);

QString Number(qsizetype value) { return QString::number(value); }

// What the pages handed the window's writer, as the run's own copy.
RunSettings SettingsOf(const cAVICreator& pages) {
    RunSettings settings;
    settings.outputFile = pages.Filename();
    settings.replaceExisting = pages.ReplaceExisting();
    settings.frameDuration = pages.FrameDuration();
    settings.bitsPerPixel = pages.bitsPerPixel();
    settings.compressorFourCC = pages.VideoHandlerFourCC();
    settings.palette = pages.Palette();
    return settings;
}

// The run's view in the window: the Create button (Cancel while frames are written), the
// progress bar of page 3, the message boxes and the pointer; each frame is painted beyond the
// window's right edge.
class WindowRunView final : public RunView {
public:
    WindowRunView(frmReelkin& window, cMemDC& memDC) : window_(window), memDC_(memDC) {}

    void RunStarted() override {
        SetPointer(platform::MousePointer::ArrowHourglass);
        window_.cmdCreate()->setEnabled(false);
    }
    void PreparingStarted(int32_t pictures) override {
        SetProgressValue(0);
        SetProgressColour(kPreparingColour);
        if (pictures == 0) return;
        SetProgressScale(pictures);
        SetProgressText(QStringLiteral("Preparing files..."));
    }
    void PicturePrepared(int32_t index) override {
        SetProgressText(QStringLiteral("preparing files ") + Number(index) +
                        QStringLiteral("..."));
        SetProgressValue(index);
    }
    void WritingStarted(int32_t frames) override {
        frames_ = frames;
        SetProgressColour(forms::kStageBlue);
        SetProgressScale(frames);
        SetProgressText(QString());
        SetProgressValue(0);
    }
    void ShowFrame(const std::shared_ptr<cBmp>& picture) override {
        memDC_.SelectObject(picture);
        memDC_.PaintPicture(window_.hdc(), 640, 0, -1, -1, 0, 0, -1, -1);
        memDC_.UnselectObject();
    }
    void FrameWritten(int32_t written) override {
        if (written == 1) {
            window_.cmdCreate()->setText(QStringLiteral("Cancel"));
            window_.cmdCreate()->setEnabled(true);
        }
        SetProgressValue(written);
        SetProgressText(Number(written) + QStringLiteral(" of ") + Number(frames_) +
                        QStringLiteral(" images"));
    }
    void CancelTaken() override {
        window_.cmdCreate()->setText(QStringLiteral("Create"));
        SetProgressText(QStringLiteral("processing ") + Number(0) + QStringLiteral(" of ") +
                        Number(frames_) + QStringLiteral(" images"));
        SetPointer(platform::MousePointer::Default);
    }
    void Finished(RunOutcome outcome, const QString& detail) override {
        SetPointer(platform::MousePointer::Default);
        window_.cmdCreate()->setText(QStringLiteral("Create"));
        window_.cmdCreate()->setEnabled(true);
        if (outcome == RunOutcome::Stopped || outcome == RunOutcome::Refused) return;
        platform::Ui().MessageBox(&window_, RunEndMessage(outcome, detail),
                                  platform::ApplicationTitle(), platform::MessageButtons::Ok,
                                  outcome == RunOutcome::Failed
                                      ? platform::MessageIcon::Exclamation
                                      : platform::MessageIcon::Information);
        if (outcome == RunOutcome::Created || outcome == RunOutcome::CreatedPartially) {
            // The Create button and its hint make way for the buttons that open the file and
            // its folder.
            window_.cmdCreate()->hide();
            window_.lblInfo(11)->hide();
        }
    }
    void Yield() override { platform::Ui().Yield(); }
    void WhileWaiting() override { QCoreApplication::processEvents(); }

private:
    void SetPointer(platform::MousePointer pointer) {
        platform::Ui().SetMousePointer(&window_, pointer);
    }
    void SetProgressColour(platform::gdi::COLORREF colour) {
        QLabel* bar = window_.lblPercent();
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, ColourFromColorRef(colour));
        bar->setPalette(palette);
        bar->setAutoFillBackground(true);
    }
    // The bar's scale: the units across its whole width (0 for an empty phase).
    void SetProgressScale(int32_t units) {
        scale_ = units;
        ResizeBar();
    }
    void SetProgressValue(int32_t units) {
        value_ = units;
        ResizeBar();
    }
    void SetProgressText(const QString& text) { window_.lbltodo()->setText(text); }
    // The bar fills value/scale of the inner width of its frame.
    void ResizeBar() {
        const int inner = window_.picPercent()->InnerWidth();
        int width = 0;
        if (scale_ > 0) width = int(std::lround(double(value_) * inner / scale_));
        QLabel* bar = window_.lblPercent();
        bar->resize(std::clamp(width, 0, inner), bar->height());
    }

    frmReelkin& window_;
    cMemDC& memDC_;
    int32_t frames_ = 0;
    int32_t scale_ = 0;
    int32_t value_ = 0;
};
}  // namespace

void frmReelkin::cmdCreate_Click() {
    if (activeRun_ != nullptr) {
        // A press while a run works: Cancel while frames are written; ignored while preparing.
        if (activeRun_->state() == CreationRun::State::Writing &&
            !activeRun_->CancelRequested()) {
            activeRun_->Cancel();
            state_.cancelRequested = true;
        }
        return;
    }

    WindowRunView view(*this, *memDC_);
    CreationRun run(view);
    activeRun_ = &run;
    state_.runActive = true;
    state_.cancelRequested = false;
    // Back and Next wait for the run's end (the run writes from its own copy of the settings).
    const bool backEnabled = cmdBack_->isEnabled();
    const bool nextEnabled = cmdNext_->isEnabled();
    cmdBack_->setEnabled(false);
    cmdNext_->setEnabled(false);

    const CreationRun::Outcome outcome = run.Run(SettingsOf(aviWriter()), txtDirectory()->text());
    // The file is now the user's own output: a run again from page 3 may replace it.
    if (outcome == CreationRun::Outcome::Created ||
        outcome == CreationRun::Outcome::CreatedPartially)
        aviWriter().SetReplaceExisting(true);

    cmdBack_->setEnabled(backEnabled);
    cmdNext_->setEnabled(nextEnabled);
    state_.cancelRequested = run.CancelRequested();
    state_.runActive = false;
    activeRun_ = nullptr;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    }
}

bool frmReelkin::StopRunBeforeClose() {
    if (activeRun_ == nullptr) return true;
    activeRun_->Stop();
    state_.cancelRequested = true;
    closeAfterRun_ = true;
    return false;
}
