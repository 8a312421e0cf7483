// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/cPalette.h"

#include "platform/core/ReelkinError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gdi = platform::gdi;

namespace {

const QString kClassWord = QStringLiteral(".cPalette");

struct Rgb {
    uint8_t red, green, blue;
};
// Both sets are listed red, green, blue, while RGBQUAD begins with blue; SetEntry puts the
// components in order.
constexpr Rgb kLowSet[8] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                            {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192}};
constexpr Rgb kHighSet[8] = {{128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                             {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The corner colours of the cube (every component 0 or 255), which the web-safe palette takes
// from the two standard sets instead.
bool IsCorner(int32_t red, int32_t green, int32_t blue) {
    // Works for components in steps of 51. A sum of 510 with a zero means two components of 255,
    // as in (255, 255, 0), while (204, 204, 102) has the same sum but no zero. A sum of 255 needs
    // two zeros, which keeps (51, 204, 0) out.
    const int32_t sum = red + green + blue;
    const int32_t zeros = (red == 0) + (green == 0) + (blue == 0);
    return sum == 0 || sum == 765 || (sum == 510 && zeros > 0) || (sum == 255 && zeros >= 2);
}

}  // namespace

cPalette::~cPalette() { ClearUp(); }

QString cPalette::ClassWord() { return kClassWord; }

// The range check behind Red, Green and Blue. The reference it gives lasts only until the entries
// change.
const gdi::RGBQUAD& cPalette::Entry(int32_t iIndex) const {
    if (iIndex < 0 || iIndex >= Count())
        RaiseRuntimeError(RuntimeError::SubscriptOutOfRange, kClassWord);
    return entries_[size_t(iIndex)];
}

uint8_t cPalette::Red(int32_t iIndex) const { return Entry(iIndex).rgbRed; }
uint8_t cPalette::Green(int32_t iIndex) const { return Entry(iIndex).rgbGreen; }
uint8_t cPalette::Blue(int32_t iIndex) const { return Entry(iIndex).rgbBlue; }

// Like Clear and the generators, this leaves hPalette_ alone: a handle built earlier keeps its old
// colours, and ClosestIndex goes on asking it, until CreatehPalette or ClearUp is called.
void cPalette::Add(uint8_t Red, uint8_t Green, uint8_t Blue) {
    entries_.push_back(gdi::RGBQUAD{Blue, Green, Red, 0});
}

void cPalette::Clear() { entries_.clear(); }

void cPalette::Reset(int32_t count) { entries_.assign(size_t(count), gdi::RGBQUAD{0, 0, 0, 0}); }

// The position is not checked, so Reset must have made room for it first.
void cPalette::SetEntry(int32_t position, uint8_t red, uint8_t green, uint8_t blue) {
    entries_[size_t(position)] = gdi::RGBQUAD{blue, green, red, 0};
}

// Starts at 1: the set's first colour is black, which Reset has already put at `start`.
void cPalette::WriteLowSet(int32_t start) {
    for (int32_t i = 1; i < 8; ++i)
        SetEntry(start + i, kLowSet[i].red, kLowSet[i].green, kLowSet[i].blue);
}

void cPalette::WriteHighSet(int32_t start) {
    for (int32_t i = 0; i < 8; ++i)
        SetEntry(start + i, kHighSet[i].red, kHighSet[i].green, kHighSet[i].blue);
}

void cPalette::Create16Colour() {
    Reset(16);
    WriteLowSet(0);
    WriteHighSet(8);
}

// Five levels for each component, 0, 64, 128, 192 and 256 (held to 255), give 125 colours at
// positions 0 to 124; the rest stay black. Red runs fastest: red 64, green 0, blue 128 lands at 1
// + 0 + 2 * 25 = 51.
void cPalette::CreateHalfTone() {
    Reset(256);
    int32_t position = 0;
    for (int32_t blue = 0; blue <= 256; blue += 64) {
        for (int32_t green = 0; green <= 256; green += 64) {
            for (int32_t red = 0; red <= 256; red += 64) {
                SetEntry(position++, uint8_t(std::min(red, 255)), uint8_t(std::min(green, 255)),
                         uint8_t(std::min(blue, 255)));
            }
        }
    }
}

// The parts must not overlap: the low set takes 0 to 7, the cube without its 8 corners (216 - 8 =
// 208 colours) 8 to 215, the greys 217 to 247 and the high set 248 to 255. Position 216 stays
// black from Reset.
void cPalette::CreateWebSafe() {
    Reset(256);
    WriteLowSet(0);
    WriteHighSet(248);
    int32_t position = 8;
    for (int32_t blue = 0; blue <= 255; blue += 51) {
        for (int32_t green = 0; green <= 255; green += 51) {
            for (int32_t red = 0; red <= 255; red += 51) {
                if (IsCorner(red, green, blue)) continue;
                SetEntry(position++, uint8_t(red), uint8_t(green), uint8_t(blue));
            }
        }
    }
    for (int32_t k = 0; k <= 30; ++k) {
        // Greys from 8 (k = 0, position 217) to 248 (k = 30, position 247).
        const auto level = uint8_t(8 * (k + 1));
        SetEntry(217 + k, level, level, level);
    }
}

void cPalette::CreateMono() {
    Reset(2);
    SetEntry(1, 255, 255, 255);
}

void cPalette::CreatehPalette() {
    // The old handle has to be deleted before hPalette_ is overwritten, or nothing could free it
    // any more.
    ClearUp();
    // The platform palette holds at most 65535 entries.
    const size_t count = std::min<size_t>(entries_.size(), 0xFFFF);
    std::vector<gdi::PALETTEENTRY> logical(count);
    for (size_t i = 0; i < count; ++i) {
        const gdi::RGBQUAD& q = entries_[i];
        // PALETTEENTRY begins with red and RGBQUAD with blue, so the entries are converted one by
        // one, not copied as a block.
        logical[i] = gdi::PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved};
    }
    hPalette_ = gdi::CreatePalette(logical.data(), uint16_t(count));
}

// With a handle, only the low 8 bits of each component count, so 256 is looked up as 0. The scan
// below compares the values as they are given.
int32_t cPalette::ClosestIndex(int32_t Red, int32_t Green, int32_t Blue) const {
    if (hPalette_ != nullptr) {
        const gdi::COLORREF colour = gdi::RGB(uint8_t(Red & 255), uint8_t(Green & 255),
                                              uint8_t(Blue & 255));
        return int32_t(gdi::GetNearestPaletteIndex(hPalette_, colour));
    }
    // 765 is 3 * 255, the largest distance two byte colours can have. Only a smaller distance
    // replaces it, so the first of equally near entries wins, and an empty palette gives 0.
    int64_t best = 765;
    int32_t bestPosition = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const gdi::RGBQUAD& q = entries_[i];
        if (q.rgbRed == Red && q.rgbGreen == Green && q.rgbBlue == Blue) return int32_t(i);
        const int64_t distance = std::llabs(int64_t(Red) - q.rgbRed) +
                                 std::llabs(int64_t(Blue) - q.rgbBlue) +
                                 std::llabs(int64_t(Green) - q.rgbGreen);
        if (distance < best) {
            best = distance;
            bestPosition = int32_t(i);
        }
    }
    return bestPosition;
}

void cPalette::ClearUp() {
    if (hPalette_ != nullptr) {
        gdi::DeleteObject(hPalette_);
        // Set to null so that a second call, such as the destructor's, does not delete the handle
        // twice.
        hPalette_ = nullptr;
    }
}

void cPalette::CopyToRGBQuads(std::span<gdi::RGBQUAD> destination) const {
    if (entries_.empty()) RaiseRuntimeError(RuntimeError::SubscriptOutOfRange, kClassWord);
    const size_t count = std::min(entries_.size(), destination.size());
    std::memcpy(destination.data(), entries_.data(), count * sizeof(gdi::RGBQUAD));
}
