// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The paths of NearestColour, one for each instruction set, each in a file of its own compiled
// for that set: NearestColourPlain.cpp, NearestColourAvx2.cpp, NearestColourAvx512.cpp.

#include <cstdint>

namespace platform::gdi::nearest {

class Cells;

// Colours mapped at a time: a run fills at most one cell a colour, and its block numbers stay
// valid throughout.
constexpr int32_t kRun = 2048;

// One instruction set's way of mapping colours through the cells.
class Path {
public:
    virtual ~Path();
    // Maps a run of at most kRun colours; may fill cells, never empties them.
    virtual void MapRun(const uint32_t* colours, uint8_t* indices, int32_t count) = 0;

protected:
    Path();  // out of line, as is everything the path files share: see platform/CMakeLists.txt
};

// New paths over `cells`, owned by the caller. Each sets up the cells it needs.
Path* NewPlainPath(Cells& cells);
Path* NewAvx2Path(Cells& cells);    // only where the processor has AVX2
Path* NewAvx512Path(Cells& cells);  // only where the processor has AVX-512

}  // namespace platform::gdi::nearest
