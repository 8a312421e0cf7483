// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX-512 path of NearestColour. Compiled for AVX-512 (F, BW, VL, VBMI, VBMI2): made only
// where the processor has it.
//
// A run of colours is first mapped through two grids of 8 x 8 x 8 coarse cells of about
// 32 x 32 x 32 colours, one shifted by half a cell, whose answers (one entry nearest throughout,
// or "mixed") sit in sixteen registers; only the colours in mixed coarse cells of both grids go
// on to the cells, and only those of cells with their own blocks on to the blocks. Each step
// gathers the colours that need the next one, and the answers are spread back into place. For
// tables of at most 16 distinct colours the colours that the coarse cells leave are not looked
// up but worked out directly, with dot products of bytes.

#include "platform/gdi/NearestColour.h"
#include "platform/gdi/NearestColourCells.h"
#include "platform/gdi/NearestColourPaths.h"
#include "platform/simd/CpuFeatures.h"

#include <climits>
#include <cstring>

#if defined(__x86_64__)

// GCC 12 warns of the deliberately undefined registers inside its own AVX-512 intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

namespace platform::gdi::nearest {

namespace {

constexpr uint32_t kCoarseCells = 8 * 8 * 8;

// Byte `low` of colours 0-31 of a pair of registers to the low half, byte `high` to the high
// half.
struct ByteIndex {
    alignas(64) uint8_t at[64];
};
constexpr ByteIndex PlaneIndex(int low, int high) {
    ByteIndex x{};
    for (int j = 0; j < 32; ++j) {
        x.at[j] = uint8_t(4 * j + low);
        x.at[32 + j] = uint8_t(4 * j + high);
    }
    return x;
}
constexpr ByteIndex kRedGreen = PlaneIndex(2, 1), kBlue = PlaneIndex(0, 0);

// Ternary logic 0xEA: (a & b) | c.
inline __m512i AndOr(__m512i a, __m512i b, __m512i c) {
    return _mm512_ternarylogic_epi32(a, b, c, 0xEA);
}

// The answers of one grid of coarse cells, held in eight registers, for 64 colours given as
// their red, green and blue bytes: each colour's cell is looked up in all four quarters of the
// table at once (a quarter is 128 cells of the same red >> 6), and red's top two bits choose
// the quarter.
inline __m512i GridAnswers(const __m512i* table, __m512i red, __m512i green, __m512i blue) {
    // Within a quarter: (red bit 5) << 6 | (green >> 5) << 3 | blue >> 5.
    const __m512i b = _mm512_and_si512(_mm512_srli_epi16(blue, 5), _mm512_set1_epi8(0x07));
    const __m512i gb = AndOr(_mm512_srli_epi16(green, 2), _mm512_set1_epi8(0x38), b);
    const __m512i cell = AndOr(_mm512_add_epi8(red, red), _mm512_set1_epi8(0x40), gb);
    const __m512i q0 = _mm512_permutex2var_epi8(table[0], cell, table[1]);
    const __m512i q1 = _mm512_permutex2var_epi8(table[2], cell, table[3]);
    const __m512i q2 = _mm512_permutex2var_epi8(table[4], cell, table[5]);
    const __m512i q3 = _mm512_permutex2var_epi8(table[6], cell, table[7]);
    const __mmask64 bit6 = _mm512_test_epi8_mask(red, _mm512_set1_epi8(0x40));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(red), _mm512_mask_blend_epi8(bit6, q0, q1),
                                  _mm512_mask_blend_epi8(bit6, q2, q3));
}

// The coarse answers for 64 colours from the two grids (sixteen registers): the first grid's,
// or where that is `mixed`, the second's.
inline __m512i CoarseAnswers(const __m512i* tables, __m512i mixed, __m512i c0, __m512i c1,
                                            __m512i c2, __m512i c3) {
    const __m512i redGreen = _mm512_load_si512(kRedGreen.at), blueIndex = _mm512_load_si512(kBlue.at);
    const __m512i ab = _mm512_permutex2var_epi8(c0, redGreen, c1);
    const __m512i cd = _mm512_permutex2var_epi8(c2, redGreen, c3);
    const __m512i red = _mm512_shuffle_i64x2(ab, cd, 0x44), green = _mm512_shuffle_i64x2(ab, cd, 0xEE);
    const __m512i blue = _mm512_shuffle_i64x2(_mm512_permutex2var_epi8(c0, blueIndex, c1),
                                              _mm512_permutex2var_epi8(c2, blueIndex, c3), 0x44);
    const __m512i first = GridAnswers(tables, red, green, blue);
    const __m512i half = _mm512_set1_epi8(16);
    const __m512i second = GridAnswers(tables + 8, _mm512_adds_epu8(red, half), _mm512_adds_epu8(green, half),
                                       _mm512_adds_epu8(blue, half));
    return _mm512_mask_blend_epi8(_mm512_cmpeq_epi8_mask(first, mixed), first, second);
}

// Appends the values of the lanes marked in `lanes` to `list` at *length.
inline void Append(__m512i values, uint32_t lanes, uint32_t* list, int32_t* length) {
    _mm512_storeu_si512(list + *length, _mm512_maskz_compress_epi32(__mmask16(lanes), values));
    *length += __builtin_popcount(lanes & 0xFFFF);
}

// Maps 64 colours through the coarse cells; those of mixed cells among the lanes in `own` are
// appended to the pending ones. Returns their places.
inline uint64_t MapCoarse64(const __m512i* tables, __m512i mixed, const uint32_t* colours,
                                           uint8_t* indices, uint64_t own, uint32_t* pending,
                                           int32_t* pendingCount) {
    const __m512i c0 = _mm512_loadu_si512(colours), c1 = _mm512_loadu_si512(colours + 16),
                  c2 = _mm512_loadu_si512(colours + 32), c3 = _mm512_loadu_si512(colours + 48);
    const __m512i answers = CoarseAnswers(tables, mixed, c0, c1, c2, c3);
    _mm512_storeu_si512(indices, answers);
    const uint64_t marked = _mm512_mask_cmpeq_epi8_mask(own, answers, mixed);
    if (marked != 0) {
        Append(c0, uint32_t(marked), pending, pendingCount);
        Append(c1, uint32_t(marked >> 16), pending, pendingCount);
        Append(c2, uint32_t(marked >> 32), pending, pendingCount);
        Append(c3, uint32_t(marked >> 48), pending, pendingCount);
    }
    return marked;
}

// Maps `count` colours through two grids of coarse cells, whose 2 x 512 answers are `coarse`:
// the first has cell (r >> 5, g >> 5, b >> 5), the second the same of min(v + 16, 255). The
// colours of cells marked `mixed` in both are copied in order to `pending` (which must have
// room for 16 more), and their places are marked in `pendingPlaces`, a bit a colour. Returns
// how many there are.
int32_t MapCoarse(const uint8_t* coarse, uint8_t mixed, const uint32_t* colours,
                                       uint8_t* indices, int32_t count, uint32_t* pending,
                                       uint64_t* pendingPlaces) {
    __m512i tables[16];
    for (int k = 0; k < 16; ++k) tables[k] = _mm512_loadu_si512(coarse + 64 * k);
    const __m512i mark = _mm512_set1_epi8(char(mixed));
    int32_t pendingCount = 0;
    int32_t at = 0;
    for (; at + 64 <= count; at += 64)
        pendingPlaces[at / 64] = MapCoarse64(tables, mark, colours + at, indices + at, ~uint64_t(0),
                                             pending, &pendingCount);
    if (at < count) {
        // The last colours go through a padded copy.
        const int32_t left = count - at;
        uint32_t tail[64] = {};
        uint8_t tailIndices[64];
        std::memcpy(tail, colours + at, size_t(left) * 4);
        pendingPlaces[at / 64] = MapCoarse64(tables, mark, tail, tailIndices, (uint64_t(1) << left) - 1,
                                             pending, &pendingCount);
        std::memcpy(indices + at, tailIndices, size_t(left));
    }
    return pendingCount;
}

// Maps colours from `from` to `count` (both multiples of 16) through their cells: the answer
// where the cell's block is shared, else the block number's low byte, with the colour's place
// in the answers added to `blockPlaces` (at *ownCount, which it advances) and its own place
// marked in `ownPlaces`, which must start cleared. Returns `count`, or where it stopped before
// sixteen colours that meet a cell not yet filled.
int32_t MapCells(const uint16_t* cellBlock, const uint32_t* colours, uint8_t* indices,
                                      int32_t from, int32_t count, uint32_t* blockPlaces,
                                      uint64_t* ownPlaces, int32_t* ownCount) {
    const __m512i unfilled = _mm512_set1_epi32(0xFFFF), lastShared = _mm512_set1_epi32(255);
    int32_t owned = *ownCount;
    int32_t i = from;
    for (; i < count; i += 16) {
        const __m512i c = _mm512_loadu_si512(colours + i);
        const __m512i cell = AndOr(_mm512_srli_epi32(c, 6), _mm512_set1_epi32(0x3F000),
                                   AndOr(_mm512_srli_epi32(c, 4), _mm512_set1_epi32(0xFC0),
                                         _mm512_and_si512(_mm512_srli_epi32(c, 2), _mm512_set1_epi32(0x3F))));
        // Whole aligned words, so that no read straddles two cache lines; odd cells take the
        // top half.
        const __m512i pair = _mm512_i32gather_epi32(_mm512_srli_epi32(cell, 1), cellBlock, 4);
        const __m512i halfShift = _mm512_slli_epi32(_mm512_and_si512(cell, _mm512_set1_epi32(1)), 4);
        const __m512i block = _mm512_and_si512(_mm512_srlv_epi32(pair, halfShift), unfilled);
        if (_mm512_cmpeq_epi32_mask(block, unfilled) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), _mm512_cvtepi32_epi8(block));
        // Without a branch on whether any cell has its own block: that varies too much to guess.
        const __mmask16 own = _mm512_cmpgt_epu32_mask(block, lastShared);
        ownPlaces[i / 64] |= uint64_t(own) << (i % 64);
        const __m512i place = AndOr(_mm512_srli_epi32(c, 12), _mm512_set1_epi32(0x30),
                                    AndOr(_mm512_srli_epi32(c, 6), _mm512_set1_epi32(0xC),
                                          _mm512_and_si512(c, _mm512_set1_epi32(3))));
        Append(_mm512_add_epi32(_mm512_slli_epi32(block, 6), place), own, blockPlaces, &owned);
    }
    *ownCount = owned;
    return i;
}

