// SPDX-License-Identifier: GPL-3.0-or-later
// The creation run behind the Create button of page 3, and stopping it when the window closes.
#include "app/frmReelkin.h"

#include "app/EndingSignals.h"
#include "app/WizardKeyboard.h"
#include "run/CreationRun.h"
#include "run/RunMessages.h"
#include "run/RunView.h"
#include "avi/cAVICreator.h"
#include "forms/ControlLayout.h"
#include "forms/PathHelpers.h"
#include "forms/WindowColours.h"
#include "imaging/cMemDC.h"
#include "pages/VideoColourPage.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/UserInterface.h"

#include <QCoreApplication>
#include <QKeyEvent>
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

// Asked when a picture cannot be loaded; `description` names it and says why.
QString UnreadablePictureQuestion(const QString& description) {
    return description + QStringLiteral("\r\n\r\n") +
           QStringLiteral("Skip leaves this picture out and goes on, Skip All leaves out every "
                          "picture that cannot be loaded, and Stop ends the run without an AVI.");
}

// What the pages handed the window's writer, and the frame choices of the video page, as the
// run's own copy.
RunSettings SettingsOf(const cAVICreator& pages, const VideoColourPage& videoPage) {
    RunSettings settings;
    settings.outputFile = pages.Filename();
    settings.replaceExisting = pages.ReplaceExisting();
    settings.frameDuration = pages.FrameDuration();
    settings.bitsPerPixel = pages.bitsPerPixel();
    settings.compressorFourCC = pages.VideoHandlerFourCC();
    settings.palette = pages.Palette();
    settings.frameSize = videoPage.FrameSize();
    settings.fit = videoPage.Fit();
    settings.soundtrack = pages.Soundtrack();
    return settings;
}

// The run's view in the window: the Create button (Cancel while the soundtrack is read and
// while frames are written), the progress bar of page 3, the message boxes and the pointer;
// each frame is painted beyond the window's right edge.
class WindowRunView final : public RunView {
public:
    WindowRunView(frmReelkin& window, cMemDC& memDC)
        : window_(window), memDC_(memDC), idleCaption_(window.cmdCreate()->text()) {}

    // The run shown; set before it runs.
    void SetRun(const CreationRun& run) { run_ = &run; }

