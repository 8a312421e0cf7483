// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The code that draws the window's pictures: a strip of film running past a camera for the
// wizard's left side, the pages' small decorations, the About button's "i" and a reel for the
// window icon. It runs when the program is built (DrawWindowPictures.cpp), with Qt's fonts and
// painter, and needs a QGuiApplication.

#include "forms/WindowPictures.h"

#include <QImage>

namespace artwork {

QImage DrawWindowPicture(const WindowPicture& picture);

}  // namespace artwork