// A table of few distinct colours, ready for working out the nearest one directly. The squared
// distance from colour p to entry e is |p|^2 - 2 p.e + |e|^2; with e = w + 128 on each axis,
// the entry nearest to p is the one with the largest 2 p.w - |e|^2, and p.w is a dot product of
// unsigned and signed bytes.
struct FewEntries {
    static constexpr int kMost = 16;
    int32_t count = 0;
    uint32_t weights[kMost];  // w as signed bytes: blue, green, red, 0
    int32_t bias[kMost];      // -|e|^2
    uint8_t index[kMost];     // in index order, so that ties keep the first
};

// The nearest entries for `count` colours (a multiple of 16), worked out directly.
__attribute__((target("avx512vnni"))) void NearestOfFew(
    const FewEntries& few, const uint32_t* colours, uint8_t* indices, int32_t count) {
    for (int32_t i = 0; i < count; i += 16) {
        const __m512i p = _mm512_loadu_si512(colours + i);
        // The largest of (2 p.w - |e|^2) << 8 | (255 - index): the nearest entry, the first on a tie.
        __m512i best = _mm512_set1_epi32(INT32_MIN);
        for (int32_t e = 0; e < few.count; ++e) {
            const __m512i w = _mm512_set1_epi32(int32_t(few.weights[e]));
            const __m512i twice = _mm512_dpbusd_epi32(_mm512_dpbusd_epi32(_mm512_set1_epi32(few.bias[e]), p, w), p, w);
            best = _mm512_max_epi32(best, _mm512_or_si512(_mm512_slli_epi32(twice, 8), _mm512_set1_epi32(255 - few.index[e])));
        }
        const __m512i index = _mm512_sub_epi32(_mm512_set1_epi32(255), _mm512_and_si512(best, _mm512_set1_epi32(0xFF)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), _mm512_cvtepi32_epi8(index));
    }
}

