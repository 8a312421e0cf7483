// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 block loop of the Motion JPEG encoder: a block's eight rows in eight registers, the
// DCT down the columns, a transpose, and the DCT along the rows. Called only where the processor
// has AVX2.

#include "media/MotionJpegBlockLoops.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace media::mjpeg {

#if defined(__x86_64__)

namespace {

// Eight floats, one lane of the shared transform each.
struct Lanes {
    __m256 v;
    Lanes() = default;
    Lanes(__m256 value) : v(value) {}
    explicit Lanes(float value) : v(_mm256_set1_ps(value)) {}
};
inline Lanes operator+(Lanes a, Lanes b) { return _mm256_add_ps(a.v, b.v); }
inline Lanes operator-(Lanes a, Lanes b) { return _mm256_sub_ps(a.v, b.v); }
inline Lanes operator*(Lanes a, Lanes b) { return _mm256_mul_ps(a.v, b.v); }

inline void Transpose(Lanes r[8]) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0].v, r[1].v), t1 = _mm256_unpackhi_ps(r[0].v, r[1].v);
    const __m256 t2 = _mm256_unpacklo_ps(r[2].v, r[3].v), t3 = _mm256_unpackhi_ps(r[2].v, r[3].v);
    const __m256 t4 = _mm256_unpacklo_ps(r[4].v, r[5].v), t5 = _mm256_unpackhi_ps(r[4].v, r[5].v);
    const __m256 t6 = _mm256_unpacklo_ps(r[6].v, r[7].v), t7 = _mm256_unpackhi_ps(r[6].v, r[7].v);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Quantise() on eight coefficients at once.
inline __m256i QuantiseLanes(__m256 values, const float* reciprocal, const float* rounding) {
    const __m256 scaled = _mm256_mul_ps(values, _mm256_load_ps(reciprocal));
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), scaled);
    __m256i level = _mm256_cvttps_epi32(_mm256_add_ps(magnitude, _mm256_load_ps(rounding)));
    level = _mm256_min_epi32(level, _mm256_set1_epi32(kLargestCoefficient));
    return _mm256_sign_epi32(level, _mm256_castps_si256(scaled));
}

void BlockRow(const uint8_t* samples, ptrdiff_t stride, int32_t blocks, const Quantiser& quantiser,
              int16_t* coefficients, uint64_t* nonzero) {
    const Lanes centre(kSampleCentre);
    for (int32_t block = 0; block < blocks; ++block, samples += 8, coefficients += 64) {
        Lanes lines[8];
        for (int32_t row = 0; row < 8; ++row) {
            const __m128i bytes =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + row * stride));
            lines[row] = Lanes(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes))) - centre;
        }
        ForwardDct8(lines);
        Transpose(lines);
        ForwardDct8(lines);
        __m256i packed[4];  // 16 coefficients each, in order
        for (int32_t pair = 0; pair < 4; ++pair) {
            const int32_t k = pair * 16;
            const __m256i first = QuantiseLanes(lines[2 * pair].v, quantiser.reciprocal + k,
                                                quantiser.rounding + k);
            const __m256i second = QuantiseLanes(lines[2 * pair + 1].v,
                                                 quantiser.reciprocal + k + 8,
                                                 quantiser.rounding + k + 8);
            packed[pair] = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(coefficients + k), packed[pair]);
        }
        // Bytes that are zero where the coefficients are (saturated, a coefficient keeps its
        // sign), in order, then a bit each.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i low = _mm256_permute4x64_epi64(_mm256_packs_epi16(packed[0], packed[1]), 0xD8);
        const __m256i high = _mm256_permute4x64_epi64(_mm256_packs_epi16(packed[2], packed[3]), 0xD8);
        const uint32_t lowZero = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)));
        const uint32_t highZero = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
        nonzero[block] = ~(uint64_t(highZero) << 32 | lowZero);
    }
}

}  // namespace

const BlockLoops kAvx2Blocks = {BlockRow};

#else

const BlockLoops kAvx2Blocks = {nullptr};  // never chosen: no such processor

#endif

}  // namespace media::mjpeg
