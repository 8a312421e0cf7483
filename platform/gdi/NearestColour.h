#pragma once

// Exact nearest-colour matching against a 256-entry colour table: the entry with the smallest
// squared distance in red, green and blue, the lowest index on a tie.
//
// The colour cube is cut into 32 x 32 x 32 cells of 8 x 8 x 8 colours. The first time a colour
// of a cell is asked for, the cell's 512 answers are worked out at once and kept: only the
// entries that can be nearest to some colour of the cell are compared (an entry whose closest
// possible distance to the cell exceeds another entry's farthest possible distance never wins
// there). Every cell names a block of 512 answers: block i < 256 holds i throughout and is
// shared by every cell whose answers are all i, which is most cells; the other cells get blocks
// of their own. A colour costs two table look-ups with no branch that depends on it; eight
// colours at a time (with AVX2) need only the first look-up when all eight lie in shared blocks.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi {

class NearestColour {
public:
    explicit NearestColour(const RGBQUAD* table);
    NearestColour(const NearestColour&) = delete;
    NearestColour& operator=(const NearestColour&) = delete;

    // The matcher for a 256-entry table. Matchers fill their cells as they are used, so each
    // thread gets its own; the few most recent tables of a thread share one matcher.
    static std::shared_ptr<NearestColour> For(const RGBQUAD* table);

    // `colour` is 0x??RRGGBB (the top byte is ignored).
    uint8_t Index(uint32_t colour);
    void MapRow(const uint32_t* colours, uint8_t* indices, int32_t count);

private:
    void FillCell(uint32_t cell);

    static constexpr uint16_t kUnfilled = 0xFFFF;

    RGBQUAD table_[256];
    std::vector<uint8_t> distinct_;  // the first entry of each colour, in index order
    // Blocks of 512 answers: the 256 shared ones, then one for each cell that needs its own, in
    // the order the cells were filled.
    std::unique_ptr<uint8_t[]> answers_;
    bool sharedFilled_[256] = {};
    uint32_t nextBlock_ = 256;
    std::vector<uint16_t> cellBlock_;  // per cell: its block, or kUnfilled
    uint8_t groupLoop_ = 0;            // how the last row's groups of eight were best mapped
};

// The reference answer by scanning every entry; used for palettes of any length.
uint32_t NearestIndexByScan(const PALETTEENTRY* entries, uint32_t count, COLORREF colour);
uint32_t NearestIndexByScan(const RGBQUAD* entries, uint32_t count, uint32_t colour0RGB);

}  // namespace platform::gdi
