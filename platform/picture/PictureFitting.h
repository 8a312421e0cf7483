// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture made into a frame of a given size: stood upright by its orientation, scaled with
// its aspect ratio kept and centred, on black where it does not reach (contain) or cropped evenly
// where it overflows (cover); or, unscaled, put at the frame's top left (none). Only the pixels
// that land in the frame are scaled (PictureScaler.h: area averaging along a side that shrinks,
// linear interpolation along one that grows), so the cost follows the frame, not the scaled
// picture, which cover can make far larger than any bitmap.

#include "platform/gdi/Gdi.h"
#include "platform/picture/ExifOrientation.h"

#include <atomic>
#include <cstdint>

namespace platform::picture {

enum class FitMode { None, Contain, Cover };

// Where the scaled, upright picture lies in the frame: its size, and the frame position of its
// top-left pixel (negative where cover crops it). Cover can scale a picture of one row to
// billions of pixels across, so these are 64-bit.
struct Placement {
    int64_t width = 0;
    int64_t height = 0;
    int64_t left = 0;
    int64_t top = 0;
};

// The placement of an upright picture of `width` x `height` in a frame of `frameWidth` x
// `frameHeight`. Contain and cover keep the aspect ratio to the nearest pixel; the space or
// the overflow is shared out evenly (the odd pixel goes right and down).
Placement PlacePicture(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight,
                       FitMode mode);

// A new bitmap of `frameWidth` x `frameHeight` (the caller owns it) that shows `picture` as
// `mode` places it, stood upright by `orientation` first. Null when the bitmap cannot be made,
// or when `*abandon` (when given) turned true while the picture was scaled.
gdi::HBITMAP FitPicture(gdi::HBITMAP picture, Orientation orientation, int32_t frameWidth,
                        int32_t frameHeight, FitMode mode,
                        const std::atomic<bool>* abandon = nullptr);

}  // namespace platform::picture
