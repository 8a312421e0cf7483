// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A JPEG picture taken as a Motion JPEG frame as it is, without decoding it: the picture's own
// coded data, from its start to its end marker, with its application segments (Exif, previews,
// colour profiles, JFIF) and comments left out and everything a decoder needs kept (quantisation
// and Huffman tables, the frame header, the restart interval, the scan).
//
// Only a picture that every Motion JPEG player reads as it was meant is taken: baseline
// (sequential, Huffman-coded), 8 bits, three YCbCr components sampled 4:4:4, 4:2:2 or 4:2:0,
// in one interleaved scan. Any other (progressive, arithmetic-coded, 12-bit, grey, CMYK, an
// Adobe colour transform, RGB, other sampling) or any damage is refused, and the caller decodes
// the picture instead. The file is outside input: its markers are walked with every length
// checked against the bytes held; nothing is read past them.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::picture {

struct JpegFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;  // the frame's coded data, SOI to EOI
};

// The frame that the JPEG data `data` gives, or false when it cannot be taken as it is.
bool JpegFrameOf(const uint8_t* data, size_t size, JpegFrame* frame);

// The same for the picture file at `path` (a regular file only, read no further than a picture
// may hold); false when it cannot be read or taken as it is.
bool ReadJpegFrame(const QString& path, JpegFrame* frame);

}  // namespace platform::picture
