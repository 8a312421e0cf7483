// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/YuvFromRgb.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

using Weights = YuvFromRgb::Weights;

// BT.601: luma = 0.299 red + 0.587 green + 0.114 blue; the chroma components are the scaled
// differences of blue and of red from luma. Limited range squeezes luma into 16..235 and chroma
// into 16..240. Each set of weights is rounded so that grey keeps its level exactly: luma's
// weights add up to its full scale, each chroma's to zero.
Weights Bt601(bool fullRange) {
    constexpr double kr = 0.299, kb = 0.114, one = 65536.0;
    const double lumaScale = fullRange ? 1.0 : 219.0 / 255.0;
    const double chromaScale = fullRange ? 1.0 : 224.0 / 255.0;
    auto round = [](double v) { return int32_t(std::lround(v)); };
    Weights w{};
    w.yr = round(kr * lumaScale * one);
    w.yb = round(kb * lumaScale * one);
    // Green takes what rounding leaves, so the three add up to the rounded scale. Limited range
    // gives 16829 + 33039 + 6416 = 56284, and white becomes (255 * 56284 + yOffset) >> 16 = 235.
    w.yg = round(lumaScale * one) - w.yr - w.yb;
    // The added half makes the loops' shift right by 16 round to nearest instead of down.
    w.yOffset = (fullRange ? 0 : 16 << 16) + (1 << 15);
    const double cb = chromaScale * one / (2.0 * (1.0 - kb));
    const double cr = chromaScale * one / (2.0 * (1.0 - kr));
    w.ub = round((1.0 - kb) * cb);
    w.ur = round(-kr * cb);
    // A zero sum puts any grey at exactly 128. In full range ub is 32768, which takes pure blue to
    // 256, so the chroma loops have to clamp.
    w.ug = -w.ub - w.ur;
    w.vr = round((1.0 - kr) * cr);
    w.vb = round(-kb * cr);
    w.vg = -w.vr - w.vb;
    return w;
}

}  // namespace

const yuv::RowLoops& yuv::RowLoopsFor(platform::simd::InstructionSet widest) {
    return platform::simd::Choose(widest,
                                  platform::simd::PathTables<RowLoops>{&kPlainRows, &kAvx2Rows});
}

std::unique_ptr<YuvFromRgb> YuvFromRgb::For(ChromaLayout layout, bool fullRange, int32_t width,
                                             platform::simd::InstructionSet widest) {
    const int across = layout == ChromaLayout::k444 ? 1 : 2;
    const int rows = layout == ChromaLayout::k420 ? 2 : 1;
    // Must come before the constructor, which sizes its vectors from the width: -2 cast to size_t
    // would ask for a huge length.
    if (width <= 0)
        return nullptr;
    const yuv::RowLoops& loops = yuv::RowLoopsFor(widest);
    return std::unique_ptr<YuvFromRgb>(new YuvFromRgb(Bt601(fullRange), across, rows, width, loops));
}

// Fixes the loops for the layout once. With 4:2:0, lumaChromaPixels_ gets the 4:2:2 loop, but
// ConvertPixels does not call it then.
YuvFromRgb::YuvFromRgb(const Weights& weights, int subsampleX, int subsampleY, int32_t width,
                       const yuv::RowLoops& loops)
    : weights_(weights),
      subsampleX_(subsampleX),
      subsampleY_(subsampleY),
      width_(width),
      lumaStoring_(loops.lumaStoring),
      lumaAdding_(loops.lumaAdding),
      lumaPixelsStoring_(loops.lumaPixelsStoring),
      lumaPixelsAdding_(loops.lumaPixelsAdding),
      lumaChromaPixels_(subsampleX == 1 ? loops.lumaChroma444Pixels : loops.lumaChroma422Pixels),
      chroma_(subsampleX == 1 ? loops.chroma444 : subsampleY == 1 ? loops.chroma422 : loops.chroma420),
      // One more than the width: an odd last pixel stands in for its missing neighbour.
      red_(size_t(width) + 1),
      green_(size_t(width) + 1),
      blue_(size_t(width) + 1) {}

