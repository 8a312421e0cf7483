#include "platform/gdi/NearestColourVectors.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::gdi::nearest {

#if defined(__x86_64__)

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

namespace {

#define REELKIN_AVX2 __attribute__((target("avx2")))

// (c >> shift) & mask for eight colours.
REELKIN_AVX2 inline __m256i Bits(__m256i c, int shift, int mask) {
    return _mm256_and_si256(_mm256_srli_epi32(c, shift), _mm256_set1_epi32(mask));
}

template <GroupLoop Loop>
REELKIN_AVX2 int32_t MapGroups(const uint16_t* cellBlock, const uint8_t* answers,
                               const uint32_t* colours, uint8_t* indices, int32_t count,
                               GroupCounts* counts) {
    const __m256i unfilled = _mm256_set1_epi32(0xFFFF), lastShared = _mm256_set1_epi32(255);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + i));
        const __m256i cell =
            _mm256_or_si256(_mm256_or_si256(Bits(c, 6, 0x3F000), Bits(c, 4, 0xFC0)), Bits(c, 2, 0x3F));
        const __m256i firstCell = _mm256_permutevar8x32_epi32(cell, _mm256_setzero_si256());
        const bool oneCell = _mm256_movemask_epi8(_mm256_cmpeq_epi32(cell, firstCell)) == -1;
        counts->oneCell += oneCell;
        if (Loop == GroupLoop::SameCell && oneCell) {
            const uint32_t block = cellBlock[uint32_t(_mm256_cvtsi256_si32(cell))];
            if (block < 256) {
                std::memset(indices + i, int(block), 8);
                continue;
            }
        }
        __m256i answer = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(cellBlock), cell, 2), unfilled);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(answer, unfilled)) != 0) break;
        const bool own = _mm256_movemask_epi8(_mm256_cmpgt_epi32(answer, lastShared)) != 0;
        counts->own += own;
        if (Loop == GroupLoop::Always || own) {
            const __m256i place =
                _mm256_or_si256(_mm256_or_si256(Bits(c, 12, 0x30), Bits(c, 6, 0xC)), Bits(c, 0, 3));
            const __m256i at = _mm256_add_epi32(_mm256_slli_epi32(answer, 6), place);
            answer = _mm256_and_si256(
                _mm256_i32gather_epi32(reinterpret_cast<const int*>(answers), at, 1),
                _mm256_set1_epi32(0xFF));
        }
        const __m256i words = _mm256_packus_epi32(answer, answer);  // within each 128-bit half
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const auto low = uint32_t(_mm256_extract_epi32(bytes, 0));
        const auto high = uint32_t(_mm256_extract_epi32(bytes, 4));
        std::memcpy(indices + i, &low, 4);
        std::memcpy(indices + i + 4, &high, 4);
    }
    return i;
}

}  // namespace

int32_t MapGroupsAvx2(GroupLoop loop, const uint16_t* cellBlock, const uint8_t* answers,
                      const uint32_t* colours, uint8_t* indices, int32_t count, GroupCounts* counts) {
    switch (loop) {
    case GroupLoop::Branch:
        return MapGroups<GroupLoop::Branch>(cellBlock, answers, colours, indices, count, counts);
    case GroupLoop::Always:
        return MapGroups<GroupLoop::Always>(cellBlock, answers, colours, indices, count, counts);
    case GroupLoop::SameCell:
        return MapGroups<GroupLoop::SameCell>(cellBlock, answers, colours, indices, count, counts);
    }
    return 0;
}

#else

bool HasAvx2() { return false; }
int32_t MapGroupsAvx2(GroupLoop, const uint16_t*, const uint8_t*, const uint32_t*, uint8_t*,
                      int32_t, GroupCounts*) {
    return 0;
}

#endif

}  // namespace platform::gdi::nearest