// out[i] = answers[places[i]] for `count` places; writes whole vectors of 16.
void GatherAnswers(const uint8_t* answers, const uint32_t* places, int32_t count,
                                        uint8_t* out) {
    for (int32_t i = 0; i < count; i += 16) {
        const auto lanes = __mmask16(count - i >= 16 ? 0xFFFF : (1u << (count - i)) - 1);
        const __m512i at = _mm512_maskz_loadu_epi32(lanes, places + i);
        const __m512i found = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, at, answers, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm512_cvtepi32_epi8(found));
    }
}

// Writes `answers`, in order, to the places of `indices` marked in `places` (a bit a place,
// `count` places). Reads whole vectors of 64 answers.
void Spread(const uint8_t* answers, const uint64_t* places, uint8_t* indices,
                                 int32_t count) {
    for (int32_t at = 0; at < count; at += 64) {
        const uint64_t marked = places[at / 64];
        if (marked == 0) continue;
        const __m512i next = _mm512_loadu_si512(answers);
        _mm512_mask_storeu_epi8(indices + at, marked, _mm512_maskz_expand_epi8(marked, next));
        answers += __builtin_popcountll(marked);
    }
}


class Avx512Path final : public Path {
public:
    // With `dotProducts` (AVX-512 VNNI), a table of few distinct colours is matched directly.
    Avx512Path(Cells& cells, bool dotProducts) : cells_(cells) {
        FillCoarse();
        if (dotProducts && cells_.DistinctCount() <= FewEntries::kMost) {
            hasFew_ = true;
            for (int i = 0; i < cells_.DistinctCount(); ++i) {
                const uint8_t e = cells_.Distinct()[i];
                const RGBQUAD& q = cells_.Table()[e];
                auto weight = [](uint8_t v) { return uint32_t(uint8_t(v - 128)); };
                few_.weights[few_.count] = weight(q.rgbBlue) | weight(q.rgbGreen) << 8 | weight(q.rgbRed) << 16;
                few_.bias[few_.count] = -(q.rgbRed * q.rgbRed + q.rgbGreen * q.rgbGreen + q.rgbBlue * q.rgbBlue);
                few_.index[few_.count] = e;
                ++few_.count;
            }
            return;  // no cells needed
        }
        cells_.Allocate();
    }

