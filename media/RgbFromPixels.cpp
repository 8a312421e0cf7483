// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/RgbFromPixels.h"

#include <cstddef>

namespace media {

// Writes 3 x width bytes per row and leaves any padding up to outStride as it was.
void PackedRgbFromPixels(const uint32_t* pixels, int32_t stridePixels, int32_t width,
                         int32_t height, bool redFirst, uint8_t* out, int32_t outStride) {
    // Pixel 0x00112233 comes out as bytes 11 22 33 when redFirst, else 33 22 11; shifting the
    // value gives this on either byte order.
    const int first = redFirst ? 16 : 0;
    const int last = redFirst ? 0 : 16;
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying, so that a large picture's row offset is not worked out in 32
        // bits.
        const uint32_t* in = pixels + ptrdiff_t(y) * stridePixels;
        uint8_t* row = out + ptrdiff_t(y) * outStride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = in[x];
            row[3 * x] = uint8_t(pixel >> first);
            row[3 * x + 1] = uint8_t(pixel >> 8);
            row[3 * x + 2] = uint8_t(pixel >> last);
        }
    }
}

// Each plane steps by its own stride, so the three may be padded differently.
void PlanarRgbFromPixels(const uint32_t* pixels, int32_t stridePixels, int32_t width,
                         int32_t height, uint8_t* const planes[3], const int32_t planeStrides[3]) {
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* in = pixels + ptrdiff_t(y) * stridePixels;
        uint8_t* green = planes[0] + ptrdiff_t(y) * planeStrides[0];
        uint8_t* blue = planes[1] + ptrdiff_t(y) * planeStrides[1];
        uint8_t* red = planes[2] + ptrdiff_t(y) * planeStrides[2];
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = in[x];
            // The casts keep the low eight bits: 0x00112233 gives green 22, blue 33, red 11.
            green[x] = uint8_t(pixel >> 8);
            blue[x] = uint8_t(pixel);
            red[x] = uint8_t(pixel >> 16);
        }
    }
}

}  // namespace media
