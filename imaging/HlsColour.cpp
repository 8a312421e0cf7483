// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/HlsColour.h"

#include <cmath>

namespace hls {

// Converts colours between red, green, blue and hue, lightness, saturation. On the way out, the
// largest and smallest components yield all three values; on the way back, those two are rebuilt
// first and the hue decides which component takes which. Maximum and Minimum return one of their
// arguments unchanged, so RGBToHLS can compare the components with the result exactly.
float Maximum(float p, float q, float r) {
    if (p > q) return p > r ? p : r;
    return q < r ? r : q;
}

float Minimum(float p, float q, float r) {
    if (q > p) return p < r ? p : r;
    return q > r ? r : q;
}

void RGBToHLS(int32_t red, int32_t green, int32_t blue, float& hue, float& saturation,
              float& lightness) {
    const float r = float(red / 255.0);
    const float g = float(green / 255.0);
    const float b = float(blue / 255.0);
    const float max = Maximum(r, g, b);
    const float min = Minimum(r, g, b);
    lightness = (max + min) / 2.0f;
    // Greys leave here because the hue's divisor would be zero, and for black or white the
    // saturation's as well.
    if (max == min) {
        saturation = 0;
        hue = 0;
        return;
    }
    saturation = lightness <= 0.5f ? (max - min) / (max + min) : (max - min) / (2.0f - max - min);
    const float d = max - min;
    // Blue above green makes the hue negative: 255, 0, 51 gives (0 - 0.2) / 1 = -0.2.
    if (max == r) hue = (g - b) / d;
    else if (max == g) hue = 2.0f + (b - r) / d;
    else hue = 4.0f + (r - g) / d;
}

void HLSToRGB(float hue, float saturation, float lightness, float& red, float& green, float& blue) {
    if (saturation == 0) {
        red = green = blue = lightness;
    } else {
        // m1 and m2 are the smallest and largest components, with the lightness midway: lightness
        // 0.4 and saturation 0.5 give 0.2 and 0.6.
        const float m1 = lightness <= 0.5f ? lightness * (1.0f - saturation)
                                           : lightness - saturation * (1.0f - lightness);
        const float m2 = 2.0f * lightness - m1;
        const float range = m2 - m1;
        if (hue < 0) {
            red = m2, green = m1, blue = m1 - hue * range;
        } else if (hue < 1) {
            red = m2, green = m1 + hue * range, blue = m1;
        } else if (hue < 2) {
            red = m1 - (hue - 2.0f) * range, green = m2, blue = m1;
        } else if (hue < 3) {
            red = m1, green = m2, blue = m1 + (hue - 2.0f) * range;
        } else if (hue < 4) {
            red = m1, green = m1 - (hue - 4.0f) * range, blue = m2;
        } else {
            red = m1 + (hue - 4.0f) * range, green = m1, blue = m2;
        }
    }
    red = std::nearbyint(red * 255.0f);
    green = std::nearbyint(green * 255.0f);
    blue = std::nearbyint(blue * 255.0f);
}

}  // namespace hls
