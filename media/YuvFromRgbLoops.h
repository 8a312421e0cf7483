// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The row loops of YuvFromRgb, written for the vectoriser. Included only by the path files, which
// compile them in an unnamed namespace: every instruction set gets its own copy, built for it
// alone.

#include "media/YuvFromRgbPaths.h"

namespace media::yuv {

namespace {

inline uint8_t Clamp(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The weights as a loop holds them, copied out of the Weights it is given: a store through a
// byte pointer could change those, as far as the vectoriser knows, and would keep it from
// holding them in registers.
class RowWeights {
public:
    explicit RowWeights(const Weights& w)
        : yr_(w.yr), yg_(w.yg), yb_(w.yb), yOffset_(w.yOffset), ur_(w.ur), ug_(w.ug), ub_(w.ub),
          vr_(w.vr), vg_(w.vg), vb_(w.vb) {}

    uint8_t Luma(int32_t r, int32_t g, int32_t b) const {
        return uint8_t((yr_ * r + yg_ * g + yb_ * b + yOffset_) >> 16);
    }
    // The chroma samples of red, green and blue summed over 2^Summed pixels.
    template <int Summed>
    uint8_t U(int32_t r, int32_t g, int32_t b) const { return Chroma<Summed>(ur_, ug_, ub_, r, g, b); }
    template <int Summed>
    uint8_t V(int32_t r, int32_t g, int32_t b) const { return Chroma<Summed>(vr_, vg_, vb_, r, g, b); }

private:
    template <int Summed>
    static uint8_t Chroma(int32_t wr, int32_t wg, int32_t wb, int32_t r, int32_t g, int32_t b) {
        constexpr int kShift = 16 + Summed;
        constexpr int32_t kOffset = (128 << kShift) + (1 << (kShift - 1));
        return Clamp((wr * r + wg * g + wb * b + kOffset) >> kShift);
    }

    int32_t yr_, yg_, yb_, yOffset_;
    int32_t ur_, ug_, ub_, vr_, vg_, vb_;
};

// A row of blue, green and red bytes.
struct Bgr24 {
    using Pixel = uint8_t;
    static int32_t Blue(const uint8_t* row, int32_t x) { return row[3 * x]; }
    static int32_t Green(const uint8_t* row, int32_t x) { return row[3 * x + 1]; }
    static int32_t Red(const uint8_t* row, int32_t x) { return row[3 * x + 2]; }
};

// A row of 32-bit pixels 0x00RRGGBB.
struct Pixels32 {
    using Pixel = uint32_t;
    static int32_t Blue(const uint32_t* row, int32_t x) { return int32_t(row[x] & 0xFF); }
    static int32_t Green(const uint32_t* row, int32_t x) { return int32_t(row[x] >> 8 & 0xFF); }
    static int32_t Red(const uint32_t* row, int32_t x) { return int32_t(row[x] >> 16 & 0xFF); }
};

template <class Row, bool Add>
void LumaRow(const typename Row::Pixel* __restrict row, int32_t width, const Weights& w,
             uint8_t* __restrict luma, int32_t* __restrict red, int32_t* __restrict green,
             int32_t* __restrict blue) {
    const RowWeights weights(w);
    for (int32_t x = 0; x < width; ++x) {
        const int32_t b = Row::Blue(row, x), g = Row::Green(row, x), r = Row::Red(row, x);
        luma[x] = weights.Luma(r, g, b);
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

// `Across` pixels per sample, the sums taken over `Rows` rows.
template <int Across, int Rows>
void ChromaRow(const int32_t* __restrict red, const int32_t* __restrict green,
               const int32_t* __restrict blue, int32_t samples, const Weights& w,
               uint8_t* __restrict u, uint8_t* __restrict v) {
    constexpr int kSummed = (Across == 2) + (Rows == 2);
    const RowWeights weights(w);
    for (int32_t s = 0; s < samples; ++s) {
        int32_t r = red[Across * s], g = green[Across * s], b = blue[Across * s];
        if constexpr (Across == 2) {
            r += red[2 * s + 1];
            g += green[2 * s + 1];
            b += blue[2 * s + 1];
        }
        u[s] = weights.U<kSummed>(r, g, b);
        v[s] = weights.V<kSummed>(r, g, b);
    }
}

// LumaRow and ChromaRow<Across, 1> in one pass over the row, keeping no sums.
template <class Row, int Across>
void LumaChromaRow(const typename Row::Pixel* __restrict row, int32_t width, const Weights& w,
                   uint8_t* __restrict luma, uint8_t* __restrict u, uint8_t* __restrict v) {
    constexpr int kSummed = Across == 2;
    const RowWeights weights(w);
    const int32_t whole = width / Across;
    for (int32_t s = 0; s < whole; ++s) {
        int32_t r = 0, g = 0, b = 0;
        for (int i = 0; i < Across; ++i) {
            const int32_t x = Across * s + i;
            const int32_t pb = Row::Blue(row, x), pg = Row::Green(row, x), pr = Row::Red(row, x);
            luma[x] = weights.Luma(pr, pg, pb);
            r += pr;
            g += pg;
            b += pb;
        }
        u[s] = weights.U<kSummed>(r, g, b);
        v[s] = weights.V<kSummed>(r, g, b);
    }
    if (whole * Across < width) {
        // An odd last pixel stands in for its missing neighbour.
        const int32_t x = width - 1;
        const int32_t pb = Row::Blue(row, x), pg = Row::Green(row, x), pr = Row::Red(row, x);
        luma[x] = weights.Luma(pr, pg, pb);
        u[whole] = weights.U<kSummed>(2 * pr, 2 * pg, 2 * pb);
        v[whole] = weights.V<kSummed>(2 * pr, 2 * pg, 2 * pb);
    }
}

constexpr RowLoops kRowLoops = {LumaRow<Bgr24, false>,   LumaRow<Bgr24, true>,
                                LumaRow<Pixels32, false>, LumaRow<Pixels32, true>,
                                ChromaRow<1, 1>,          ChromaRow<2, 1>,
                                ChromaRow<2, 2>,
                                LumaChromaRow<Pixels32, 1>, LumaChromaRow<Pixels32, 2>};

}  // namespace

}  // namespace media::yuv
