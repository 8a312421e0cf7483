// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The orientation a camera records in a JPEG's Exif data (tag 0x0112 of the first image file
// directory): how the stored rows must be turned for the picture to stand upright. The data is
// outside input: every offset is checked against the bytes held, and anything malformed counts
// as "no orientation" (1, upright as stored).

#include "platform/picture/PictureSource.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace platform::picture {

// The eight values of the tag, by where the stored first row and first column belong.
enum class Orientation : int {
    TopLeft = 1,      // upright as stored
    TopRight = 2,     // mirrored left to right
    BottomRight = 3,  // turned half way round
    BottomLeft = 4,   // mirrored top to bottom
    LeftTop = 5,      // mirrored along the main diagonal
    RightTop = 6,     // to be turned a quarter clockwise (a camera held upright, grip down)
    RightBottom = 7,  // mirrored along the other diagonal
    LeftBottom = 8,   // to be turned a quarter counter-clockwise
};

// True when standing the picture upright swaps its width and height (5 to 8).
inline bool SwapsSides(Orientation orientation) { return int(orientation) >= 5; }

// The orientation in the payload of an APP1 segment ("Exif\0\0", then a TIFF header in either
// byte order and IFD0); TopLeft when it holds none or is malformed.
Orientation ExifOrientation(const uint8_t* payload, size_t size);

// The orientation of the JPEG in `source` (read from its headers only); TopLeft for any other
// kind of picture and for a file whose headers cannot be read.
Orientation JpegOrientation(PictureSource& source);
// The same for the file at `path`.
Orientation ReadJpegOrientation(const QString& path);

}  // namespace platform::picture
