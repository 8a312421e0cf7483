// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's pictures as the window shows them, read from the program's resources where the
// build put them (WindowPictures.h). A picture the build did not draw is a null picture.

#include "forms/WindowPictures.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace artwork {

// The tall picture of the wizard's left side.
QImage WizardPicture(QSize size);

// A small decorative picture on a transparent background.
QPixmap Decoration(Motif motif, QSize size);

// The About button's picture and the window's icon.
QIcon AboutIcon();
QIcon WindowIcon();

// The shipped picture `picture` as the drawing code made it.
QImage ShippedPicture(const WindowPicture& picture);

}  // namespace artwork
