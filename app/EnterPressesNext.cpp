// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EnterPressesNext.h"

#include "app/frmReelkin.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterPressesNext final : public QObject {
public:
    // The window owns the filter, so the plain pointers to it and to its button need no release
    // here.
    explicit EnterPressesNext(frmReelkin& window)
        : QObject(&window), window_(&window), next_(window.cmdNext()) {
        window.installEventFilter(this);
    }

protected:
    // A key reaches the window itself only when the control with the focus has let it pass.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter arrives with KeypadModifier set, so that flag is masked out; with
        // Shift, Ctrl or Alt held, the key passes on untouched.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // With no focused control the pointer is null, the casts below give null too, and Enter
        // presses Next.
        if (!next_->isEnabled() || !next_->isVisible() || TakesEnterItself(window_->focusWidget()))
            return false;
        next_->click();
        // Reports the key as used, so the window does not handle it a second time.
        return true;
    }

private:
    static bool TakesEnterItself(const QWidget* focused) {
        return qobject_cast<const QAbstractButton*>(focused) ||
               qobject_cast<const QComboBox*>(focused) ||
               qobject_cast<const QAbstractItemView*>(focused);
    }

    QWidget* window_;
    QPushButton* next_;
};

}  // namespace

void InstallEnterPressesNext(frmReelkin& window) { new EnterPressesNext(window); }
