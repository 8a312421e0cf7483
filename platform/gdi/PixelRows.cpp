// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/PixelRows.h"

namespace platform::gdi {

namespace {

// The AVX2 loops also call this for the pixels at either end of a row, so a count of 0 must do
// nothing. Bytes 10 20 30 (hex) become 0x00302010, and the buffers must not overlap.
void PixelsFromBgr24Plain(const uint8_t* __restrict bgr, int32_t count, uint32_t* __restrict pixels) {
    for (int32_t x = 0; x < count; ++x)
        pixels[x] = uint32_t(bgr[3 * x]) | uint32_t(bgr[3 * x + 1]) << 8 |
                    uint32_t(bgr[3 * x + 2]) << 16;
}

void Bgr24FromPixelsPlain(const uint32_t* __restrict pixels, int32_t count, uint8_t* __restrict bgr) {
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t c = pixels[x];
        // The cast keeps the low eight bits, so blue goes first and the top byte of the pixel is
        // dropped.
        bgr[3 * x] = uint8_t(c);
        bgr[3 * x + 1] = uint8_t(c >> 8);
        bgr[3 * x + 2] = uint8_t(c >> 16);
    }
}

const PixelRowLoops& ProgramLoops() {
    // Chosen on the first call and kept for all later rows.
    static const PixelRowLoops& loops = PixelRowLoopsFor(simd::Preferred());
    return loops;
}

}  // namespace

const PixelRowLoops pixel_rows::kPlain = {PixelsFromBgr24Plain, Bgr24FromPixelsPlain};

const PixelRowLoops& PixelRowLoopsFor(simd::InstructionSet widest) {
    // Off x86-64 the kAvx2 table holds null pointers, so the choice must fall on kPlain there.
    return simd::Choose(widest, simd::PathTables<PixelRowLoops>{&pixel_rows::kPlain, &pixel_rows::kAvx2});
}

void PixelsFromBgr24(const uint8_t* bgr, int32_t count, uint32_t* pixels) {
    ProgramLoops().pixelsFromBgr24(bgr, count, pixels);
}

void Bgr24FromPixels(const uint32_t* pixels, int32_t count, uint8_t* bgr) {
    ProgramLoops().bgr24FromPixels(pixels, count, bgr);
}

}  // namespace platform::gdi
