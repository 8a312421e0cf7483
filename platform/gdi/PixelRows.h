#pragma once

// Rows of device pixels (0x00RRGGBB) to and from rows of blue, green, red bytes, the layout of
// 24-bit bitmap files and DIBs. Built for the vectoriser: these run over every frame.

#include <cstdint>

namespace platform::gdi {

void PixelsFromBgr24(const uint8_t* bgr, int32_t count, uint32_t* pixels);
void Bgr24FromPixels(const uint32_t* pixels, int32_t count, uint8_t* bgr);

}  // namespace platform::gdi
