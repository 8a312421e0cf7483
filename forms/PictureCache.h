// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pictures the program draws for its window, kept in the user's cache folder once drawn:
// reading one back costs a start a small part of drawing it (curves, and text in fonts of its
// own), and the window's first paint waits for the pictures it shows. The file holds the build
// of the program that drew them: a file of another build, or one that cannot be read whole, is
// left aside, and written anew once the pictures are drawn. Used from the window's thread.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace artwork {

// The picture `name` at `size`: from the cache when it holds it, else drawn by `draw` (which
// gives a picture of that size) and written to the cache as soon as the event loop has a moment.
QImage CachedPicture(const QString& name, QSize size, const std::function<QImage()>& draw);

// The cache file: the user's, or the one SetPictureCacheFile gave.
QString PictureCacheFile();

// Writes the pictures drawn so far to the cache file now, where some are not there yet.
void WritePictureCache();

// The cache file from now on (empty: none, every picture is drawn), forgetting what was read:
// for tests. By default a file in the user's cache folder.
void SetPictureCacheFile(const QString& file);

}  // namespace artwork