    void MapRun(const uint32_t* colours, uint8_t* indices, int32_t count) override {
        Run& run = run_;
        const int32_t pendingCount =
            MapCoarse(coarse_[0], coarseMixed_, colours, indices, count, run.pending, run.pendingPlaces);
        if (pendingCount == 0) return;
        // The next steps take whole vectors of sixteen colours: the last one is repeated to fill them.
        const int32_t padded = (pendingCount + 15) & ~15;
        for (int32_t i = pendingCount; i < padded; ++i) run.pending[i] = run.pending[pendingCount - 1];
        if (hasFew_) {
            NearestOfFew(few_, run.pending, run.pendingIndices, padded);
            Spread(run.pendingIndices, run.pendingPlaces, indices, count);
            return;
        }
        std::memset(run.ownPlaces, 0, size_t((padded + 63) / 64) * sizeof(uint64_t));
        int32_t ownCount = 0;
        for (int32_t at = 0; (at = MapCells(cells_.CellBlocks(), run.pending, run.pendingIndices, at, padded,
                                            run.blockPlaces, run.ownPlaces, &ownCount)) < padded;)
            cells_.FillCellsOf(run.pending + at, 16);
        if (ownCount > 0) {
            GatherAnswers(cells_.Answers(), run.blockPlaces, ownCount, run.blockAnswers);
            Spread(run.blockAnswers, run.ownPlaces, run.pendingIndices, padded);
        }
        Spread(run.pendingIndices, run.pendingPlaces, indices, count);
    }

private:
    void FillCoarse() {
        const RGBQUAD* table = cells_.Table();
        int answers[2][kCoarseCells];
        uint32_t uses[256] = {};
        for (int grid = 0; grid < 2; ++grid) {
            // Cell k of an axis holds the values v with min((v + shift) >> 5, 7) == k.
            const int32_t shift = grid * 16;
            auto axis = [&](uint32_t k) {
                return Range{k == 0 ? 0 : int32_t(k) * 32 - shift, k == 7 ? 255 : int32_t(k) * 32 + 31 - shift};
            };
            for (uint32_t cell = 0; cell < kCoarseCells; ++cell) {
                const Box box{axis(cell >> 6), axis((cell >> 3) & 7), axis(cell & 7)};
                uint8_t candidates[256];
                const int count = CandidatesIn(box, table, cells_.Distinct(), cells_.DistinctCount(), candidates);
                // The only entry that could win throughout is the one nearest to any colour of the box.
                const auto first =
                    uint8_t(NearestIndexByScan(table, 256, uint32_t(box.r.lo << 16 | box.g.lo << 8 | box.b.lo)));
                bool sole = true;
                for (int i = 0; i < count && sole; ++i)
                    sole = candidates[i] == first || WinsThroughout(table[first], table[candidates[i]], first < candidates[i], box);
                answers[grid][cell] = sole ? first : -1;
                if (sole) ++uses[first];
            }
        }
        // The least used entry marks the mixed cells; the cells it wins throughout go the long way.
        coarseMixed_ = 0;
        for (int e = 1; e < 256; ++e)
            if (uses[e] < uses[coarseMixed_]) coarseMixed_ = uint8_t(e);
        for (int grid = 0; grid < 2; ++grid)
            for (uint32_t cell = 0; cell < kCoarseCells; ++cell)
                coarse_[grid][cell] = answers[grid][cell] < 0 ? coarseMixed_ : uint8_t(answers[grid][cell]);
    }

