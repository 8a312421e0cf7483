// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a scaled picture should hold, worked out in double precision the slow, plain way, to hold
// the scaler's whole-number sums against: along a side that shrinks, each scaled pixel is the
// average of the source area it covers; along a side that grows, it is interpolated linearly
// between the two source pixels whose centres are nearest its own (centres line up, the
// outermost pixels reach to the ends); along a side kept, it is its source pixel.

#include <QRgb>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace scalingref {

// The source pixels of scaled pixel `at` along a side of `from` pixels scaled to `to`, with
// the share each has.
inline std::vector<std::pair<int64_t, double>> Shares(int64_t from, int64_t to, int64_t at) {
    if (from == to) return {{at, 1.0}};
    std::vector<std::pair<int64_t, double>> shares;
    if (to < from) {
        const double step = double(from) / double(to);
        const double low = double(at) * step, high = double(at + 1) * step;
        for (auto k = int64_t(std::floor(low)); double(k) < high; ++k) {
            const double covered = std::min(double(k + 1), high) - std::max(double(k), low);
            if (covered > 0) shares.emplace_back(k, covered / step);
        }
        return shares;
    }
    double centre = (double(at) + 0.5) * double(from) / double(to) - 0.5;
    centre = std::clamp(centre, 0.0, double(from - 1));
    const auto below = int64_t(std::floor(centre));
    const double toNext = centre - double(below);
    shares.emplace_back(below, 1 - toNext);
    if (toNext > 0) shares.emplace_back(below + 1, toNext);
    return shares;
}

// A picture given pixel by pixel (x, y).
using Picture = std::function<QRgb(int64_t x, int64_t y)>;

struct Channels {
    double red = 0, green = 0, blue = 0;
};

// Pixel (x, y) of `picture`, `width` x `height`, scaled to `scaledWidth` x `scaledHeight`.
inline Channels ScaledPixel(const Picture& picture, int64_t width, int64_t height,
                            int64_t scaledWidth, int64_t scaledHeight, int64_t x, int64_t y) {
    Channels sum;
    for (const auto& [row, rowShare] : Shares(height, scaledHeight, y))
        for (const auto& [column, columnShare] : Shares(width, scaledWidth, x)) {
            const QRgb pixel = picture(column, row);
            const double share = rowShare * columnShare;
            sum.red += share * qRed(pixel);
            sum.green += share * qGreen(pixel);
            sum.blue += share * qBlue(pixel);
        }
    return sum;
}

// The largest difference in any channel between `pixel` and `expected`.
inline double Difference(QRgb pixel, const Channels& expected) {
    return std::max({std::abs(qRed(pixel) - expected.red), std::abs(qGreen(pixel) - expected.green),
                     std::abs(qBlue(pixel) - expected.blue)});
}

}  // namespace scalingref
