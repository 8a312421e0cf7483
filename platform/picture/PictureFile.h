#pragma once

// Loading picture files of any kind we read (JPEG, BMP, and whatever Qt's readers take) into
// device bitmaps, and writing a device bitmap as a standard 24-bit .bmp file. Safe to use from
// several threads at once for different files.

#include "platform/gdi/Gdi.h"

#include <QString>

namespace platform::picture {

// The picture at its own size as a new device bitmap (the caller owns it). On failure: null,
// and `error` (when given) receives a description naming the file.
gdi::HBITMAP LoadPictureFile(const QString& path, QString* error = nullptr);

// Writes `bitmap` as a bottom-up 24-bit bitmap file, replacing `path`; the file appears whole
// or not at all. On failure: false, and `error` (when given) receives a description.
bool SaveBmpFile(gdi::HBITMAP bitmap, const QString& path, QString* error = nullptr);

enum class ConversionResult { Converted, NotLoaded, NotSaved };

// Writes the picture file `source` (any kind LoadPictureFile reads) as a bottom-up 24-bit
// bitmap file into `target` itself, with no copy beside it and no wait for the disk: for files
// of our own that need no all-or-nothing replacement, such as temporary copies. A JPEG goes
// from its decoder straight into the file's rows. On failure, `error` (when given) receives a
// description naming the file that could not be loaded or saved.
ConversionResult ConvertToBmpFile(const QString& source, const QString& target,
                                  QString* error = nullptr);

}  // namespace platform::picture
