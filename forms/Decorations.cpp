// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Decorations.h"

#include "forms/FirstEvents.h"

#include <QLabel>

namespace artwork {

void DecorateWhenShown(QLabel* label, Motif motif) {
    // The size is read when the label is shown, so earlier changes to its geometry count.
    WhenFirstShown(label, [label, motif] { label->setPixmap(Decoration(motif, label->size())); });
}

}  // namespace artwork
