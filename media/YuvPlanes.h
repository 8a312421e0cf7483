// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The planes of one frame of planar YUV: luma, blue-difference and red-difference chroma, each
// with the bytes from the start of one of its rows to the next.

#include <cstddef>
#include <cstdint>

namespace media {

template <class Sample>
struct Planes {
    Sample* plane[3];
    ptrdiff_t stride[3];
};
using YuvPlanes = Planes<const uint8_t>;         // to be read
using WritableYuvPlanes = Planes<uint8_t>;       // to be filled

// How many pixels across and rows down share one chroma sample.
enum class ChromaLayout {
    k444,  // none
    k422,  // 2 across
    k420,  // 2 across, 2 down
};

}  // namespace media
