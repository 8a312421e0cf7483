// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a bitmap's pixels as an 8-bit DIB.

#include "platform/gdi/Gdi.h"

#include <cstdint>

namespace platform::gdi {

// GetDIBits into an 8-bit format (`info`: biBitCount 8, uncompressed, rows bottom-up of
// DibStride(width, 8) bytes): each pixel of the bitmap's top rows becomes the index of the nearest
// colour of `info`'s colour table; an 8-bit section gives its own indices, which its own
// colour table colours. Rows are counted and taken as GetDIBits takes them; a bitmap
// narrower or lower than the header leaves the rest of `bits` untouched. Returns the number of
// lines copied, 0 on failure.
int32_t GetDIBits(HDC dc, HBITMAP bitmap, uint32_t startLine, uint32_t lines, uint8_t* bits,
                  const BITMAPINFO256* info, uint32_t usage);

}  // namespace platform::gdi
