#include "platform/vfw/YuvFromRgb.h"

#include <algorithm>
#include <cmath>

namespace platform::vfw {

namespace {

using Weights = YuvFromRgb::Weights;

// The row loops are built for AVX2 as well as for the baseline, chosen when the program starts.
#define REELKIN_VECTOR_TARGETS __attribute__((target_clones("avx2", "default")))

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
    w.yg = round(lumaScale * one) - w.yr - w.yb;
    w.yOffset = (fullRange ? 0 : 16 << 16) + (1 << 15);
    const double cb = chromaScale * one / (2.0 * (1.0 - kb));
    const double cr = chromaScale * one / (2.0 * (1.0 - kr));
    w.ub = round((1.0 - kb) * cb);
    w.ur = round(-kr * cb);
    w.ug = -w.ub - w.ur;
    w.vr = round((1.0 - kr) * cr);
    w.vb = round(-kb * cr);
    w.vg = -w.vr - w.vb;
    return w;
}

uint8_t Clamp(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// Luma of one row; the row's red, green and blue are stored in the sums, or added to them.
template <bool Add>
REELKIN_VECTOR_TARGETS void LumaRow(const uint8_t* __restrict bgr, int32_t width,
                                    const Weights& w, uint8_t* __restrict luma,
                                    int32_t* __restrict red, int32_t* __restrict green,
                                    int32_t* __restrict blue) {
    const int32_t yr = w.yr, yg = w.yg, yb = w.yb, offset = w.yOffset;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
        luma[x] = uint8_t((yr * r + yg * g + yb * b + offset) >> 16);
        if constexpr (Add) {
            red[x] += r;
            green[x] += g;
            blue[x] += b;
        } else {
            red[x] = r;
            green[x] = g;
            blue[x] = b;
        }
    }
}

// One row of each chroma component from the sums, `Across` pixels per sample, the sums taken
// over `Rows` rows.
template <int Across, int Rows>
REELKIN_VECTOR_TARGETS void ChromaRow(const int32_t* __restrict red,
                                      const int32_t* __restrict green,
                                      const int32_t* __restrict blue, int32_t samples,
                                      const Weights& w, uint8_t* __restrict u,
                                      uint8_t* __restrict v) {
    constexpr int kShift = 16 + (Across == 2) + (Rows == 2);
    constexpr int32_t kOffset = (128 << kShift) + (1 << (kShift - 1));
    const int32_t ur = w.ur, ug = w.ug, ub = w.ub, vr = w.vr, vg = w.vg, vb = w.vb;
    for (int32_t s = 0; s < samples; ++s) {
        int32_t r = red[Across * s], g = green[Across * s], b = blue[Across * s];
        if constexpr (Across == 2) {
            r += red[2 * s + 1];
            g += green[2 * s + 1];
            b += blue[2 * s + 1];
        }
        u[s] = Clamp((ur * r + ug * g + ub * b + kOffset) >> kShift);
        v[s] = Clamp((vr * r + vg * g + vb * b + kOffset) >> kShift);
    }
}

}  // namespace

std::unique_ptr<YuvFromRgb> YuvFromRgb::For(AVPixelFormat format, bool fullRange,
                                             int32_t width) {
    int across = 0, rows = 0;
    switch (format) {
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV444P:
        across = 1, rows = 1;
        break;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV422P:
        across = 2, rows = 1;
        break;
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        [[fallthrough]];
    case AV_PIX_FMT_YUV420P:
        across = 2, rows = 2;
        break;
    default:
        return nullptr;
    }
    if (width <= 0)
        return nullptr;
    return std::unique_ptr<YuvFromRgb>(new YuvFromRgb(Bt601(fullRange), across, rows, width));
}

YuvFromRgb::YuvFromRgb(const Weights& weights, int subsampleX, int subsampleY, int32_t width)
    : weights_(weights),
      subsampleX_(subsampleX),
      subsampleY_(subsampleY),
      width_(width),
      // One more than the width: an odd last pixel stands in for its missing neighbour.
      red_(size_t(width) + 1),
      green_(size_t(width) + 1),
      blue_(size_t(width) + 1) {}

void YuvFromRgb::Convert(const uint8_t* bottomUpRows, int32_t stride, int32_t height,
                         AVFrame* frame) {
    auto sourceRow = [&](int32_t y) {
        return bottomUpRows + size_t(height - 1 - y) * size_t(stride);
    };
    auto lumaRow = [&](int32_t y) { return frame->data[0] + size_t(y) * size_t(frame->linesize[0]); };
    const int32_t samples = (width_ + subsampleX_ - 1) / subsampleX_;
    for (int32_t cy = 0; cy * subsampleY_ < height; ++cy) {
        const int32_t top = cy * subsampleY_;
        LumaRow<false>(sourceRow(top), width_, weights_, lumaRow(top), red_.data(),
                       green_.data(), blue_.data());
        if (subsampleY_ == 2) {
            // A last row without a partner is counted twice.
            const int32_t second = std::min(top + 1, height - 1);
            LumaRow<true>(sourceRow(second), width_, weights_, lumaRow(second), red_.data(),
                          green_.data(), blue_.data());
        }
        if (subsampleX_ == 2 && (width_ & 1)) {
            red_[size_t(width_)] = red_[size_t(width_) - 1];
            green_[size_t(width_)] = green_[size_t(width_) - 1];
            blue_[size_t(width_)] = blue_[size_t(width_) - 1];
        }
        uint8_t* u = frame->data[1] + size_t(cy) * size_t(frame->linesize[1]);
        uint8_t* v = frame->data[2] + size_t(cy) * size_t(frame->linesize[2]);
        const int32_t *r = red_.data(), *g = green_.data(), *b = blue_.data();
        if (subsampleX_ == 1)
            ChromaRow<1, 1>(r, g, b, samples, weights_, u, v);
        else if (subsampleY_ == 1)
            ChromaRow<2, 1>(r, g, b, samples, weights_, u, v);
        else
            ChromaRow<2, 2>(r, g, b, samples, weights_, u, v);
    }
}

}  // namespace platform::vfw
