// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small decorative pictures of the pages, each drawn into its label the first time the
// label is shown: a page that is never opened draws none, and the window's first paint waits
// only for the pictures of the page on screen.

#include "forms/Artwork.h"

class QLabel;

namespace artwork {

// Gives `label` the picture `motif` at the label's size once the label is first shown.
void DecorateWhenShown(QLabel* label, Motif motif);

}  // namespace artwork
