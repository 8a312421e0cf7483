// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/FourthBytes.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::picture {

void ClearFourthBytes(uint8_t* pixels, int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a byte at a time, this was a quarter of a JPEG's decoding.
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= width; x += 4) {
        auto* const block = reinterpret_cast<__m128i*>(pixels + 4 * size_t(x));
        _mm_storeu_si128(block, _mm_and_si128(_mm_loadu_si128(block), colours));
    }
#endif
    for (; x < width; ++x) pixels[4 * size_t(x) + 3] = 0;
}

}  // namespace platform::picture
