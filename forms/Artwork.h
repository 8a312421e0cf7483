// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's pictures, drawn by the program itself: the large wizard picture, the small
// decorative pictures of the pages, the About button's picture and the window icon. Each is
// drawn once for a build of the program and kept in the user's cache (PictureCache.h).

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace artwork {

// A tall picture: a strip of film running past a camera, for the wizard's left side.
QImage WizardPicture(QSize size);

// Small decorative pictures on a transparent background.
enum class Motif { Reel, Clapper, Palette, Monitor, Photos, Folder, Film };
QPixmap Decoration(Motif motif, QSize size);

// The About button's picture and the window's icon.
QIcon AboutIcon();
QIcon WindowIcon();

}  // namespace artwork
