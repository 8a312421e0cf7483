/*
 * Runs a piece of work once: immediately when the control is already visible, otherwise from an
 * event filter that waits for the control's Show event, then removes itself and runs the work.
 */
#include "forms/WhenShown.h"

#include <QEvent>
#include <QWidget>

namespace {
class FirstShow final : public QObject {
public:
    FirstShow(QWidget* control, std::function<void()> work)
        : QObject(control), control_(control), work_(std::move(work)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == control_ && event->type() == QEvent::Show) {
            control_->removeEventFilter(this);
            const std::function<void()> work = std::move(work_);
            deleteLater();
            work();
        }
        return false;
    }

private:
    QWidget* control_;
    std::function<void()> work_;
};
}  // namespace

void WhenFirstShown(QWidget* control, std::function<void()> work) {
    if (control->isVisible()) {
        work();
        return;
    }
    // The control becomes its parent and deletes it if the event never comes.
    new FirstShow(control, std::move(work));
}
