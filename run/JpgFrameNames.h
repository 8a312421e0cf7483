// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a folder's .jpg pictures (and its .png, .tif/.tiff and .webp pictures) take their places
// among its .bmp pictures. Each is decoded straight into its frame, but is ordered by the name a
// .bmp copy of it would have
// beside it: the picture's name with ".bmp" in place of its last extension ("a.b.jpg" gives
// "a.b.bmp"), or "a (2).bmp", "a (3).bmp", ... when that name is taken in the folder (whatever
// its letter case) or by another picture before it in the list. No file is made under these names.

#include <QString>
#include <QStringList>

// The names of `jpgNames`, in their order, among `folderEntries`: every name of the folder
// that holds them.
QStringList JpgFrameNames(const QStringList& folderEntries, const QStringList& jpgNames);
