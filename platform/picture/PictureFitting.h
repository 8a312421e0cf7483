// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture made into a frame of a given size: stood upright by its orientation, scaled with
// its aspect ratio kept (area averaging when it shrinks, smooth interpolation when it grows)
// and centred, on black where it does not reach (contain) or cropped evenly where it overflows
// (cover); or, unscaled, put at the frame's top left (none).

#include "platform/gdi/Gdi.h"
#include "platform/picture/ExifOrientation.h"

#include <cstdint>

namespace platform::picture {

enum class FitMode { None, Contain, Cover };

// Where the scaled, upright picture lies in the frame: its size, and the frame position of its
// top-left pixel (negative where cover crops it).
struct Placement {
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
};

// The placement of an upright picture of `width` x `height` in a frame of `frameWidth` x
// `frameHeight`. Contain and cover keep the aspect ratio to the nearest pixel; the space or
// the overflow is shared out evenly (the odd pixel goes right and down).
Placement PlacePicture(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight,
                       FitMode mode);

// A new bitmap of `frameWidth` x `frameHeight` (the caller owns it) that shows `picture` as
// `mode` places it, stood upright by `orientation` first. Null when the bitmap cannot be made.
gdi::HBITMAP FitPicture(gdi::HBITMAP picture, Orientation orientation, int32_t frameWidth,
                        int32_t frameHeight, FitMode mode);

}  // namespace platform::picture
