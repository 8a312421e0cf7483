// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads Windows and OS/2 bitmap files into 32-bit device bitmaps: 1, 2, 4, 8, 16, 24 and 32 bits
// per pixel, RLE4 and RLE8, bit-field masks, bottom-up and top-down rows, and the 12, 40, 52,
// 56, 64, 108 and 124-byte headers.
//
// The headers are read first; then only the bytes that the picture they describe needs, a band
// of rows at a time, so that memory follows the picture's size and never the file's.

#include "platform/gdi/Gdi.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace platform::picture {

class PictureSource;

// The picture of the bitmap file in `source` as a new device bitmap (the caller owns it), or
// null when it is not a bitmap this reader understands, is cut short or is over the picture
// limit; `reason` (when given) then says which.
gdi::HBITMAP ReadBmp(PictureSource& source, QString* reason = nullptr);

// The width and height that the headers of the bitmap file in `source` give, read without
// its pixels; false, with `reason`, when they are not those of a picture this reader takes.
bool ReadBmpSize(PictureSource& source, int32_t* width, int32_t* height, QString* reason);

// ReadBmp over a bitmap file held in memory.
gdi::HBITMAP DecodeBmp(const uint8_t* data, size_t size, QString* reason = nullptr);

// The picture of a bitmap file (LoadImage from a file), or null when it cannot be read; `error`
// (when given) then receives a description that names the file and says why.
gdi::HBITMAP LoadBmpFile(const QString& path, QString* error = nullptr);

}  // namespace platform::picture
