// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A rectangle of a picture's scaled copy, made without the copy: only the scaled pixels asked
// for are computed, each straight from the source pixels under it (ScalingSide says which, and
// how much each weighs), so time follows those pixels and the source under them, and memory
// stays at a few thousand columns of sums, whatever the scale. Sums go down a strip of source
// columns first, then across; both in whole numbers, rounded once per pixel.
//
// The work is shared out over threads by rows, and given up within a band of rows once the
// run that asked for it no longer wants it.

#include "platform/simd/CpuFeatures.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace media {

// Pixels 0x00RRGGBB (the fourth byte is not read), rows `stride` pixels apart.
struct SourcePixels {
    const uint32_t* pixels = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    ptrdiff_t stride = 0;
};

// Columns [left, left + width) and rows [top, top + height) of a picture scaled to
// `scaledWidth` x `scaledHeight`.
struct ScaledRegion {
    int64_t scaledWidth = 0;
    int64_t scaledHeight = 0;
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;
};

// Where the region's pixels go: its top-left pixel at `first`, the next pixel of a row
// `columnStep` pixels on, the next row `rowStep` pixels on (either may be negative, so that
// the region lands turned or mirrored). They are written 0x00RRGGBB.
struct ScaleTarget {
    uint32_t* first = nullptr;
    ptrdiff_t columnStep = 1;
    ptrdiff_t rowStep = 0;
};

enum class ScaleOutcome { Done, Abandoned, NoMemory };

struct ScaleSettings {
    // At most this many threads (0: as many as the machine has and the work is worth).
    int threads = 0;
    // The widest instruction set whose loops may be used (no wider than platform::simd::Preferred()).
    platform::simd::InstructionSet widest = platform::simd::InstructionSet::Avx512;
};

// Writes the scaled pixels of `region` of `source` to `target`. Abandoned, part way, once
// `*abandon` (when given) turns true.
ScaleOutcome ScaleRegion(const SourcePixels& source, const ScaledRegion& region,
                         const ScaleTarget& target, const std::atomic<bool>* abandon = nullptr,
                         const ScaleSettings& settings = {});

}  // namespace media
