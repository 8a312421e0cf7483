// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loops of PictureScaler, written for the vectoriser. Included only by the path files, which
// compile them in an unnamed namespace: every instruction set gets its own copy, built for it
// alone. Nothing here calls code from outside (not even the standard library's templates), so
// that no copy built for a wider set can stand in for another.

#include "media/ScalingPaths.h"

#include <bit>

namespace media {

namespace {

// Where the bytes of a pixel 0x00RRGGBB lie in memory.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr int kBlue = kLittleEndian ? 0 : 3;
constexpr int kGreen = kLittleEndian ? 1 : 2;
constexpr int kRed = kLittleEndian ? 2 : 1;

inline int64_t Lower(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t Higher(int64_t a, int64_t b) { return a > b ? a : b; }

template <typename Sum>
void SetSums(Sum* __restrict sums, const uint8_t* __restrict bytes, int64_t count, uint32_t weight) {
    const Sum w = weight;
    for (int64_t i = 0; i < count; ++i) sums[i] = w * Sum(bytes[i]);
}

template <typename Sum>
void AddSums(Sum* __restrict sums, const uint8_t* __restrict bytes, int64_t count, uint32_t weight) {
    const Sum w = weight;
    for (int64_t i = 0; i < count; ++i) sums[i] += w * Sum(bytes[i]);
}

template <typename Sum>
void SumRows(Sum* __restrict sums, const uint8_t* const* rows, const uint32_t* weights,
             int64_t rowCount, int64_t count, bool adding) {
    for (int64_t k = 0; k < rowCount; ++k) {
        if (k == 0 && !adding) {
            SetSums(sums, rows[k], count, weights[k]);
        } else {
            AddSums(sums, rows[k], count, weights[k]);
        }
    }
}

template <typename Total, typename Sum>
inline void AddWeighted(Total* __restrict total, Total weight, const Sum* __restrict lanes) {
    for (int lane = 0; lane < kScalingLanes; ++lane) total[lane] += weight * Total(lanes[lane]);
}

template <typename Sum, typename Total>
void SumAcross(const ScalingSide::Taps* __restrict taps, int64_t columns, const Sum* __restrict sums,
               int64_t from, int64_t to, Total* __restrict totals) {
    for (int64_t c = 0; c < columns; ++c) {
        const ScalingSide::Taps& t = taps[c];
        const int64_t end = t.first + t.count;
        const int64_t high = Lower(end, to);
        Total* total = totals + kScalingLanes * c;
        const auto sumsOf = [&](int64_t source) { return sums + kScalingLanes * (source - from); };
        int64_t source = Higher(t.first, from);
        if (source < high && source == t.first) AddWeighted(total, Total(t.firstWeight), sumsOf(source++));
        // The taps between the first and the last all weigh the same.
        const int64_t middleEnd = Lower(high, end - 1);
        if (source < middleEnd) {
            Total middle[kScalingLanes] = {};
            for (; source < middleEnd; ++source) AddWeighted(middle, Total(1), sumsOf(source));
            AddWeighted(total, Total(t.middleWeight), middle);
        }
        if (source < high) AddWeighted(total, Total(t.lastWeight), sumsOf(source));
    }
}

inline uint32_t Pixel(uint32_t red, uint32_t green, uint32_t blue) {
    return red << 16 | green << 8 | blue;
}

// Narrow totals in single precision: the product is off by less than 255 x 2^-22, far below the
// half a level that rounding decides on, and a flat colour's total, an exact multiple of the
// denominator, still rounds to that colour.
inline uint32_t Rounded(uint32_t total, float scale) {
    return uint32_t(float(int32_t(total)) * scale + 0.5f);
}
inline uint32_t Rounded(uint64_t total, double scale) { return uint32_t(double(total) * scale + 0.5); }

template <typename Total, typename Scale>
inline uint32_t PixelOf(const Total* total, Scale scale) {
    return Pixel(Rounded(total[kRed], scale), Rounded(total[kGreen], scale),
                 Rounded(total[kBlue], scale));
}

// Narrow totals are scaled in single precision, wide ones in double.
template <typename Total>
struct ScaleFor {
    using Type = double;
};
template <>
struct ScaleFor<uint32_t> {
    using Type = float;
};
template <typename Total>
using ScaleOf = typename ScaleFor<Total>::Type;

template <typename Total>
void WritePixels(const Total* __restrict totals, int64_t columns, double scale, uint32_t* out,
                 ptrdiff_t step) {
    const auto s = ScaleOf<Total>(scale);
    for (int64_t c = 0; c < columns; ++c, out += step) *out = PixelOf(totals + kScalingLanes * c, s);
}

// SumAcross and WritePixels in one, when every tap lies among the sums.
template <typename Sum, typename Total>
void MakePixels(const ScalingSide::Taps* __restrict taps, int64_t columns, const Sum* __restrict sums,
                int64_t from, double scale, uint32_t* out, ptrdiff_t step) {
    const auto s = ScaleOf<Total>(scale);
    for (int64_t c = 0; c < columns; ++c, out += step) {
        const ScalingSide::Taps& t = taps[c];
        const Sum* lanes = sums + kScalingLanes * (t.first - from);
        Total total[kScalingLanes];
        for (int lane = 0; lane < kScalingLanes; ++lane)
            total[lane] = Total(t.firstWeight) * Total(lanes[lane]);
        if (t.count > 1) {
            Total middle[kScalingLanes] = {};
            for (int64_t k = 1; k + 1 < t.count; ++k) AddWeighted(middle, Total(1), lanes + kScalingLanes * k);
            AddWeighted(total, Total(t.middleWeight), middle);
            AddWeighted(total, Total(t.lastWeight), lanes + kScalingLanes * (t.count - 1));
        }
        *out = PixelOf(total, s);
    }
}

template <typename Sum, typename Total>
constexpr StripLoops<Sum, Total> kStripLoops = {SumRows<Sum>, SumAcross<Sum, Total>,
                                                WritePixels<Total>, MakePixels<Sum, Total>};

constexpr ScalingLoops kScalingLoops = {kStripLoops<uint32_t, uint32_t>, kStripLoops<uint32_t, uint64_t>,
                                    kStripLoops<uint64_t, uint64_t>};

}  // namespace

}  // namespace media
