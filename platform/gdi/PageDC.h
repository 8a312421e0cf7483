// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A device context over a page of its own, such as a printer's: blits and fills draw on the
// page, and deleting the context hands the page on.

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <functional>

namespace platform::gdi {

// Receives a finished page: 32-bit pixels 0x00RRGGBB, rows top-down, `stridePixels` apart.
using PageSink = std::function<void(const uint32_t* pixels, int32_t width, int32_t height,
                                    int32_t stridePixels)>;

// A device context over a white page of width x height pixels. DeleteDC hands the page to
// `sink` when anything was drawn on it (a page nobody drew on is not printed), then frees it.
// Null when the page cannot be made (a size of 0 or less, or past kMaxBitmapPixels).
HDC CreatePageDC(int32_t width, int32_t height, PageSink sink);

}  // namespace platform::gdi
