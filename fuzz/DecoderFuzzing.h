// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body of a fuzz target for one picture decoder (PngDecoder, TiffDecoder, WebpDecoder): the
// header read, then, for a picture of moderate size, every row decoded. Nothing may crash, leak,
// read outside the bytes or take long; every failure says why, and every pixel decoded has a
// zero fourth byte.

#include "platform/picture/PictureSource.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

// Larger pictures are checked up to their header only, so that each input stays quick.
constexpr int64_t kMostDecodedPixels = int64_t(1) << 18;

template <typename Decoder>
int FuzzDecoder(const uint8_t* data, size_t size) {
    const auto source = platform::picture::PictureSource::FromMemory(data, size);
    Decoder decoder(*source);
    QString reason;
    if (!decoder.ReadHeader(&reason)) {
        if (reason.isEmpty()) __builtin_trap();
        return 0;
    }
    const int64_t width = decoder.Width(), height = decoder.Height();
    if (width <= 0 || height <= 0) __builtin_trap();
    if (width * height > kMostDecodedPixels) return 0;
    // Rows that start as a pattern no decoder writes in a fourth byte.
    std::vector<uint32_t> pixels(size_t(width * height), 0xA5A5A5A5u);
    const bool decoded = decoder.Decode(
        [&](int32_t y) { return reinterpret_cast<uint8_t*>(pixels.data() + size_t(y) * size_t(width)); },
        &reason);
    if (!decoded) {
        if (reason.isEmpty()) __builtin_trap();
        return 0;
    }
    for (const uint32_t pixel : pixels)
        if (pixel >> 24 != 0) __builtin_trap();
    return 0;
}

}  // namespace fuzzing
