// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cDIBSection256.h"

#include "imaging/HlsColour.h"
#include "platform/core/ReelkinError.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <random>

namespace gdi = platform::gdi;

namespace {

using ColourTable = std::array<gdi::RGBQUAD, 256>;

// Each component of the first `count` entries through `change`; the other entries black.
template <typename Change>
ColourTable Recoloured(const ColourTable& table, uint32_t count, Change change) {
    ColourTable result{};
    for (uint32_t i = 0; i < count; ++i) {
        result[i].rgbBlue = change(table[i].rgbBlue);
        result[i].rgbGreen = change(table[i].rgbGreen);
        result[i].rgbRed = change(table[i].rgbRed);
    }
    return result;
}

}  // namespace

// Refreshes working_ from the table of the bitmap in hdc_ and returns how many entries were read.
// Callers must stop at that count, since later entries of working_ still hold whatever was there
// before.
uint32_t cDIBSection256::ReadColourTable() {
    return gdi::GetDIBColorTable(hdc_, 0, 256, working_.data());
}

// Changes only the colour table, so the pixels keep their indices and a colour of 10 shows as 245.
void cDIBSection256::Invert() {
    const uint32_t count = ReadColourTable();
    const ColourTable table =
        Recoloured(working_, count, [](uint8_t v) { return uint8_t(255 - v); });
    gdi::SetDIBColorTable(hdc_, 0, 256, table.data());
}

// Scales every component by lAmount / 255: with 128, a component of 200 becomes 25600 / 255, cut
// to 100, and 255 leaves the table unchanged.
void cDIBSection256::Fade(int32_t lAmount) {
    const uint32_t count = ReadColourTable();
    const ColourTable table = Recoloured(working_, count, [lAmount](uint8_t v) {
        const int64_t faded = int64_t(lAmount) * v / 255;
        // The range is checked on each result, not on lAmount: 300 is accepted for a component of
        // 200 (235) but raises Overflow for 255. The raise comes before the table is set, so the
        // bitmap then keeps its colours.
        if (faded < 0 || faded > 255) RaiseRuntimeError(RuntimeError::Overflow, ClassWord());
        return uint8_t(faded);
    });
    gdi::SetDIBColorTable(hdc_, 0, 256, table.data());
}

void cDIBSection256::GrayScale() {
    const uint32_t count = ReadColourTable();
    if (count == 0) return;
    ColourTable table{};
    for (uint32_t i = 0; i < count; ++i) {
        const gdi::RGBQUAD& q = working_[i];
        // The weights add up to 1000, so white stays 255 and no grey can pass the range of a byte.
        // Pure red gives 56610, which rounds to 57.
        const int32_t sum = 222 * q.rgbRed + 707 * q.rgbGreen + 71 * q.rgbBlue;
        const auto grey = uint8_t(std::nearbyint(sum / 1000.0));
        table[i] = gdi::RGBQUAD{grey, grey, grey, 0};
    }
    gdi::SetDIBColorTable(hdc_, 0, 256, table.data());
}

void cDIBSection256::AdjustLightness(int32_t lAmount) {
    // A percentage: 100 keeps the lightness, 50 halves it.
    const auto factor = float(lAmount / 100.0);
    const uint32_t count = ReadColourTable();
    if (count == 0) return;
    ColourTable table{};
    for (uint32_t i = 0; i < count; ++i) {
        const gdi::RGBQUAD& q = working_[i];
        float hue, saturation, lightness, red, green, blue;
        hls::RGBToHLS(q.rgbRed, q.rgbGreen, q.rgbBlue, hue, saturation, lightness);
        hls::HLSToRGB(hue, saturation, lightness * factor, red, green, blue);
        // The clamp must precede the cast, because converting a float outside the range of uint8_t
        // is undefined. The cast then drops the fraction.
        const auto clamped = [](float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); };
        table[i] = gdi::RGBQUAD{clamped(blue), clamped(green), clamped(red), 0};
    }
    gdi::SetDIBColorTable(hdc_, 0, 256, table.data());
}

void cDIBSection256::RandomiseBits() {
    if (bits_ == nullptr) return;
    // Seeded with whole seconds since midnight, so two calls within the same second give a bitmap
    // of the same size the same noise.
    std::mt19937_64 random(uint64_t(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    const int32_t stride = BytesPerScanLine();
    for (int32_t y = 0; y < Height(); ++y) {
        uint8_t* row = bits_ + size_t(y) * size_t(stride);
        for (int32_t x = 0; x < Width(); ++x) {
            const double unit = double(random() >> 11) * 0x1.0p-53;  // at least 0, below 1
            // Rounding gives 0 and 255 half the share of each value between them.
            row[x] = uint8_t(std::nearbyint(unit * 255));
        }
    }
}
