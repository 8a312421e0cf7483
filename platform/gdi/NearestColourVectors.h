#pragma once

// The vector loops of NearestColour. Each is compiled for its own instruction set and may be
// called only where the processor has it (HasAvx2, HasAvx512).

#include <cstdint>

namespace platform::gdi::nearest {

// A colour 0x??RRGGBB lies in cell (r >> 2, g >> 2, b >> 2), at place (r & 3, g & 3, b & 3).
// Cells' block numbers are 16 bits, 0xFFFF for a cell not yet filled.
inline uint32_t CellOf(uint32_t c) {
    return ((c >> 6) & 0x3F000) | ((c >> 4) & 0xFC0) | ((c >> 2) & 0x3F);
}
inline uint32_t PlaceInCell(uint32_t c) { return ((c >> 12) & 0x30) | ((c >> 6) & 0xC) | (c & 3); }

bool HasAvx2();
bool HasAvx512();
bool HasAvx512Vnni();  // AVX-512 with its 8-bit dot products

// How a group of eight colours is mapped with AVX2. Branch: the answers are gathered only for
// groups that meet a cell of its own block (elsewhere the block number is the answer); that
// pays where such groups are rare and costs a mispredicted branch where they are common.
// Always: the answers are gathered for every group. SameCell: as Branch, but a group whose
// colours all lie in one cell of a shared block takes its answer from one plain look-up; that
// pays in smooth pictures.
enum class GroupLoop : uint8_t { Branch, Always, SameCell };

// Of the groups mapped: those that needed the second look-up, and those within one cell.
struct GroupCounts {
    int32_t own = 0, oneCell = 0;
};

// Eight colours at a time: the cells' block numbers, then the answers. Stops before the first
// group that meets a cell not yet filled; returns how many colours it mapped.
int32_t MapGroupsAvx2(GroupLoop loop, const uint16_t* cellBlock, const uint8_t* answers,
                      const uint32_t* colours, uint8_t* indices, int32_t count, GroupCounts* counts);

// Maps `count` colours through two grids of coarse cells, whose 2 x 512 answers are `coarse`:
// the first has cell (r >> 5, g >> 5, b >> 5), the second the same of min(v + 16, 255). The
// colours of cells marked `mixed` in both are copied in order to `pending` (which must have
// room for 16 more), and their places are marked in `pendingPlaces`, a bit a colour. Returns
// how many there are.
int32_t MapCoarseAvx512(const uint8_t* coarse, uint8_t mixed, const uint32_t* colours,
                        uint8_t* indices, int32_t count, uint32_t* pending, uint64_t* pendingPlaces);

// Maps colours from `from` to `count` (both multiples of 16) through their cells: the answer
// where the cell's block is shared, else the block number's low byte, with the colour's place
// in the answers added to `blockPlaces` (at *ownCount, which it advances) and its own place
// marked in `ownPlaces`, which must start cleared. Returns `count`, or where it stopped before
// sixteen colours that meet a cell not yet filled.
int32_t MapCellsAvx512(const uint16_t* cellBlock, const uint32_t* colours, uint8_t* indices,
                       int32_t from, int32_t count, uint32_t* blockPlaces, uint64_t* ownPlaces,
                       int32_t* ownCount);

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
void NearestOfFewAvx512(const FewEntries& few, const uint32_t* colours, uint8_t* indices, int32_t count);

// out[i] = answers[places[i]] for `count` places; writes whole vectors of 16.
void GatherAnswersAvx512(const uint8_t* answers, const uint32_t* places, int32_t count, uint8_t* out);

// Writes `answers`, in order, to the places of `indices` marked in `places` (a bit a place,
// `count` places). Reads whole vectors of 64 answers.
void SpreadAvx512(const uint8_t* answers, const uint64_t* places, uint8_t* indices, int32_t count);

}  // namespace platform::gdi::nearest
