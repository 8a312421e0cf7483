// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Chroma rows of 4:2:2 frames made from chroma stored at other samplings: from 4:2:0, each row
// between its two nearest stored rows by the triangle filter (three quarters of the nearer, a
// quarter of the farther, as JPEG decoders upsample); from 4:4:4, each sample the mean of the
// two it covers.

#include <cstdint>

namespace media {

// One 4:2:2 chroma row of `width` samples from the 4:2:0 row nearest to it and the one beyond:
// (3 * nearer + farther + bias) / 4. A bias of 1 for the upper row of each pair and 2 for the
// lower keeps the rounding even over the frame.
void Chroma422Between(const uint8_t* nearer, const uint8_t* farther, int32_t width, int bias,
                      uint8_t* out);

// One 4:2:2 chroma row from a 4:4:4 row of `width` samples: (width + 1) / 2 means of pairs, the
// last sample alone where the width is odd. A bias of 0 or 1, alternating from row to row, keeps
// the rounding even.
void Chroma422Halved(const uint8_t* row, int32_t width, int bias, uint8_t* out);

}  // namespace media
