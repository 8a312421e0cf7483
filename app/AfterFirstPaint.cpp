#include "app/AfterFirstPaint.h"

#include "forms/FirstEvents.h"

#include <QTimer>
#include <QWidget>

void AfterFirstPaint(QWidget* window, std::function<void()> work) {
    OnFirstEvent(window, QEvent::Paint, [window, work = std::move(work)]() mutable {
        // The timer fires once this paint, and the rest of the window's, is on the screen.
        QTimer::singleShot(0, window, std::move(work));
    });
}
