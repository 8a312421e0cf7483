// The creation run behind the Create button of page 3, and stopping it when the window closes.
#include "app/frmReelkin.h"

#include "app/ControlLayout.h"
#include "app/CreationRun.h"
#include "app/RunView.h"
#include "avi/cAVICreator.h"
#include "imaging/cMemDC.h"
#include "platform/ui/PictureBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
// The run's view of the window: the Create button, the progress bar of page 3, the message
// boxes and the pointer; each frame is painted beyond the window's right edge.
class WindowRunView final : public RunView {
public:
    explicit WindowRunView(frmReelkin& window) : window_(window) {}

    void SetCreateCaption(const QString& caption) override {
        window_.cmdCreate()->setText(caption);
    }
    void SetCreateEnabled(bool enabled) override { window_.cmdCreate()->setEnabled(enabled); }
    void SetProgressColour(platform::gdi::COLORREF colour) override {
        QLabel* bar = window_.lblPercent();
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, ColourFromColorRef(colour));
        bar->setPalette(palette);
        bar->setAutoFillBackground(true);
    }
    void SetProgressScale(int32_t units) override {
        scale_ = units;
        ResizeBar();
    }
    void SetProgressValue(int32_t units) override {
        value_ = units;
        ResizeBar();
    }
    void SetProgressText(const QString& text) override { window_.lbltodo()->setText(text); }
    void SetMousePointer(platform::MousePointer pointer) override {
        platform::Ui().SetMousePointer(&window_, pointer);
    }
    void PaintFrame(const std::shared_ptr<cBmp>& picture) override {
        cMemDC& dc = window_.memDC();
        dc.SelectObject(picture);
        dc.PaintPicture(window_.hdc(), 640, 0, -1, -1, 0, 0, -1, -1);
        dc.UnselectObject();
    }
    void Yield() override { platform::Ui().Yield(); }
    void WhileWaiting() override { QCoreApplication::processEvents(); }
    void ShowMessage(const QString& text, platform::MessageIcon icon) override {
        platform::Ui().MessageBox(&window_, text, platform::ApplicationTitle(),
                                  platform::MessageButtons::Ok, icon);
    }
    void ShowFinished() override {
        window_.cmdCreate()->hide();
        window_.lblInfo(11)->hide();
    }

private:
    // The bar fills value/scale of the inner width of its frame.
    void ResizeBar() {
        const int inner = window_.picPercent()->InnerWidth();
        int width = 0;
        if (scale_ > 0) width = int(std::lround(double(value_) * inner / scale_));
        QLabel* bar = window_.lblPercent();
        bar->resize(std::clamp(width, 0, inner), bar->height());
    }

    frmReelkin& window_;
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

    WindowRunView view(*this);
    CreationRun run(view, aviWriter());
    activeRun_ = &run;
    state_.runActive = true;
    state_.cancelRequested = false;
    // Going back to a page during the run would let its check change the writer's settings
    // under the frames being written.
    const bool backEnabled = cmdBack_->isEnabled();
    const bool nextEnabled = cmdNext_->isEnabled();
    cmdBack_->setEnabled(false);
    cmdNext_->setEnabled(false);

    const CreationRun::Outcome outcome = run.Run(txtDirectory()->text());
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
