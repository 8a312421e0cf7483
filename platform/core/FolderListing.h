// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The kinds of picture file that a folder listing can ask for.
enum class PictureKind { Bmp, Jpg, Png, Tiff, Webp };

// Names (without folder) of the visible entries of `folder` whose extension is that of `kind` in
// any letter case (".jpeg" counts as ".jpg", ".tif" and ".tiff" are both TIFF), in natural name
// order: "img2" before "img10",
// letter case ignored. Files and links to files count, and so do devices and pipes, which their
// loader then refuses with a reason; folders and broken links do not. Every name the file system
// gives is listed, whatever its encoding (FileNames.h). A folder that cannot be listed gives an
// empty list.
QStringList ListPictures(const QString& folder, PictureKind kind);

// One listing of a folder, for what needs its pictures of every kind and the names beside them.
struct FolderPictures {
    QStringList entries;  // every name the folder holds, hidden ones too, in no order
    QStringList bmp;      // ... and its pictures of each kind, as ListPictures gives them
    QStringList jpg;
    QStringList decoded;  // .png, .tif/.tiff and .webp pictures, kind after kind
};
FolderPictures ListFolderPictures(const QString& folder);

// Sorts names in natural order (the order of ListPictures).
void SortNatural(QStringList& names);
// The natural order of two names: below 0 when `a` comes first, 0 when they rank alike. Runs of
// digits compare by their value, everything else without regard to letter case.
int CompareNatural(const QString& a, const QString& b);

}  // namespace platform
