// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ScalingSide.h"

#include <cmath>
#include <numeric>

namespace media {

ScalingSide::ScalingSide(int64_t from, int64_t to) {
    if (from == to) return;
    if (to < from) {
        // In units of 1 / to_: scaled pixel i covers [i * from_, (i + 1) * from_), source
        // pixel k covers [k * to_, (k + 1) * to_). Both are made as small as they can be.
        const int64_t divisor = std::gcd(from, to);
        kind_ = Kind::Averaged;
        from_ = from / divisor;
        to_ = to / divisor;
        denominator_ = uint64_t(from_);
        return;
    }
    kind_ = Kind::Interpolated;
    from_ = from;
    to_ = to;
    denominator_ = kInterpolationParts;
    sourcePerScaled_ = double(from) / double(to);
}

ScalingSide::Taps ScalingSide::At(int64_t scaled) const {
    Taps taps;
    switch (kind_) {
    case Kind::Kept:
        taps.first = scaled;
        return taps;
    case Kind::Averaged: {
        const int64_t low = scaled * from_, high = low + from_;
        taps.first = low / to_;
        taps.count = (high + to_ - 1) / to_ - taps.first;
        if (taps.count == 1) {
            taps.firstWeight = uint32_t(from_);
            return taps;
        }
        taps.firstWeight = uint32_t((taps.first + 1) * to_ - low);
        taps.middleWeight = uint32_t(to_);
        taps.lastWeight = uint32_t(high - (taps.end() - 1) * to_);
        return taps;
    }
    case Kind::Interpolated: break;
    }
    // Where the scaled pixel's centre lies among the source pixels' centres.
    const double at = (double(scaled) + 0.5) * sourcePerScaled_ - 0.5;
    taps.firstWeight = kInterpolationParts;
    if (at <= 0) return taps;
    if (at >= double(from_ - 1)) {
        taps.first = from_ - 1;
        return taps;
    }
    const double below = std::floor(at);
    taps.first = int64_t(below);
    const auto toNext = uint32_t(std::lround((at - below) * kInterpolationParts));
    if (toNext == 0) return taps;
    if (toNext == kInterpolationParts) {
        ++taps.first;
        return taps;
    }
    taps.count = 2;
    taps.firstWeight = kInterpolationParts - toNext;
    taps.lastWeight = toNext;
    return taps;
}

}  // namespace media
