// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 path of PictureScaler: its loops compiled for AVX2, and the pixels of narrow sums made
// a whole pixel at a time. Called only where the processor has it.

#include "media/ScalingLoops.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace media {

namespace {

// SumRows for 32-bit sums: 32 bytes at a time summed down every row in registers, so that the
// sums are written once.
void SumNarrowRowsAvx2(uint32_t* __restrict sums, const uint8_t* const* rows, const uint32_t* weights,
                       int64_t rowCount, int64_t count, bool adding) {
    __m256i w[kRowsSummedAtOnce];
    for (int64_t k = 0; k < rowCount; ++k) w[k] = _mm256_set1_epi32(int32_t(weights[k]));
    const auto widened = [](const uint8_t* bytes) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
    };
    int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
        if (adding) {
            const auto* in = reinterpret_cast<const __m256i*>(sums + i);
            a = _mm256_loadu_si256(in);
            b = _mm256_loadu_si256(in + 1);
            c = _mm256_loadu_si256(in + 2);
            d = _mm256_loadu_si256(in + 3);
        }
        for (int64_t k = 0; k < rowCount; ++k) {
            const uint8_t* bytes = rows[k] + i;
            a = _mm256_add_epi32(a, _mm256_mullo_epi32(w[k], widened(bytes)));
            b = _mm256_add_epi32(b, _mm256_mullo_epi32(w[k], widened(bytes + 8)));
            c = _mm256_add_epi32(c, _mm256_mullo_epi32(w[k], widened(bytes + 16)));
            d = _mm256_add_epi32(d, _mm256_mullo_epi32(w[k], widened(bytes + 24)));
        }
        auto* out = reinterpret_cast<__m256i*>(sums + i);
        _mm256_storeu_si256(out, a);
        _mm256_storeu_si256(out + 1, b);
        _mm256_storeu_si256(out + 2, c);
        _mm256_storeu_si256(out + 3, d);
    }
    for (; i < count; ++i) {
        uint32_t sum = adding ? sums[i] : 0;
        for (int64_t k = 0; k < rowCount; ++k) sum += weights[k] * uint32_t(rows[k][i]);
        sums[i] = sum;
    }
}

// MakePixels for 32-bit sums: a pixel's four bytes are one vector throughout.
void MakeNarrowPixelsAvx2(const ScalingSide::Taps* __restrict taps, int64_t columns,
                          const uint32_t* __restrict sums, int64_t from, double scale,
                          uint32_t* out, ptrdiff_t step) {
    const __m128 scales = _mm_set1_ps(float(scale));
    const __m128 half = _mm_set1_ps(0.5f);
    // The low byte of the first three lanes, in their order in memory; the fourth byte zero.
    const __m128i bytes = _mm_setr_epi8(0, 4, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto load = [](const uint32_t* lanes) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
    };
    for (int64_t c = 0; c < columns; ++c, out += step) {
        const ScalingSide::Taps& t = taps[c];
        const uint32_t* lanes = sums + kScalingLanes * (t.first - from);
        __m128i total = _mm_mullo_epi32(_mm_set1_epi32(int32_t(t.firstWeight)), load(lanes));
        if (t.count > 1) {
            __m128i middle = _mm_setzero_si128();
            for (int64_t k = 1; k + 1 < t.count; ++k)
                middle = _mm_add_epi32(middle, load(lanes + kScalingLanes * k));
            total = _mm_add_epi32(total, _mm_mullo_epi32(_mm_set1_epi32(int32_t(t.middleWeight)), middle));
            total = _mm_add_epi32(total, _mm_mullo_epi32(_mm_set1_epi32(int32_t(t.lastWeight)),
                                                         load(lanes + kScalingLanes * (t.count - 1))));
        }
        const __m128 scaled = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(total), scales), half);
        *out = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi8(_mm_cvttps_epi32(scaled), bytes)));
    }
}

}  // namespace

const ScalingLoops scaling::kAvx2 = {
    {SumNarrowRowsAvx2, SumAcross<uint32_t, uint32_t>, WritePixels<uint32_t>, MakeNarrowPixelsAvx2},
    kStripLoops<uint32_t, uint64_t>,
    kStripLoops<uint64_t, uint64_t>,
};

}  // namespace media

#else

namespace media {
const ScalingLoops scaling::kAvx2 = {};  // never chosen: no such processor
}

#endif
