// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Huffman tables of a Motion JPEG picture, made for each picture from the counts of its own
// symbols: the shortest codes a baseline JPEG can hold for them.

#include <cstdint>

namespace media::mjpeg {

constexpr int32_t kHuffmanSymbols = 256;
constexpr int32_t kLongestCode = 16;  // bits

struct HuffmanTable {
    // As the picture stores it: how many codes have each length from 1 to 16 bits, and the
    // symbols in the order of their codes.
    uint8_t counts[kLongestCode] = {};
    uint8_t symbols[kHuffmanSymbols] = {};
    int32_t symbolCount = 0;
    // Each symbol's code in its low `length` bits; length 0 for a symbol with no code.
    uint16_t code[kHuffmanSymbols] = {};
    uint8_t length[kHuffmanSymbols] = {};
};

// The table of least total length for symbols occurring `frequencies` times (symbols that never
// occur get no code): codes of at most 16 bits, none of them all ones, as a JPEG decoder needs.
HuffmanTable OptimalHuffmanTable(const uint32_t frequencies[kHuffmanSymbols]);

}  // namespace media::mjpeg
