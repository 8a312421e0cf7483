// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading picture files of any kind we read (JPEG, PNG, TIFF, WebP, BMP, and the few other kinds
// Qt's own readers take) into device bitmaps. Safe to use from several threads at once for
// different files.
//
// Only regular files are read, and only as far as their pictures need; every picture is checked
// against the picture limit (gdi::kMaxBitmapPixels) from its header before it is decoded, and
// pictures decoded at the same time share one memory budget (PictureMemoryBudget.h). Failures
// name the file given and say why.

#include "platform/gdi/Gdi.h"

#include <QString>

#include <atomic>
#include <cstdint>

namespace platform::picture {

// The picture at its own size as a new device bitmap (the caller owns it). On failure: null,
// and `error` (when given) receives a description naming the file. A JPEG, PNG, TIFF or WebP
// picture is given up part way, with the reason Abandoned(), once `*abandon` (when given) turns true.
gdi::HBITMAP LoadPictureFile(const QString& path, QString* error = nullptr,
                             const std::atomic<bool>* abandon = nullptr);

// The width and height that the picture file's header gives, read without its pixels. False,
// with `error` naming the file and saying why, when it cannot be read or is over the limit.
bool ReadPictureSize(const QString& path, int32_t* width, int32_t* height,
                     QString* error = nullptr);

}  // namespace platform::picture
