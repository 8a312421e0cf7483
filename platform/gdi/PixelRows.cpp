#include "platform/gdi/PixelRows.h"

namespace platform::gdi {

// Built for AVX2 as well as for the baseline, chosen when the program starts.
__attribute__((target_clones("avx2", "default")))
void PixelsFromBgr24(const uint8_t* __restrict bgr, int32_t count, uint32_t* __restrict pixels) {
    for (int32_t x = 0; x < count; ++x)
        pixels[x] = uint32_t(bgr[3 * x]) | uint32_t(bgr[3 * x + 1]) << 8 |
                    uint32_t(bgr[3 * x + 2]) << 16;
}

__attribute__((target_clones("avx2", "default")))
void Bgr24FromPixels(const uint32_t* __restrict pixels, int32_t count, uint8_t* __restrict bgr) {
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t c = pixels[x];
        bgr[3 * x] = uint8_t(c);
        bgr[3 * x + 1] = uint8_t(c >> 8);
        bgr[3 * x + 2] = uint8_t(c >> 16);
    }
}

}  // namespace platform::gdi
