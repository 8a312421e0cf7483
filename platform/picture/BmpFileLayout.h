// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The layout of the bitmap files we write: a 14-byte file header, a 40-byte info header, then
// bottom-up rows of blue, green, red, each padded with zeros to a multiple of four bytes.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace platform::picture {

// An allocator whose elements, when a vector grows to hold them, are left as the memory was
// rather than zeroed: a picture's rows are written as they are decoded, so a large picture costs
// no pass over its memory before its first row, and one given up part way costs none after.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// The bytes of a bitmap file being made; every byte is written before the file is.
using BmpFileBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

constexpr uint32_t kBmpHeaderBytes =
    sizeof(gdi::BITMAPFILEHEADER) + sizeof(gdi::BITMAPINFOHEADER);

// Bytes of one padded row of `width` pixels.
inline uint32_t BmpRowBytes(int32_t width) { return uint32_t(gdi::DibStride(width, 24)); }

// The whole bitmap file of a device bitmap, its rows read through GetDIBits.
void ComposeBmpFile(gdi::HBITMAP bitmap, BmpFileBytes& file);

}  // namespace platform::picture
