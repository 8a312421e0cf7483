// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures for the AVI writer's tests, and what their frames must decode to.

#include "imaging/cBmp.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

namespace pictures {

// A colour 0x00RRGGBB for each pixel (x from the left, y from the top).
using Painter = std::function<uint32_t(int32_t x, int32_t y)>;

std::shared_ptr<cBmp> Make(int32_t width, int32_t height, const Painter& paint);

// A picture with a different colour in each corner region and a gradient, so that flips,
// shifts and channel swaps all show.
std::shared_ptr<cBmp> TestCard(int32_t width, int32_t height, int32_t seed = 0);

// The frame that `picture` must become at width x height: its top-left part, black where it
// does not reach, as top-down rows of blue, green, red.
QByteArray ExpectedFrame(const cBmp& picture, int32_t width, int32_t height);

}  // namespace pictures
