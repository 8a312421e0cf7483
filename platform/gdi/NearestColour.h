#pragma once

// Exact nearest-colour matching against a 256-entry colour table: the entry with the smallest
// squared distance in red, green and blue, the lowest index on a tie.
//
// The colour cube is cut into 32 x 32 x 32 cells; each cell keeps only the entries that can be
// nearest to some colour inside it (an entry whose closest possible distance to the cell exceeds
// another entry's farthest possible distance never wins there). Most cells keep one entry, so a
// pixel usually costs one table look-up; the others compare a handful of candidates.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi {

class NearestColour {
public:
    explicit NearestColour(const RGBQUAD* table);

    // The matcher for a 256-entry table; recently used tables share one matcher.
    static std::shared_ptr<const NearestColour> For(const RGBQUAD* table);

    // `colour` is 0x??RRGGBB (the top byte is ignored).
    uint8_t Index(uint32_t colour) const;
    void MapRow(const uint32_t* colours, uint8_t* indices, int32_t count) const;

private:
    uint8_t Search(uint32_t colour, uint32_t cell) const;

    RGBQUAD table_[256];
    // Per cell: (first candidate position << 8) | (candidate count - 1).
    std::vector<uint32_t> cells_;
    std::vector<uint8_t> candidates_;
};

// The reference answer by scanning every entry; used for palettes of any length.
uint32_t NearestIndexByScan(const PALETTEENTRY* entries, uint32_t count, COLORREF colour);
uint32_t NearestIndexByScan(const RGBQUAD* entries, uint32_t count, uint32_t colour0RGB);

}  // namespace platform::gdi
