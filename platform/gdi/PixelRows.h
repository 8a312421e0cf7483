// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rows of device pixels (0x00RRGGBB) to and from rows of blue, green, red bytes, the layout of
// 24-bit bitmap files and DIBs. Built for the vectoriser: these run over every frame.

#include "platform/simd/CpuFeatures.h"

#include <cstdint>

namespace platform::gdi {

// Through the loops of the program's preferred instruction set.
void PixelsFromBgr24(const uint8_t* bgr, int32_t count, uint32_t* pixels);
void Bgr24FromPixels(const uint32_t* pixels, int32_t count, uint8_t* bgr);

// The row loops of one instruction set.
struct PixelRowLoops {
    void (*pixelsFromBgr24)(const uint8_t* bgr, int32_t count, uint32_t* pixels);
    void (*bgr24FromPixels)(const uint32_t* pixels, int32_t count, uint8_t* bgr);
};

// The loops of `widest`, or of the widest set below it that the processor has.
const PixelRowLoops& PixelRowLoopsFor(simd::InstructionSet widest);

namespace pixel_rows {
extern const PixelRowLoops kPlain;
extern const PixelRowLoops kAvx2;  // only where the processor has AVX2
}  // namespace pixel_rows

}  // namespace platform::gdi
