// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ path of NearestColour, which every processor can run: a colour at a time.

#include "platform/gdi/NearestColourCells.h"
#include "platform/gdi/NearestColourPaths.h"

namespace platform::gdi::nearest {

namespace {

class PlainPath final : public Path {
public:
    explicit PlainPath(Cells& cells) : cells_(cells) { cells_.Allocate(); }

    void MapRun(const uint32_t* colours, uint8_t* indices, int32_t count) override {
        const uint8_t* answers = cells_.Answers();
        const uint16_t* cellBlock = cells_.CellBlocks();
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t c = colours[i];
            const uint32_t cell = CellOf(c);
            if (cellBlock[cell] == kUnfilled) cells_.Fill(cell);
            indices[i] = answers[size_t(cellBlock[cell]) * kCellColours + PlaceInCell(c)];
        }
    }

private:
    Cells& cells_;
};

}  // namespace

const Paths kPlainPaths = {[](Cells& cells, simd::InstructionSet) -> Path* { return new PlainPath(cells); }};

}  // namespace platform::gdi::nearest
