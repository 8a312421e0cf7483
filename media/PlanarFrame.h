// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One frame of 4:2:2 planar YUV (full range, BT.601) in memory of its own, as a decoder fills it
// and our Motion JPEG coder reads it: each chroma plane half the luma plane's width, rounded up,
// and all of its height. A decoder that writes whole blocks may ask for longer and more rows
// than the frame's; only the frame's part is read.

#include "media/FrameMemory.h"
#include "media/YuvPlanes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace media {

class PlanarFrame {
public:
    // A frame whose memory comes from `memory` (where given) and goes back to it.
    explicit PlanarFrame(std::shared_ptr<FrameMemory> memory = nullptr) : source_(std::move(memory)) {}

    // Room for a frame of `width` x `height` whose planes hold `rows` rows (at least `height`),
    // luma rows `lumaStride` bytes apart and chroma rows `chromaStride` apart (at least the
    // planes' widths); its bytes are left as they were. False for want of memory.
    bool Allocate(int32_t width, int32_t height, ptrdiff_t lumaStride, ptrdiff_t chromaStride,
                  int32_t rows);
    // The bytes Allocate takes for such planes.
    static int64_t BytesFor(ptrdiff_t lumaStride, ptrdiff_t chromaStride, int32_t rows);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Rows() const { return rows_; }
    const WritableYuvPlanes& Planes() { return planes_; }
    YuvPlanes ToRead() const {
        return {{planes_.plane[0], planes_.plane[1], planes_.plane[2]},
                {planes_.stride[0], planes_.stride[1], planes_.stride[2]}};
    }

private:
    std::shared_ptr<FrameMemory> source_;
    std::shared_ptr<uint8_t> memory_;
    WritableYuvPlanes planes_{};
    int32_t width_ = 0, height_ = 0, rows_ = 0;
};

}  // namespace media
