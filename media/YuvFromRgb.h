// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Converts bottom-up 24-bit BGR rows, or top-down rows of 32-bit pixels 0x00RRGGBB, into the
// 8-bit planar YUV frames that most encoders take (4:4:4, 4:2:2 and 4:2:0, full or limited
// range, BT.601). It does directly what swscale does through its general scaling pipeline,
// several times faster: for a stream of large frames the conversion would otherwise cost as
// much as the compression.

#include "media/YuvFromRgbPaths.h"
#include "media/YuvPlanes.h"
#include "platform/simd/CpuFeatures.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace media {

class YuvFromRgb {
public:
    using Weights = yuv::Weights;

    // A converter into 8-bit frames of `layout` (full range or limited) for pictures `width`
    // pixels wide, or null when the width is not above 0. Its row loops are those of `widest`,
    // or of the widest set below it that the processor has.
    static std::unique_ptr<YuvFromRgb> For(ChromaLayout layout, bool fullRange, int32_t width,
                                           platform::simd::InstructionSet widest = platform::simd::Preferred());

    // Fills `frame` (`height` rows of the converter's width, in its layout) from `height` rows
    // of `stride` bytes stored bottom row first.
    void Convert(const uint8_t* bottomUpRows, int32_t stride, int32_t height,
                 const WritableYuvPlanes& frame);
    // Fills rows `top` to `top + rows - 1` of `frame` from a band of as many rows, stored bottom
    // row first. `top` is a multiple of the rows that share a chroma row; so is `rows`, except
    // in the band that ends the frame.
    void ConvertBand(const uint8_t* bottomUpRows, int32_t stride, int32_t top, int32_t rows,
                     const WritableYuvPlanes& frame);
    // Fills `frame` from the first `height` rows of 32-bit pixels 0x00RRGGBB stored top row
    // first, `stridePixels` apart; gives the bytes that the same pixels as 24-bit rows give.
    void ConvertPixels(const uint32_t* topDownPixels, int32_t stridePixels, int32_t height,
                       const WritableYuvPlanes& frame);

private:
    YuvFromRgb(const Weights& weights, int subsampleX, int subsampleY, int32_t width,
               const yuv::RowLoops& loops);
    // Rows `top` to `end - 1` of `frame`, row y of the picture at sourceRow(y).
    template <class SourceRow, class Loop>
    void ConvertRows(const SourceRow& sourceRow, Loop storing, Loop adding, int32_t top,
                     int32_t end, const WritableYuvPlanes& frame);

    Weights weights_;
    int subsampleX_;  // 1 or 2 pixels across per chroma sample
    int subsampleY_;  // 1 or 2 rows per chroma row
    int32_t width_;
    yuv::LumaLoop lumaStoring_, lumaAdding_;
    yuv::LumaPixelsLoop lumaPixelsStoring_, lumaPixelsAdding_;
    yuv::LumaChromaPixelsLoop lumaChromaPixels_;  // where every row has its chroma row
    yuv::ChromaLoop chroma_;
    // Per pixel of a row: red, green and blue, summed over the rows of one chroma row.
    std::vector<int32_t> red_, green_, blue_;
};

}  // namespace media
