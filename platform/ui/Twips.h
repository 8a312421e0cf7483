// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Controls are laid out and windows placed in twips, 15 to the pixel.
namespace platform {

inline constexpr int kTwipsPerPixel = 15;

// A position or size in twips as pixels, rounded to the nearest pixel.
inline int TwipsToPixels(int twips) {
    const int half = kTwipsPerPixel / 2;
    return twips >= 0 ? (twips + half) / kTwipsPerPixel : -((-twips + half) / kTwipsPerPixel);
}

}  // namespace platform
