// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How one side of a picture, `from` pixels long, becomes `to` pixels long when the picture is
// scaled. Each scaled pixel is a weighted sum of a run of source pixels (its taps), the weights
// whole numbers over one denominator for the whole side, so that a flat run keeps its exact
// value and rounding happens once, at the end:
//
// - shrinking, a scaled pixel is the average of the stretch of the source it covers, the source
//   pixels at the stretch's ends counted by the part of them it covers (area averaging, exact);
// - growing, a scaled pixel is interpolated linearly between the two source pixels whose centres
//   are nearest its own centre (pixel centres line up: source pixel k's centre lies at
//   (k + 0.5) * to / from scaled pixels), and beyond the outermost centres it is the outermost
//   pixel; the two weights are kept to 1/kInterpolationParts;
// - kept at its length, a scaled pixel is its source pixel.

#include <cstdint>

namespace media {

class ScalingSide {
public:
    // The parts into which a growing side divides the step between two source pixels.
    static constexpr uint32_t kInterpolationParts = 1024;

    // `from` and `to` at least 1.
    ScalingSide(int64_t from, int64_t to);

    // The source pixels of one scaled pixel: `count` from `first`; the first weighs
    // `firstWeight`, the last `lastWeight` and each between `middleWeight` (one pixel:
    // `firstWeight` alone).
    struct Taps {
        int64_t first = 0;
        int64_t count = 1;
        uint32_t firstWeight = 1;
        uint32_t middleWeight = 0;
        uint32_t lastWeight = 0;

        int64_t end() const { return first + count; }
        uint32_t WeightOf(int64_t source) const {
            if (source == first) return firstWeight;
            return source + 1 == end() ? lastWeight : middleWeight;
        }
    };
    // The taps of scaled pixel `scaled` (0 to `to` - 1).
    Taps At(int64_t scaled) const;

    // What the weights of every scaled pixel add up to.
    uint64_t Denominator() const { return denominator_; }
    // True when the side keeps its length.
    bool Kept() const { return kind_ == Kind::Kept; }

private:
    enum class Kind { Kept, Averaged, Interpolated };
    Kind kind_ = Kind::Kept;
    int64_t from_ = 1;  // averaged: `from` and `to` over their greatest common divisor
    int64_t to_ = 1;
    uint64_t denominator_ = 1;
    double sourcePerScaled_ = 1;  // interpolated
};

}  // namespace media
