// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The layout of the bitmap files we write: a 14-byte file header, a 40-byte info header, then
// bottom-up rows of blue, green, red, each padded with zeros to a multiple of four bytes. The
// headers of the files we read are the same records (gdi's), and a few more below.

#include "platform/gdi/Gdi.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform::picture {

// A file's header records lie in it as they lie in memory: little-endian.
static_assert(std::endian::native == std::endian::little);

// The record of type `Record` that starts at `bytes` (sizeof(Record) of them).
template <typename Record>
Record RecordAt(const uint8_t* bytes) {
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}

// The colour masks of bit-field pixels: after the info header's first 40 bytes in the larger
// info headers, or on their own after a 40-byte one.
struct BmpBitFields {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};
static_assert(sizeof(BmpBitFields) == 12);

constexpr uint32_t kBmpHeaderBytes =
    sizeof(gdi::BITMAPFILEHEADER) + sizeof(gdi::BITMAPINFOHEADER);

// Bytes of one padded row of `width` pixels.
inline uint32_t BmpRowBytes(int32_t width) { return uint32_t(gdi::DibStride(width, 24)); }

}  // namespace platform::picture
