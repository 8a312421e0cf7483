#pragma once

// Reads Windows and OS/2 bitmap files into 32-bit device bitmaps: 1, 2, 4, 8, 16, 24 and 32 bits
// per pixel, RLE4 and RLE8, bit-field masks, bottom-up and top-down rows, and the 12, 40, 52,
// 56, 64, 108 and 124-byte headers.

#include "platform/gdi/Gdi.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace platform::picture {

// The picture of a bitmap file held in memory as a new device bitmap (the caller owns it), or
// null when the bytes are not a bitmap this reader understands, are cut short or describe an
// absurd size.
gdi::HBITMAP DecodeBmp(const uint8_t* data, size_t size);

// The picture of a bitmap file (LoadImage from a file), or null when it cannot be read.
gdi::HBITMAP LoadBmpFile(const QString& path);

}  // namespace platform::picture
