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
    // Each group reads 28 bytes, nine pixels and a third: the last groups of the row are left to
    // the plain loop so that nothing past the row is read.
    for (; x + 10 <= count; x += 8) {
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

namespace {

void Bgr24FromPixelsPlain(const uint32_t* __restrict pixels, int32_t count, uint8_t* __restrict bgr) {
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t c = pixels[x];
        bgr[3 * x] = uint8_t(c);
        bgr[3 * x + 1] = uint8_t(c >> 8);
        bgr[3 * x + 2] = uint8_t(c >> 16);
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time into 48 bytes, stored past the caches like PixelsFromBgr24Avx2's.
__attribute__((target("avx2"))) void Bgr24FromPixelsAvx2(const uint32_t* pixels, int32_t count,
                                                          uint8_t* bgr) {
    int32_t x = 0;
    while (x < count && (reinterpret_cast<uintptr_t>(bgr + 3 * x) & 15) != 0) {
        Bgr24FromPixelsPlain(pixels + x, 1, bgr + 3 * x);
        ++x;
    }
    // Four pixels' blue, green and red into the low twelve bytes.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (; x + 16 <= count; x += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(pixels + x);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(in), pack);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), pack);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), pack);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), pack);
        auto* out = reinterpret_cast<__m128i*>(bgr + 3 * x);
        _mm_stream_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_stream_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_stream_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    _mm_sfence();
    Bgr24FromPixelsPlain(pixels + x, count - x, bgr + 3 * x);
}
#endif

}  // namespace

void Bgr24FromPixels(const uint32_t* pixels, int32_t count, uint8_t* bgr) {
#if defined(__x86_64__)
    if (kHasAvx2) {
        Bgr24FromPixelsAvx2(pixels, count, bgr);
        return;
    }
#endif
    Bgr24FromPixelsPlain(pixels, count, bgr);
}

}  // namespace platform::gdi
