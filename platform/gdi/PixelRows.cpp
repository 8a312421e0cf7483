#include "platform/gdi/PixelRows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::gdi {

namespace {

void PixelsFromBgr24Plain(const uint8_t* __restrict bgr, int32_t count, uint32_t* __restrict pixels) {
    for (int32_t x = 0; x < count; ++x)
        pixels[x] = uint32_t(bgr[3 * x]) | uint32_t(bgr[3 * x + 1]) << 8 |
                    uint32_t(bgr[3 * x + 2]) << 16;
}

#if defined(__x86_64__)
// Eight pixels at a time, stored past the caches: a decoded picture is not read again before
// much else has gone through them, and streaming stores spare reading its memory first.
__attribute__((target("avx2"))) void PixelsFromBgr24Avx2(const uint8_t* bgr, int32_t count,
                                                          uint32_t* pixels) {
    int32_t x = 0;
    // Up to an address the streaming stores can take.
    while (x < count && (reinterpret_cast<uintptr_t>(pixels + x) & 31) != 0) {
        PixelsFromBgr24Plain(bgr + 3 * x, 1, pixels + x);
        ++x;
    }
    // Four pixels of each 16-byte half spread to four bytes each, the fourth byte zero.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Each group reads 28 bytes from its start; the last groups of the row are left to the
    // plain loop so that nothing past the row is read.
    for (; x + 8 <= count && 3 * (x + 8) + 4 <= 3 * count; x += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 12));
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(pixels + x), _mm256_shuffle_epi8(both, spread));
    }
    _mm_sfence();
    PixelsFromBgr24Plain(bgr + 3 * x, count - x, pixels + x);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

void PixelsFromBgr24(const uint8_t* bgr, int32_t count, uint32_t* pixels) {
#if defined(__x86_64__)
    if (kHasAvx2) {
        PixelsFromBgr24Avx2(bgr, count, pixels);
        return;
    }
#endif
    PixelsFromBgr24Plain(bgr, count, pixels);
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
