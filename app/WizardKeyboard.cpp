// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WizardKeyboard.h"

#include "app/frmReelkin.h"
#include "platform/ui/PictureBox.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

class WizardKeyboard final : public QObject {
public:
    // The controls are taken once here: the filter also sees the hide events that the window's
    // destruction sends, when the window is no longer a frmReelkin to ask for them.
    explicit WizardKeyboard(frmReelkin& window)
        : QObject(&window), wizard_(window), window_(&window), create_(window.cmdCreate()),
          cancel_(window.cmdCancel()), view_(window.cmdView()), explore_(window.cmdExplore()) {
        for (int page = 0; page < 4; ++page) tabs_[page] = window.picTab(page);
        window.installEventFilter(this);
        for (QWidget* tab : tabs_) tab->installEventFilter(this);
        create_->installEventFilter(this);
        ShowFocusFrame();
        CoverBeneathCreate();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                // A key reaches the window itself only when no control (an open list's popup, a
                // box) has taken it.
                if (watched == window_ && IsPlainEscape(*static_cast<QKeyEvent*>(event))) {
                    cancel_->click();
                    return true;
                }
                break;
            case QEvent::Show:
                for (int page = 0; page < 4; ++page) {
                    if (watched == tabs_[page]) FocusFirstField(page);
                }
                if (watched == create_) CoverBeneathCreate();
                break;
            case QEvent::WindowActivate:
                // Once the activation has given the focus back (which hides the frame again).
                if (watched == window_)
                    QMetaObject::invokeMethod(this, [this] { ShowFocusFrame(); }, Qt::QueuedConnection);
                break;
            case QEvent::Hide:
                if (watched == create_) CoverBeneathCreate();
                break;
            default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool IsPlainEscape(const QKeyEvent& key) {
        return key.key() == Qt::Key_Escape &&
               (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }

    void FocusFirstField(int page) {
        if (QWidget* field = FirstField(wizard_, page)) field->setFocus(Qt::OtherFocusReason);
        ShowFocusFrame();
    }

    // Styles draw the focus frame only after the focus moved by the keyboard, so that it does not
    // follow the mouse; here it shows for the focus the wizard gives too.
    void ShowFocusFrame() {
        window_->setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* focused = window_->focusWidget()) focused->update();
    }

    // View and Explore are tab stops only once Create no longer lies over them.
    void CoverBeneathCreate() {
        const Qt::FocusPolicy policy = create_->isHidden() ? Qt::StrongFocus : Qt::NoFocus;
        view_->setFocusPolicy(policy);
        explore_->setFocusPolicy(policy);
    }

    frmReelkin& wizard_;  // asked only while it is shown
    QWidget* window_;
    QWidget* tabs_[4] = {};
    QPushButton* create_;
    QPushButton* cancel_;
    QPushButton* view_;
    QPushButton* explore_;
};

}  // namespace

void InstallWizardKeyboard(frmReelkin& window) { new WizardKeyboard(window); }

QWidget* FirstField(const frmReelkin& window, int page) {
    switch (page) {
        case 0: return window.txtAVIFile();
        case 1: return window.cboHandler();
        case 2: return window.txtDirectory();
        case 3: return window.cmdCreate()->isHidden() ? window.cmdView() : window.cmdCreate();
        default: return nullptr;
    }
}