    Cells& cells_;

    // Two grids of coarse cells, the second shifted by half a cell (so that on each axis its
    // first cell is half as wide, and its last one half as wide again): for each cell, the entry
    // nearest throughout, or coarseMixed_.
    uint8_t coarse_[2][kCoarseCells];
    uint8_t coarseMixed_ = 0;

    // A run of colours on its way through the coarse cells, the cells and the blocks: the
    // colours of mixed coarse cells and their answers; the places in the blocks of those whose
    // cells have their own, and the answers found there; and, for each, where in the step
    // before they belong (a bit for each place, 64 places to a word). Room is left for whole
    // vectors read or written past the end.
    struct Run {
        uint32_t pending[kRun + 16];
        uint8_t pendingIndices[kRun + 64];
        uint64_t pendingPlaces[kRun / 64];
        uint32_t blockPlaces[kRun + 16];
        uint8_t blockAnswers[kRun + 64];
        uint64_t ownPlaces[kRun / 64];
    };
    Run run_;

    bool hasFew_ = false;  // the colours are few enough to be worked out directly
    FewEntries few_;
};

}  // namespace

const Paths kAvx512Paths = {[](Cells& cells, simd::InstructionSet usable) -> Path* {
    return new Avx512Path(cells, usable >= simd::InstructionSet::Avx512Vnni);
}};

}  // namespace platform::gdi::nearest

#pragma GCC diagnostic pop

#else

namespace platform::gdi::nearest {
const Paths kAvx512Paths = {nullptr};  // never chosen: no such processor
}

#endif
