// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Builds bitmap files byte by byte, so each test shows exactly what the reader is given.

#include <cstdint>
#include <vector>

namespace bmpfixture {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct File {
    uint32_t headerSize = 40;  // 12 (OS/2), 40, 108 (V4), 124 (V5)
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down
    uint16_t bpp = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // red, green, blue: inside V4/V5 headers, else after the header
    uint32_t coloursUsed = 0;
    Bytes pixels;
};

inline Bytes Build(const File& f) {
    const bool core = f.headerSize == 12;
    const uint32_t maskBytes = f.headerSize == 40 ? uint32_t(f.masks.size() * 4) : 0;
    const uint32_t paletteBytes = uint32_t(f.palette.size() * (core ? 3 : 4));
    const uint32_t offBits = 14 + f.headerSize + maskBytes + paletteBytes;
    Bytes b{'B', 'M'};
    Put32(b, offBits + uint32_t(f.pixels.size()));
    Put32(b, 0);
    Put32(b, offBits);
    Put32(b, f.headerSize);
    if (core) {
        Put16(b, uint16_t(f.width));
        Put16(b, uint16_t(f.height));
        Put16(b, 1);
        Put16(b, f.bpp);
    } else {
        Put32(b, uint32_t(f.width));
        Put32(b, uint32_t(f.height));
        Put16(b, 1);
        Put16(b, f.bpp);
        Put32(b, f.compression);
        Put32(b, uint32_t(f.pixels.size()));
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, f.coloursUsed);
        Put32(b, 0);
        if (f.headerSize > 40) {
            for (uint32_t m : f.masks) Put32(b, m);
            b.resize(14 + f.headerSize, 0);
        } else {
            for (uint32_t m : f.masks) Put32(b, m);
        }
    }
    for (uint32_t c : f.palette) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        if (!core) b.push_back(0);
    }
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
    return b;
}

// Rows of 24-bit pixels (0x00RRGGBB), in the order given, each padded to 4 bytes.
inline Bytes Rows24(const std::vector<std::vector<uint32_t>>& rows) {
    Bytes b;
    for (const auto& row : rows) {
        for (uint32_t c : row) {
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
        }
        while (b.size() % 4) b.push_back(0);
    }
    return b;
}

}  // namespace bmpfixture
