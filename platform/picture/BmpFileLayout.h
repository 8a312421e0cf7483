#pragma once

// The layout of the bitmap files we write: a 14-byte file header, a 40-byte info header, then
// bottom-up rows of blue, green, red, each padded with zeros to a multiple of four bytes.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <vector>

namespace platform::picture {

constexpr uint32_t kBmpHeaderBytes = 14 + 40;

// Bytes of one padded row of `width` pixels.
inline uint32_t BmpRowBytes(int32_t width) { return (uint32_t(width) * 3 + 3) & ~3u; }

// Sizes `file` for a width x height picture and writes its headers; the rows follow at
// kBmpHeaderBytes, row 0 the bottom one.
void StartBmpFile(int32_t width, int32_t height, std::vector<uint8_t>& file);

// Zeroes the bytes that pad each row (the buffer may hold an earlier picture's bytes there).
void ZeroRowPadding(std::vector<uint8_t>& file, int32_t width, int32_t height);

// The whole bitmap file of a device bitmap, its rows read through GetDIBits.
void ComposeBmpFile(gdi::HBITMAP bitmap, std::vector<uint8_t>& file);

}  // namespace platform::picture
