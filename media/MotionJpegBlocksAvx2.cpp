// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 block loop of the Motion JPEG encoder: a block's eight rows in eight registers, the
// DCT down the columns, a transpose, the DCT along the rows, then each coefficient quantised to
// its word, eight at a time, and the zig-zag mask of those that are not zero. Called only where
// the processor has AVX2.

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

// Quantise() on eight coefficients at once: their magnitudes in `*magnitudes`, their signs
// (all ones where negative) in `*negative`; their words (ValueWord, any word for a zero
// coefficient) are returned.
inline __m256i QuantiseLanes(__m256 values, const float* reciprocal, const float* rounding,
                             __m256i* magnitudes, __m256i* negative) {
    const __m256 scaled = _mm256_mul_ps(values, _mm256_load_ps(reciprocal));
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), scaled);
    // Limited before it is rounded down rather than after, which gives the same level.
    const __m256 limited = _mm256_min_ps(_mm256_add_ps(magnitude, _mm256_load_ps(rounding)),
                                         _mm256_set1_ps(float(kLargestCoefficient)));
    *magnitudes = _mm256_cvttps_epi32(limited);
    *negative = _mm256_srai_epi32(_mm256_castps_si256(scaled), 31);
    // The size is the exponent of the limited magnitude less 126 (rounding down to a level of
    // 1 or more keeps the exponent): taken from the float's bits moved down so that the
    // exponent comes above bit 16, its low half then replaced by the extra bits (a negative
    // value less one is the complement of its magnitude).
    const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(limited), 7);
    const __m256i size = _mm256_sub_epi32(exponent, _mm256_set1_epi32(126 << 16));
    const __m256i bits = _mm256_xor_si256(*magnitudes, *negative);
    return _mm256_blend_epi16(bits, size, 0xAA);
}

// For each register of eight magnitudes (in the loops' order) and each set of them that is
// zero (bit j for its j-th lane), the zig-zag positions of those that are not.
struct ZigzagBits {
    uint64_t ofZero[8][256];
};
constexpr ZigzagBits MakeZigzagBits() {
    ZigzagBits bits{};
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t zero = 0; zero < 256; ++zero)
            for (int32_t j = 0; j < 8; ++j)
                if (!(zero >> j & 1))
                    bits.ofZero[r][zero] |= uint64_t(1) << kZigzagTables.zigzagOfLoop[8 * r + j];
    return bits;
}
constexpr ZigzagBits kZigzagBits = MakeZigzagBits();

// Bit k for each zig-zag position k whose magnitude in `levels` (the loops' order) is not zero.
inline uint64_t ZigzagNonzero(const __m256i levels[8]) {
    uint64_t nonzero = 0;
    for (int32_t r = 0; r < 8; ++r) {
        const __m256i isZero = _mm256_cmpeq_epi32(levels[r], _mm256_setzero_si256());
        nonzero |= kZigzagBits.ofZero[r][_mm256_movemask_ps(_mm256_castsi256_ps(isZero))];
    }
    return nonzero;
}

void BlockRow(const uint8_t* samples, ptrdiff_t stride, int32_t blocks, const Quantiser& quantiser,
              uint32_t* words, uint64_t* nonzero) {
    const Lanes centre(kSampleCentre);
    for (int32_t block = 0; block < blocks; ++block, samples += 8, words += kBlockCoefficients) {
        Lanes lines[8];
        for (int32_t row = 0; row < 8; ++row) {
            const __m128i bytes =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + row * stride));
            lines[row] = Lanes(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes))) - centre;
        }
        ForwardDct8(lines);
        Transpose(lines);
        ForwardDct8(lines);
        __m256i levels[8];  // magnitudes
        for (int32_t i = 0; i < 8; ++i) {
            __m256i negative;
            __m256i word = QuantiseLanes(lines[i].v, quantiser.reciprocal + 8 * i,
                                         quantiser.rounding + 8 * i, &levels[i], &negative);
            if (i == 0) {  // the DC coefficient itself
                const __m256i value =
                    _mm256_sub_epi32(_mm256_xor_si256(levels[0], negative), negative);
                word = _mm256_blend_epi32(word, value, 1);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 8 * i), word);
        }
        nonzero[block] = ZigzagNonzero(levels);
    }
}

}  // namespace

const BlockLoops kAvx2Blocks = {BlockRow};

#else

const BlockLoops kAvx2Blocks = {nullptr};  // never chosen: no such processor

#endif

}  // namespace media::mjpeg
