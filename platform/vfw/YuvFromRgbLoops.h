#pragma once

// The row loops of YuvFromRgb, written for the vectoriser. Included only by the path files, which
// compile them in an unnamed namespace: every instruction set gets its own copy, built for it
// alone.

#include "platform/vfw/YuvFromRgbPaths.h"

namespace platform::vfw::yuv {

namespace {

inline uint8_t Clamp(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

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
    const int32_t yr = w.yr, yg = w.yg, yb = w.yb, offset = w.yOffset;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t b = Row::Blue(row, x), g = Row::Green(row, x), r = Row::Red(row, x);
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

// `Across` pixels per sample, the sums taken over `Rows` rows.
template <int Across, int Rows>
void ChromaRow(const int32_t* __restrict red, const int32_t* __restrict green,
               const int32_t* __restrict blue, int32_t samples, const Weights& w,
               uint8_t* __restrict u, uint8_t* __restrict v) {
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

constexpr RowLoops kRowLoops = {LumaRow<Bgr24, false>,   LumaRow<Bgr24, true>,
                                LumaRow<Pixels32, false>, LumaRow<Pixels32, true>,
                                ChromaRow<1, 1>,          ChromaRow<2, 1>,
                                ChromaRow<2, 2>};

}  // namespace

}  // namespace platform::vfw::yuv
