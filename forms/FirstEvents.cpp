// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/FirstEvents.h"

#include <QTimer>
#include <QWidget>

namespace {
// An event filter that is a child of the control, so it is deleted with it if the event never
// comes.
class FirstEvent final : public QObject {
public:
    FirstEvent(QWidget* control, QEvent::Type type, std::function<void()> work)
        : QObject(control), control_(control), type_(type), work_(std::move(work)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == control_ && event->type() == type_) {
            // Removed before the work runs, so that an event the work itself causes cannot start
            // it again.
            control_->removeEventFilter(this);
            // The local keeps the callable alive while it runs, independent of this object.
            const std::function<void()> work = std::move(work_);
            deleteLater();
            work();
        }
        // False lets the event go on to the control.
        return false;
    }

private:
    QWidget* control_;
    QEvent::Type type_;
    std::function<void()> work_;
};
}  // namespace

void OnFirstEvent(QWidget* control, QEvent::Type type, std::function<void()> work) {
    new FirstEvent(control, type, std::move(work));
}

void WhenFirstShown(QWidget* control, std::function<void()> work) {
    if (control->isVisible()) {
        work();
        return;
    }
    OnFirstEvent(control, QEvent::Show, std::move(work));
}

void AfterFirstPaint(QWidget* window, std::function<void()> work) {
    // The filter runs before the window paints, hence the timer. With the window as its context,
    // the timer is dropped if the window is destroyed first.
    OnFirstEvent(window, QEvent::Paint, [window, work = std::move(work)]() mutable {
        // The timer fires once this paint, and the rest of the window's, is on the screen.
        QTimer::singleShot(0, window, std::move(work));
    });
}
