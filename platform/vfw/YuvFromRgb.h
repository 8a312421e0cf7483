#pragma once

// Converts bottom-up 24-bit BGR rows into the 8-bit planar YUV frames that most encoders take
// (4:4:4, 4:2:2 and 4:2:0, full or limited range, BT.601). It does directly what swscale does
// through its general scaling pipeline, several times faster: for a stream of large frames the
// conversion would otherwise cost as much as the compression.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::vfw {

class YuvFromRgb {
public:
    // Fixed-point weights of red, green and blue (scaled by 2^16) for luma and the two chroma
    // components, and the luma offset with its rounding.
    struct Weights {
        int32_t yr, yg, yb, yOffset;
        int32_t ur, ug, ub;
        int32_t vr, vg, vb;
    };

    // A converter into frames of `format` for pictures `width` pixels wide, or null when
    // `format` is not a planar 8-bit YUV format handled here.
    static std::unique_ptr<YuvFromRgb> For(AVPixelFormat format, bool fullRange, int32_t width);

    // Fills `frame` (writable, of the converter's format, `height` rows of its width) from
    // `height` rows of `stride` bytes stored bottom row first.
    void Convert(const uint8_t* bottomUpRows, int32_t stride, int32_t height, AVFrame* frame);

private:
    YuvFromRgb(const Weights& weights, int subsampleX, int subsampleY, int32_t width);

    Weights weights_;
    int subsampleX_;  // 1 or 2 pixels across per chroma sample
    int subsampleY_;  // 1 or 2 rows per chroma row
    int32_t width_;
    // Per pixel of a row: red, green and blue, summed over the rows of one chroma row.
    std::vector<int32_t> red_, green_, blue_;
};

}  // namespace platform::vfw
