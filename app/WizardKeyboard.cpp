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
    explicit WizardKeyboard(frmReelkin& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
        for (int page = 0; page < 4; ++page) window.picTab(page)->installEventFilter(this);
        window.cmdCreate()->installEventFilter(this);
        ShowFocusFrame();
        CoverBeneathCreate();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                // A key reaches the window itself only when no control (an open list's popup, a
                // box) has taken it.
                if (watched == &window_ && IsPlainEscape(*static_cast<QKeyEvent*>(event))) {
                    window_.cmdCancel()->click();
                    return true;
                }
                break;
            case QEvent::Show:
                for (int page = 0; page < 4; ++page) {
                    if (watched == window_.picTab(page)) FocusFirstField(page);
                }
                if (watched == window_.cmdCreate()) CoverBeneathCreate();
                break;
            case QEvent::WindowActivate:
                // Once the activation has given the focus back (which hides the frame again).
                if (watched == &window_)
                    QMetaObject::invokeMethod(this, [this] { ShowFocusFrame(); }, Qt::QueuedConnection);
                break;
            case QEvent::Hide:
                if (watched == window_.cmdCreate()) CoverBeneathCreate();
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
        if (QWidget* field = FirstField(window_, page)) field->setFocus(Qt::OtherFocusReason);
        ShowFocusFrame();
    }

    // Styles draw the focus frame only after the focus moved by the keyboard, so that it does not
    // follow the mouse; here it shows for the focus the wizard gives too.
    void ShowFocusFrame() {
        window_.setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* focused = window_.focusWidget()) focused->update();
    }

    // View and Explore are tab stops only once Create no longer lies over them.
    void CoverBeneathCreate() {
        const Qt::FocusPolicy policy =
            window_.cmdCreate()->isHidden() ? Qt::StrongFocus : Qt::NoFocus;
        window_.cmdView()->setFocusPolicy(policy);
        window_.cmdExplore()->setFocusPolicy(policy);
    }

    frmReelkin& window_;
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
