// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Exact nearest-colour matching against a 256-entry colour table: the entry with the smallest
// squared distance in red, green and blue, the lowest index on a tie. The answers are kept in
// cells of the colour cube as they are found (NearestColourCells.h); each instruction set has a
// path of its own through them (NearestColourPaths.h), chosen when the matcher is made.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/NearestColourCells.h"
#include "platform/gdi/NearestColourPaths.h"
#include "platform/simd/CpuFeatures.h"

#include <cstdint>
#include <memory>

namespace platform::gdi {

class NearestColour {
public:
    // `widest`: the widest instruction set the matcher may use (it uses no more than the
    // processor has). Every set gives the same answers.
    explicit NearestColour(const RGBQUAD* table, simd::InstructionSet widest = simd::Preferred());
    ~NearestColour();
    NearestColour(const NearestColour&) = delete;
    NearestColour& operator=(const NearestColour&) = delete;

    // The matcher for a 256-entry table. Matchers fill their cells as they are used, so each
    // thread gets its own; the few most recent tables of a thread share one matcher.
    static std::shared_ptr<NearestColour> For(const RGBQUAD* table);

    // `colour` is 0x??RRGGBB (the top byte is ignored).
    uint8_t Index(uint32_t colour);
    void MapRow(const uint32_t* colours, uint8_t* indices, int32_t count);

private:
    nearest::Cells cells_;
    std::unique_ptr<nearest::Path> path_;
};

// The reference answer by scanning every entry; used for palettes of any length.
uint32_t NearestIndexByScan(const PALETTEENTRY* entries, uint32_t count, COLORREF colour);
uint32_t NearestIndexByScan(const RGBQUAD* entries, uint32_t count, uint32_t colour0RGB);

}  // namespace platform::gdi
