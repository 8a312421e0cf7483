// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The block loop of the Motion JPEG encoder, one for each instruction set
// (MotionJpegBlockLoops.h holds what they share): a row of 8 x 8 blocks of samples to quantised
// DCT coefficients.

#include "platform/simd/CpuFeatures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace media::mjpeg {

// A block's 64 coefficients as the block loops work on them: by horizontal frequency, then
// vertical (index 8 * across + down), the transpose of the usual order.
constexpr int32_t kBlockCoefficients = 64;

// The usual order (8 * down + across) of a block's coefficients in the zig-zag order of the
// picture.
constexpr uint8_t kZigzag[kBlockCoefficients] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The block loops' index of a coefficient of the usual order.
constexpr int32_t LoopIndex(int32_t usual) { return (usual % 8) * 8 + usual / 8; }

struct ZigzagTables {
    uint8_t loopOfZigzag[kBlockCoefficients];  // the block loops' index of each zig-zag position
    uint8_t zigzagOfLoop[kBlockCoefficients];  // and back
};
constexpr ZigzagTables MakeZigzagTables() {
    ZigzagTables tables{};
    for (int32_t k = 0; k < kBlockCoefficients; ++k) {
        tables.loopOfZigzag[k] = uint8_t(LoopIndex(kZigzag[k]));
        tables.zigzagOfLoop[LoopIndex(kZigzag[k])] = uint8_t(k);
    }
    return tables;
}
constexpr ZigzagTables kZigzagTables = MakeZigzagTables();

// How a value is coded after its Huffman code, as a word: its size (the bits of its
// magnitude, at most 15) above bit 16, and below, in the low `size` bits, its extra bits (the
// value itself when positive, the value less one when negative). The bits above those are
// not part of it.
inline uint32_t ValueWord(int32_t value) {
    const uint32_t magnitude = uint32_t(value < 0 ? -value : value);
    const uint32_t size = uint32_t(31 - __builtin_clz(2 * magnitude + 1));  // 0 for 0, no branch
    return size << 16 | (uint32_t(value + (value >> 31)) & 0xFFFF);
}

// One quantisation table as the block loops apply it, in their order: the reciprocal of each
// step (scaled for the transform, whose outputs are not normalised) and what is added to a
// coefficient's magnitude in steps before it is rounded down.
struct Quantiser {
    alignas(32) float reciprocal[kBlockCoefficients];
    alignas(32) float rounding[kBlockCoefficients];
};

// Transforms and quantises `blocks` blocks side by side: 8 rows of `stride` bytes from
// `samples` on, each block 8 samples right of the one before. Stores 64 words for each block at
// `words`, one block after the other, in the loops' order: the quantised DC coefficient itself
// first, then the ValueWord of each AC coefficient that is not zero (magnitudes at most
// kLargestCoefficient; any word for those that are); and which coefficients are not zero at
// `nonzero`, a mask a block, bit k for zig-zag position k.
using BlockRowLoop = void (*)(const uint8_t* samples, ptrdiff_t stride, int32_t blocks,
                              const Quantiser& quantiser, uint32_t* words, uint64_t* nonzero);

// The factor by which the transform scales its k-th output along one direction; a block's
// coefficient (u, v) comes out 8 * TransformScale(u) * TransformScale(v) times its value.
inline double TransformScale(int32_t k) {
    constexpr double kPi = 3.14159265358979323846;
    return k == 0 ? 1.0 : std::cos(k * kPi / 16) * std::sqrt(2.0);
}

// The largest magnitude of a quantised coefficient of 8-bit samples in a baseline JPEG.
constexpr int32_t kLargestCoefficient = 1023;

// One instruction set's loops.
struct BlockLoops {
    BlockRowLoop blockRow;
};

extern const BlockLoops kPlainBlocks;
extern const BlockLoops kAvx2Blocks;  // only where the processor has AVX2

// The loops of `widest`, or of the widest set below it that the processor has.
const BlockLoops& BlockLoopsFor(platform::simd::InstructionSet widest);

}  // namespace media::mjpeg
