#include "forms/Decorations.h"

#include <QEvent>
#include <QLabel>

namespace artwork {
namespace {
class DecorationOnShow final : public QObject {
public:
    DecorationOnShow(QLabel* label, Motif motif) : QObject(label), label_(label), motif_(motif) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Show) {
            label_->removeEventFilter(this);
            label_->setPixmap(Decoration(motif_, label_->size()));
            deleteLater();
        }
        return false;
    }

private:
    QLabel* label_;
    Motif motif_;
};
}  // namespace

void DecorateWhenShown(QLabel* label, Motif motif) {
    if (label->isVisible()) {
        label->setPixmap(Decoration(motif, label->size()));
        return;
    }
    new DecorationOnShow(label, motif);
}

}  // namespace artwork
