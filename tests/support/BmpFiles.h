// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bitmap files of the tests' own pictures: a device bitmap written as a standard bottom-up
// 24-bit .bmp file (a 14-byte file header, a 40-byte info header, then rows of blue, green, red,
// each padded with zeros to a multiple of four bytes), for the readers to read.

#include "platform/gdi/Gdi.h"

#include <QString>

namespace testenv {

// Writes `bitmap` to `path`, replacing it whole or not at all. False, with `*error` (when given)
// naming the file and saying why, when it cannot.
bool SaveBmpFile(platform::gdi::HBITMAP bitmap, const QString& path, QString* error = nullptr);

}  // namespace testenv
