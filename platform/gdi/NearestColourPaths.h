// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The paths of NearestColour, one for each instruction set, each in a file of its own compiled
// for that set: NearestColourPlain.cpp, NearestColourAvx2.cpp, NearestColourAvx512.cpp.

#include "platform/simd/CpuFeatures.h"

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

// One instruction set's path: `start` makes a new one over `cells` (owned by the caller), which
// sets up the cells it needs and may use the instructions of `usable`, a set no narrower than
// its own that the processor has.
struct Paths {
    Path* (*start)(Cells& cells, simd::InstructionSet usable);
};

extern const Paths kPlainPaths;
extern const Paths kAvx2Paths;    // only where the processor has AVX2
extern const Paths kAvx512Paths;  // only where the processor has AVX-512

// The path of `widest`, or of the widest set below it that the processor has, started over
// `cells`.
Path* StartPath(Cells& cells, simd::InstructionSet widest);

}  // namespace platform::gdi::nearest
