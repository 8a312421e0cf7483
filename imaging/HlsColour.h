// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hue, lightness and saturation in single precision: lightness and saturation from 0 to 1, hue
// in sextants from -1 to 5 (0 red, 2 green, 4 blue).

#include <cstdint>

namespace hls {

float Maximum(float p, float q, float r);
float Minimum(float p, float q, float r);

void RGBToHLS(int32_t red, int32_t green, int32_t blue, float& hue, float& saturation,
              float& lightness);
// The components times 255, rounded to the nearest integer with halves to even; they lie
// outside 0 to 255 when the lightness does outside 0 to 1.
void HLSToRGB(float hue, float saturation, float lightness, float& red, float& green, float& blue);

}  // namespace hls
