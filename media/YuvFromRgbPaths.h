// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The row loops of YuvFromRgb, one table for each instruction set (YuvFromRgbLoops.h holds the
// loops themselves).

#include "platform/simd/CpuFeatures.h"

#include <cstdint>

namespace media::yuv {

// Fixed-point weights of red, green and blue (scaled by 2^16) for luma and the two chroma
// components, and the luma offset with its rounding.
struct Weights {
    int32_t yr, yg, yb, yOffset;
    int32_t ur, ug, ub;
    int32_t vr, vg, vb;
};

using LumaLoop = void (*)(const uint8_t* bgr, int32_t width, const Weights& w, uint8_t* luma,
                          int32_t* red, int32_t* green, int32_t* blue);
// The same from a row of 32-bit pixels 0x00RRGGBB.
using LumaPixelsLoop = void (*)(const uint32_t* pixels, int32_t width, const Weights& w,
                                uint8_t* luma, int32_t* red, int32_t* green, int32_t* blue);
// Luma and chroma of one row of 32-bit pixels at once, for formats whose every row has its own
// chroma row (4:4:4, 4:2:2): the same bytes as a luma loop and a chroma loop over the row.
using LumaChromaPixelsLoop = void (*)(const uint32_t* pixels, int32_t width, const Weights& w,
                                      uint8_t* luma, uint8_t* u, uint8_t* v);
using ChromaLoop = void (*)(const int32_t* red, const int32_t* green, const int32_t* blue,
                            int32_t samples, const Weights& w, uint8_t* u, uint8_t* v);

// One instruction set's loops.
struct RowLoops {
    // Luma of one row; the row's red, green and blue are stored in the sums, or added to them.
    LumaLoop lumaStoring, lumaAdding;
    LumaPixelsLoop lumaPixelsStoring, lumaPixelsAdding;
    // One row of each chroma component from the sums: 4:4:4, 4:2:2 and 4:2:0.
    ChromaLoop chroma444, chroma422, chroma420;
    // Both at once, 4:4:4 and 4:2:2.
    LumaChromaPixelsLoop lumaChroma444Pixels, lumaChroma422Pixels;
};

extern const RowLoops kPlainRows;
extern const RowLoops kAvx2Rows;  // only where the processor has AVX2

// The loops of `widest`, or of the widest set below it that the processor has.
const RowLoops& RowLoopsFor(platform::simd::InstructionSet widest);

}  // namespace media::yuv