void YuvFromRgb::Convert(const uint8_t* bottomUpRows, int32_t stride, int32_t height,
                         const WritableYuvPlanes& frame) {
    ConvertBand(bottomUpRows, stride, 0, height, frame);
}

// Takes the rows that share a chroma row together: luma goes straight to the frame while the
// colours gather in red_, green_ and blue_, from which chroma_ makes one row of u and v. The sums
// belong to the converter, so two calls must not run on it at once.
template <class SourceRow, class Loop>
void YuvFromRgb::ConvertRows(const SourceRow& sourceRow, Loop storing, Loop adding, int32_t top,
                             int32_t end, const WritableYuvPlanes& frame) {
    auto lumaRow = [&](int32_t y) { return frame.plane[0] + y * frame.stride[0]; };
    const int32_t samples = (width_ + subsampleX_ - 1) / subsampleX_;
    for (int32_t y = top; y < end; y += subsampleY_) {
        storing(sourceRow(y), width_, weights_, lumaRow(y), red_.data(), green_.data(),
                blue_.data());
        if (subsampleY_ == 2) {
            // A last row without a partner is counted twice.
            const int32_t second = std::min(y + 1, end - 1);
            // The 4:2:0 chroma loop always divides by four pixels, so a lone row has to be added
            // again; its luma is rewritten with the same bytes.
            adding(sourceRow(second), width_, weights_, lumaRow(second), red_.data(),
                   green_.data(), blue_.data());
        }
        // Done after the last addition, so the copy holds both rows. At width 5 there are 3
        // samples, and the last reads entries 4 and 5.
        if (subsampleX_ == 2 && (width_ & 1)) {
            red_[size_t(width_)] = red_[size_t(width_) - 1];
            green_[size_t(width_)] = green_[size_t(width_) - 1];
            blue_[size_t(width_)] = blue_[size_t(width_) - 1];
        }
        // Counted from the top of the frame: a 4:2:0 band with top 4 starts at chroma row 2. An
        // odd top would overwrite the chroma row of the band before.
        const int32_t cy = y / subsampleY_;
        uint8_t* u = frame.plane[1] + cy * frame.stride[1];
        uint8_t* v = frame.plane[2] + cy * frame.stride[2];
        chroma_(red_.data(), green_.data(), blue_.data(), samples, weights_, u, v);
    }
}

void YuvFromRgb::ConvertBand(const uint8_t* bottomUpRows, int32_t stride, int32_t top,
                             int32_t rows, const WritableYuvPlanes& frame) {
    const int32_t end = top + rows;
    const auto sourceRow = [&](int32_t y) {
        // y counts frame rows, but the buffer starts with the band's last one: with top 4 and 2
        // rows, row 5 is at offset 0 and row 4 one stride on.
        return bottomUpRows + size_t(end - 1 - y) * size_t(stride);
    };
    ConvertRows(sourceRow, lumaStoring_, lumaAdding_, top, end, frame);
}

void YuvFromRgb::ConvertPixels(const uint32_t* topDownPixels, int32_t stridePixels,
                               int32_t height, const WritableYuvPlanes& frame) {
    const auto sourceRow = [&](int32_t y) {
        return topDownPixels + size_t(y) * size_t(stridePixels);
    };
    // Only 4:2:0 needs sums across two rows; the single-pass loop used otherwise leaves the sums
    // untouched.
    if (subsampleY_ == 2) {
        ConvertRows(sourceRow, lumaPixelsStoring_, lumaPixelsAdding_, 0, height, frame);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const auto row = [&](int plane) {
            return frame.plane[plane] + y * frame.stride[plane];
        };
        lumaChromaPixels_(sourceRow(y), width_, weights_, row(0), row(1), row(2));
    }
}

}  // namespace media
