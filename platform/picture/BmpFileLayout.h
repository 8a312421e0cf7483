// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The layout of the bitmap files we write: a 14-byte file header, a 40-byte info header, then
// bottom-up rows of blue, green, red, each padded with zeros to a multiple of four bytes.

#include "platform/gdi/Gdi.h"

#include <cstdint>

namespace platform::picture {

constexpr uint32_t kBmpHeaderBytes =
    sizeof(gdi::BITMAPFILEHEADER) + sizeof(gdi::BITMAPINFOHEADER);

// Bytes of one padded row of `width` pixels.
inline uint32_t BmpRowBytes(int32_t width) { return uint32_t(gdi::DibStride(width, 24)); }

}  // namespace platform::picture