    void RunStarted() override {
        SetPointer(platform::MousePointer::ArrowHourglass);
        // Until Create becomes Cancel the focus waits on the progress bar, not on the next button
        // of the row, where a Space meant for Cancel would press it.
        window_.picPercent()->setFocus(Qt::OtherFocusReason);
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
    void SoundtrackReadingStarted() override {
        SetProgressColour(kPreparingColour);
        SetProgressScale(100);
        // The run can be cancelled while the sound is read, as while frames are written.
        ShowCancel();
    }
    void SoundtrackRead(int32_t percent) override {
        SetProgressValue(percent);
        SetProgressText(QStringLiteral("reading the soundtrack ") + Number(percent) +
                        QStringLiteral("%..."));
    }
    void WritingStarted(int32_t frames) override {
        writing_ = true;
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
        if (written == 1) ShowCancel();
        SetProgressValue(written);
        SetProgressText(Number(written) + QStringLiteral(" of ") + Number(frames_) +
                        QStringLiteral(" images"));
    }
    void CancelTaken() override {
        window_.cmdCreate()->setText(idleCaption_);
        if (!writing_) {
            // Cancelled while the sound was read: nothing is written.
            SetProgressText(QString());
            SetProgressValue(0);
            return;
        }
        ShowCancelledCount(value_);
        SetPointer(platform::MousePointer::Default);
    }
    void Finished(RunOutcome outcome, const QString& detail) override {
        SetPointer(platform::MousePointer::Default);
        window_.cmdCreate()->setText(idleCaption_);
        window_.cmdCreate()->setEnabled(true);
        if (outcome == RunOutcome::Stopped || outcome == RunOutcome::Refused) return;
        // The frame in hand at the cancel is in the file too.
        if (outcome == RunOutcome::CreatedPartially) ShowCancelledCount(run_->FramesWritten());
        platform::Ui().MessageBox(&window_, RunEndMessage(outcome, detail, run_->PicturesLeftOut()),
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
        // Create again, or View Avi once Create made way for it.
        if (QWidget* next = FirstField(window_, 3)) next->setFocus(Qt::OtherFocusReason);
    }
    UnreadableAnswer PictureUnreadable(const QString& description) override {
        SetPointer(platform::MousePointer::Default);
        const platform::MessageAnswer answer = platform::Ui().MessageBox(
            &window_, UnreadablePictureQuestion(description), platform::ApplicationTitle(),
            platform::MessageButtons::SkipSkipAllStop, platform::MessageIcon::Exclamation);
        SetPointer(platform::MousePointer::ArrowHourglass);
        switch (answer) {
        case platform::MessageAnswer::Skip: return UnreadableAnswer::Skip;
        case platform::MessageAnswer::SkipAll: return UnreadableAnswer::SkipAll;
        default: return UnreadableAnswer::Stop;
        }
    }
    void PictureLeftOut(const QString&, int32_t frames) override {
        if (!writing_) return;
        frames_ = frames;
        SetProgressScale(frames);
    }
    void Yield() override { platform::Ui().Yield(); }
    void WhileWaiting() override { QCoreApplication::processEvents(); }

private:
    // Create becomes Cancel, with the focus.
    void ShowCancel() {
        window_.cmdCreate()->setText(QStringLiteral("Cancel"));
        window_.cmdCreate()->setEnabled(true);
        window_.cmdCreate()->setFocus(Qt::OtherFocusReason);
    }
    void SetPointer(platform::MousePointer pointer) {
        platform::Ui().SetMousePointer(&window_, pointer);
    }
    void SetProgressColour(platform::gdi::COLORREF colour) {
        SetBackground(window_.lblPercent(), colour);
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
    // After a cancel: the frames in the file.
    void ShowCancelledCount(int32_t written) {
        SetProgressValue(written);
        SetProgressText(QStringLiteral("processing ") + Number(written) + QStringLiteral(" of ") +
                        Number(frames_) + QStringLiteral(" images"));
    }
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
    // The caption of Create, with its access key, as it stands between runs.
    const QString idleCaption_;
    const CreationRun* run_ = nullptr;
    bool writing_ = false;
    int32_t frames_ = 0;
    int32_t scale_ = 0;
    int32_t value_ = 0;
};

// The keys of a run, for as long as it works: while the soundtrack is read and while frames
// are written, Esc presses Cancel instead of Exit (the window stays; the frames so far form the
// file), and Enter presses the focused Cancel as Space does. The filter is installed after the wizard's own, so it sees the
// keys first.
class RunKeys final : public QObject {
public:
    RunKeys(QWidget& window, QPushButton& create, const CreationRun& run)
        : window_(window), create_(create), run_(run) {
        window_.installEventFilter(this);
        create_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !run_.Cancellable())
            return QObject::eventFilter(watched, event);
        const auto& key = *static_cast<QKeyEvent*>(event);
        const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool escape = watched == &window_ && key.key() == Qt::Key_Escape;
        const bool enter = watched == &create_ &&
                           (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
        if (!plain || (!escape && !enter)) return QObject::eventFilter(watched, event);
        // After Cancel was taken a further Esc only waits for the frame in hand.
        if (create_.isEnabled() && !run_.CancelRequested()) create_.click();
        return true;
    }

private:
    QWidget& window_;
    QPushButton& create_;
    const CreationRun& run_;
};

// Asked when the window is closed while frames are written.
QString StopAndDiscardQuestion(const CreationRun& run) {
    return QStringLiteral("The AVI is being written: %1 of %2 images so far.\r\n"
                          "Do you want to stop and discard it? No AVI is written, and an "
                          "earlier file of that name stays as it was.")
        .arg(run.FramesWritten())
        .arg(run.FrameTotal());
}
}  // namespace

void frmReelkin::cmdCreate_Click() {
    if (activeRun_ != nullptr) {
        // A press while a run works: Cancel while the soundtrack is read or frames are written;
        // ignored while preparing.
        if (activeRun_->Cancellable() && !activeRun_->CancelRequested()) {
            activeRun_->Cancel();
            state_.cancelRequested = true;
        }
        return;
    }

    // A file that exists now is replaced only with the user's word for it: given on page 0 for
    // this file (and spent once a run of ours has written it), or asked for here.
    if (!aviWriter().ReplaceExisting() && FileExists(aviWriter().Filename())) {
        if (!AgreesToOverwrite(ExtractFile(aviWriter().Filename()))) return;
        aviWriter().SetReplaceExisting(true);
    }

    WindowRunView view(*this, *memDC_);
    CreationRun run(view);
    view.SetRun(run);
    activeRun_ = &run;
    const RunKeys keys(*this, *cmdCreate_, run);
    state_.runActive = true;
    state_.cancelRequested = false;
    // Back and Next wait for the run's end (the run writes from its own copy of the settings).
    const bool backEnabled = cmdBack_->isEnabled();
    const bool nextEnabled = cmdNext_->isEnabled();
    cmdBack_->setEnabled(false);
    cmdNext_->setEnabled(false);

    const CreationRun::Outcome outcome = run.Run(SettingsOf(aviWriter(), *videoPage_), txtDirectory()->text());
    // The agreement to replace the file was for the one that stood there: the next Create asks
    // again before it replaces this run's video.
    if (outcome == CreationRun::Outcome::Created ||
        outcome == CreationRun::Outcome::CreatedPartially)
        aviWriter().SetReplaceExisting(false);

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
    if (closeAfterRun_) return false;  // already stopping
    // A person closing the window while frames are written is asked first; a signal that ends
    // the program is not.
    if (activeRun_->state() == CreationRun::State::Writing && EndingSignals::Received() == 0) {
        const platform::MessageAnswer answer = platform::Ui().MessageBox(
            this, StopAndDiscardQuestion(*activeRun_), platform::ApplicationTitle(),
            platform::MessageButtons::YesNo, platform::MessageIcon::Question);
        // A signal may have stopped the run while the question was up.
        if (answer != platform::MessageAnswer::Yes || closeAfterRun_) return false;
    }
    activeRun_->Stop();
    state_.cancelRequested = true;
    closeAfterRun_ = true;
    return false;
}

bool frmReelkin::CheckSourcePictures(QString& message, QWidget*& control) {
    message = CreationRun::WhyNoFrames(txtDirectory()->text());
    if (message.isEmpty()) return true;
    control = txtDirectory();
    return false;
}

void frmReelkin::ClearProgress() {
    lbltodo_->clear();
    lblPercent_->resize(0, lblPercent_->height());
    SetBackground(lblPercent_, forms::kStageBlue);
}
