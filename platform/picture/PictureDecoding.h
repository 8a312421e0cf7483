// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoding a picture of any kind we read from a PictureSource: the work behind PictureFile.h,
// apart from the files, so that it can also be given bytes in memory (the fuzz targets do).
// The kind is told by the first bytes, never by the name: JPEG, PNG, TIFF and WebP by their
// libraries' decoders, BMP by our own reader, the few other kinds Qt reads by itself (GIF, ICO,
// PBM, PGM, PPM, XBM, XPM) by Qt's image readers. Every path checks the picture limit from the
// header and takes its share of the picture memory budget before it decodes.

#include "platform/gdi/Gdi.h"
#include "platform/picture/PictureSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

namespace platform::picture {

// The picture as a new device bitmap (the caller owns it), or null with `reason`. A JPEG, PNG,
// TIFF or WebP picture is given up part way, with the reason Abandoned(), once `*abandon` (when given) turns true.
gdi::HBITMAP DecodePicture(PictureSource& source, QString* reason,
                           const std::atomic<bool>* abandon = nullptr);

// The width and height from the picture's header; false with `reason` when it has none that
// can be read, or is over the picture limit.
bool DecodePictureSize(PictureSource& source, int32_t* width, int32_t* height, QString* reason);

}  // namespace platform::picture
