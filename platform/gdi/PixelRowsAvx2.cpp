// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 path of PixelRows.h. Compiled for AVX2: called only where the processor has it.

#include "platform/gdi/PixelRows.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace platform::gdi {

namespace {

// Eight pixels at a time, stored past the caches: a decoded picture is not read again before
// much else has gone through them, and streaming stores spare reading its memory first.
void PixelsFromBgr24Avx2(const uint8_t* bgr, int32_t count, uint32_t* pixels) {
    const auto plain = pixel_rows::kPlain.pixelsFromBgr24;
    int32_t x = 0;
    // Up to an address the streaming stores can take.
    while (x < count && (reinterpret_cast<uintptr_t>(pixels + x) & 31) != 0) ++x;
    plain(bgr, x, pixels);
    // Four pixels of each 16-byte half spread to four bytes each, the fourth byte zero.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Each group reads 28 bytes, nine pixels and a third, but the group that ends the row, which
    // takes its upper pixels from the 16 bytes that end them, so that nothing past the row is
    // read: a row of a multiple of eight pixels at an aligned address needs no plain loop.
    for (; x + 8 <= count; x += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
        const __m128i high =
            x + 10 <= count
                ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 12))
                : _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 8)), 4);
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(pixels + x), _mm256_shuffle_epi8(both, spread));
    }
    _mm_sfence();
    plain(bgr + 3 * x, count - x, pixels + x);
}

// Sixteen pixels at a time into 48 bytes, stored past the caches like PixelsFromBgr24Avx2's.
void Bgr24FromPixelsAvx2(const uint32_t* pixels, int32_t count, uint8_t* bgr) {
    const auto plain = pixel_rows::kPlain.bgr24FromPixels;
    int32_t x = 0;
    while (x < count && (reinterpret_cast<uintptr_t>(bgr + 3 * x) & 15) != 0) ++x;
    plain(pixels, x, bgr);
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
    plain(pixels + x, count - x, bgr + 3 * x);
}

}  // namespace

const PixelRowLoops pixel_rows::kAvx2 = {PixelsFromBgr24Avx2, Bgr24FromPixelsAvx2};

}  // namespace platform::gdi

#else

namespace platform::gdi {
const PixelRowLoops pixel_rows::kAvx2 = {nullptr, nullptr};  // never chosen: no such processor
}

#endif
