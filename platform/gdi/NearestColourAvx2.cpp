// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 path of NearestColour: eight colours at a time through the cells and their blocks.
// Compiled for AVX2: made only where the processor has it.

#include "platform/gdi/NearestColourCells.h"
#include "platform/gdi/NearestColourPaths.h"

#include <cstring>

#if defined(__x86_64__)

#include <immintrin.h>

namespace platform::gdi::nearest {

namespace {

// How a group of eight colours is mapped. Branch: the answers are gathered only for groups that
// meet a cell of its own block (elsewhere the block number is the answer); that pays where such
// groups are rare and costs a mispredicted branch where they are common. Always: the answers
// are gathered for every group. SameCell: as Branch, but a group whose colours all lie in one
// cell of a shared block takes its answer from one plain look-up; that pays in smooth pictures.
enum class GroupLoop : uint8_t { Branch, Always, SameCell };

// Of the groups mapped: those that needed the second look-up, and those within one cell.
struct GroupCounts {
    int32_t own = 0, oneCell = 0;
};

// (c >> shift) & mask for eight colours.
inline __m256i Bits(__m256i c, int shift, int mask) {
    return _mm256_and_si256(_mm256_srli_epi32(c, shift), _mm256_set1_epi32(mask));
}

// Eight colours at a time: the cells' block numbers, then the answers. Stops before the first
// group that meets a cell not yet filled; returns how many colours it mapped.
template <GroupLoop Loop>
int32_t MapGroups(const uint16_t* cellBlock, const uint8_t* answers, const uint32_t* colours,
                  uint8_t* indices, int32_t count, GroupCounts* counts) {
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

int32_t MapGroupsBy(GroupLoop loop, const uint16_t* cellBlock, const uint8_t* answers,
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

class Avx2Path final : public Path {
public:
    explicit Avx2Path(Cells& cells) : cells_(cells) { cells_.Allocate(); }

    void MapRun(const uint32_t* colours, uint8_t* indices, int32_t count) override {
        const uint8_t* answers = cells_.Answers();
        const uint16_t* cellBlock = cells_.CellBlocks();
        for (int32_t i = 0; i < count; ++i) {
            // Neighbouring rows are alike: the last row's mix of groups chooses the loop for this
            // one. Over three quarters within one cell: SameCell; else over a quarter needing the
            // second look-up: Always; else Branch.
            GroupCounts counts;
            const int32_t done =
                MapGroupsBy(groupLoop_, cellBlock, answers, colours + i, indices + i, count - i, &counts);
            const int32_t groups = done / 8;
            if (groups >= 8) {
                groupLoop_ = counts.oneCell * 4 > groups * 3 ? GroupLoop::SameCell
                             : counts.own * 4 > groups      ? GroupLoop::Always
                                                            : GroupLoop::Branch;
            }
            i += done;
            if (i == count) break;
            // One colour at a time: the row's tail, and a colour whose cell is not yet filled.
            indices[i] = cells_.Lookup(colours[i]);
        }
    }

private:
    Cells& cells_;
    GroupLoop groupLoop_ = GroupLoop::Branch;  // how the last row's groups were best mapped
};

}  // namespace

const Paths kAvx2Paths = {[](Cells& cells, simd::InstructionSet) -> Path* { return new Avx2Path(cells); }};

}  // namespace platform::gdi::nearest

#else

namespace platform::gdi::nearest {
const Paths kAvx2Paths = {nullptr};  // never chosen: no such processor
}

#endif
