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

// A block's 64 coefficients as the block loops store them: by horizontal frequency, then
// vertical (index 8 * across + down), the transpose of the usual order.
constexpr int32_t kBlockCoefficients = 64;

// One quantisation table as the block loops apply it, in their order: the reciprocal of each
// step (scaled for the transform, whose outputs are not normalised) and what is added to a
// coefficient's magnitude in steps before it is rounded down.
struct Quantiser {
    alignas(32) float reciprocal[kBlockCoefficients];
    alignas(32) float rounding[kBlockCoefficients];
};

// Transforms and quantises `blocks` blocks side by side: 8 rows of `stride` bytes from
// `samples` on, each block 8 samples right of the one before. Stores each block's coefficients
// (magnitudes at most kLargestCoefficient) at `coefficients`, one block after the other, and
// which of them are not zero at `nonzero`, bit k for coefficient k, a mask a block.
using BlockRowLoop = void (*)(const uint8_t* samples, ptrdiff_t stride, int32_t blocks,
                              const Quantiser& quantiser, int16_t* coefficients,
                              uint64_t* nonzero);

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
