// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cells of NearestColour, shared by every instruction set's path, and the geometry of boxes
// of colours that fills them.
//
// The colour cube is cut into 64 x 64 x 64 cells of 4 x 4 x 4 colours. The first time a colour
// of a cell is asked for, the cell's 64 answers are worked out at once and kept: only the
// entries that can be nearest to some colour of the cell are compared. Every cell names a block
// of 64 answers: block i < 256 holds i throughout and is shared by every cell whose answers are
// all i, which is most cells; the other cells get blocks of their own. A colour costs two table
// look-ups with no branch that depends on it. When the blocks run out (only tables of many
// colours, met by many colours, get there), the cells are emptied and filled again.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi::nearest {

constexpr uint32_t kCells = 64 * 64 * 64;
constexpr uint32_t kCellColours = 4 * 4 * 4;
constexpr uint16_t kUnfilled = 0xFFFF;  // the block number of a cell not yet filled
constexpr uint32_t kBlocks = kUnfilled;  // block numbers below kUnfilled

// A colour 0x??RRGGBB lies in cell (r >> 2, g >> 2, b >> 2), at place (r & 3, g & 3, b & 3).
inline uint32_t CellOf(uint32_t c) {
    return ((c >> 6) & 0x3F000) | ((c >> 4) & 0xFC0) | ((c >> 2) & 0x3F);
}
inline uint32_t PlaceInCell(uint32_t c) { return ((c >> 12) & 0x30) | ((c >> 6) & 0xC) | (c & 3); }

inline int32_t Square(int32_t v) { return v * v; }

// The values [lo, hi] of one axis, and a box of colours made of three of them.
struct Range {
    int32_t lo, hi;
};
struct Box {
    Range r, g, b;
};

// The entries among `distinct` (`count` of them) that can be nearest to some colour of the box,
// in index order: an entry whose closest possible distance to the box exceeds another entry's
// farthest possible distance never wins there. Returns how many.
int CandidatesIn(const Box& box, const RGBQUAD* table, const uint8_t* distinct, int count,
                 uint8_t* candidates);

// Whether entry a is nearer than entry e to every colour of the box, or as near and earlier.
bool WinsThroughout(const RGBQUAD& a, const RGBQUAD& e, bool aIsEarlier, const Box& box);

class Cells {
public:
    explicit Cells(const RGBQUAD* table);
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;

    const RGBQUAD* Table() const;
    // The first entry of each colour, in index order.
    const uint8_t* Distinct() const;
    int DistinctCount() const;

    // Makes the cells, all unfilled, and room for their blocks. (A path that works its colours
    // out directly needs none.)
    void Allocate();
    // Empties the cells if fewer than `count` blocks are left, so that their blocks can be used
    // again: each of the next `count` colours fills at most one cell.
    void MakeRoomFor(int32_t count);

    // Per cell: its block, or kUnfilled. Vector look-ups may read two bytes past the last.
    const uint16_t* CellBlocks() const;
    // The blocks of 64 answers: the 256 shared ones, then one for each cell that needs its own,
    // in the order the cells were filled. Vector look-ups may read three bytes past the last.
    const uint8_t* Answers() const;

    void Fill(uint32_t cell);
    // Fills the cells of `count` colours that are not yet filled.
    void FillCellsOf(const uint32_t* colours, int32_t count);
    // The answer for one colour, filling its cell if needed.
    uint8_t Lookup(uint32_t colour);

private:
    RGBQUAD table_[256];
    std::vector<uint8_t> distinct_;
    std::unique_ptr<uint8_t[]> answers_;
    bool sharedFilled_[256] = {};
    uint32_t nextBlock_ = 256;
    std::vector<uint16_t> cellBlock_;
};

}  // namespace platform::gdi::nearest
