// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/PlanarFrame.h"

#include <new>

namespace media {

// Both chroma planes have as many rows as luma; widening first keeps the arithmetic in 64 bits.
int64_t PlanarFrame::BytesFor(ptrdiff_t lumaStride, ptrdiff_t chromaStride, int32_t rows) {
    return (int64_t(lumaStride) + 2 * int64_t(chromaStride)) * rows;
}

bool PlanarFrame::Allocate(int32_t width, int32_t height, ptrdiff_t lumaStride,
                           ptrdiff_t chromaStride, int32_t rows) {
    const size_t bytes = size_t(BytesFor(lumaStride, chromaStride, rows));
    // The old block is let go before the next is asked for, so this frame never holds both.
    memory_.reset();
    if (source_)
        memory_ = source_->Take(bytes);
    else
        memory_ = std::shared_ptr<uint8_t>(new (std::nothrow) uint8_t[bytes], std::default_delete<uint8_t[]>());
    if (!memory_) return false;
    width_ = width;
    height_ = height;
    rows_ = rows;
    uint8_t* const luma = memory_.get();
    // The planes lie end to end: strides 64 and 32 with 10 rows put blue at byte 640, red at 960.
    uint8_t* const blue = luma + lumaStride * rows;
    planes_ = {{luma, blue, blue + chromaStride * rows}, {lumaStride, chromaStride, chromaStride}};
    return true;
}

}  // namespace media
