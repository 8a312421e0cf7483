// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loops of PictureScaler, one set per instruction set (ScalingLoops.h holds their source;
// ScalingLoopsPlain.cpp and ScalingLoopsAvx2.cpp build it). Each set comes in three widths of
// sums: 32-bit sums down and across, 32-bit down and 64-bit across, 64-bit both, for scales
// whose sums need them.

#include "media/ScalingSide.h"
#include "platform/simd/CpuFeatures.h"

#include <cstddef>
#include <cstdint>

namespace media {

// Sums are kept for all four bytes of a pixel, so that the loops run over plain bytes.
constexpr int kScalingLanes = 4;
// Rows summed down in one call at most.
constexpr int64_t kRowsSummedAtOnce = 16;

template <typename Sum, typename Total>
struct StripLoops {
    // For i below `count`: sums[i] = the sum over rows k of weights[k] x rows[k][i], added to
    // what sums[i] held when `adding`.
    void (*sumRows)(Sum* sums, const uint8_t* const* rows, const uint32_t* weights, int64_t rowCount,
                    int64_t count, bool adding);
    // For each of `columns` scaled columns, adds to its kScalingLanes totals the sums of its
    // taps among source columns [from, to); `sums` holds those source columns' sums.
    void (*sumAcross)(const ScalingSide::Taps* taps, int64_t columns, const Sum* sums,
                      int64_t from, int64_t to, Total* totals);
    // Writes `columns` pixels 0x00RRGGBB, `step` pixels apart: each byte its total x `scale`,
    // rounded.
    void (*writePixels)(const Total* totals, int64_t columns, double scale, uint32_t* out,
                        ptrdiff_t step);
    // sumAcross from nothing and writePixels in one, when every tap of the `columns` lies among
    // the sums, which start at source column `from`.
    void (*makePixels)(const ScalingSide::Taps* taps, int64_t columns, const Sum* sums,
                       int64_t from, double scale, uint32_t* out, ptrdiff_t step);
};

// 32-bit sums hold at most this (so that they convert as signed numbers).
constexpr uint64_t kMostNarrowSum = 0x7FFFFFFF;

struct ScalingLoops {
    StripLoops<uint32_t, uint32_t> narrow;
    StripLoops<uint32_t, uint64_t> mixed;
    StripLoops<uint64_t, uint64_t> wide;
};

// The loops of `widest`, or of the widest set below it that the processor has.
const ScalingLoops& ScalingLoopsFor(platform::simd::InstructionSet widest);

namespace scaling {
extern const ScalingLoops kPlain;
extern const ScalingLoops kAvx2;  // only where the processor has AVX2
}  // namespace scaling

}  // namespace media
