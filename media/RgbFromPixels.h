// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rearranges 32-bit pixels 0x00RRGGBB (rows top-down) into the 8-bit RGB formats that lossless
// encoders take: packed three bytes a pixel, or planar. Bytes are only moved, so the result is
// the one any other way of making these formats from the same colours gives.

#include <cstdint>

namespace media {

// The first `height` rows of `width` pixels, `stridePixels` apart, as packed rows of red, green
// and blue bytes (`redFirst`) or of blue, green and red, `outStride` bytes apart.
void PackedRgbFromPixels(const uint32_t* pixels, int32_t stridePixels, int32_t width,
                         int32_t height, bool redFirst, uint8_t* out, int32_t outStride);

// The same as three planes, green, blue and red (the order of libavutil's GBRP), each row of a
// plane `planeStrides[i]` bytes apart.
void PlanarRgbFromPixels(const uint32_t* pixels, int32_t stridePixels, int32_t width,
                         int32_t height, uint8_t* const planes[3], const int32_t planeStrides[3]);

}  // namespace media
