// SPDX-License-Identifier: GPL-3.0-or-later
// System colours: taken from the desktop's palette while a GUI application runs, otherwise the
// classic fixed scheme.

#include "platform/gdi/GdiObjects.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <optional>

namespace platform::gdi {

namespace {

constexpr int32_t kSystemColourCount = 31;

constexpr std::array<COLORREF, kSystemColourCount> kClassic = {
    RGB(212, 208, 200),  // 0 scroll bar
    RGB(58, 110, 165),   // 1 desktop
    RGB(10, 36, 106),    // 2 active caption
    RGB(128, 128, 128),  // 3 inactive caption
    RGB(212, 208, 200),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(0, 0, 0),        // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(255, 255, 255),  // 9 caption text
    RGB(212, 208, 200),  // 10 active border
    RGB(212, 208, 200),  // 11 inactive border
    RGB(128, 128, 128),  // 12 application workspace
    RGB(10, 36, 106),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlighted text
    RGB(212, 208, 200),  // 15 button face
    RGB(128, 128, 128),  // 16 button shadow
    RGB(128, 128, 128),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(212, 208, 200),  // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(64, 64, 64),     // 21 3-D dark shadow
    RGB(212, 208, 200),  // 22 3-D light
    RGB(0, 0, 0),        // 23 tooltip text
    RGB(255, 255, 225),  // 24 tooltip background
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // 26 hot-tracked item
    RGB(166, 202, 240),  // 27 active caption gradient
    RGB(192, 192, 192),  // 28 inactive caption gradient
    RGB(10, 36, 106),    // 29 menu highlight
    RGB(212, 208, 200),  // 30 menu bar
};

// The desktop palette's role for a system colour, where it has one.
std::optional<QColor> DesktopColour(int32_t index) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    const QPalette p = QGuiApplication::palette();
    switch (index) {
    case 4: case 10: case 11: case 15: case 19: case 22: case 30:
        return index == 22 ? p.color(QPalette::Midlight) : p.color(QPalette::Button);
    case 5: return p.color(QPalette::Base);
    case 7: case 8: return p.color(QPalette::Text);
    case 12: return p.color(QPalette::Mid);
    case 13: case 29: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 16: return p.color(QPalette::Dark);
    case 17: return p.color(QPalette::Disabled, QPalette::Text);
    case 18: return p.color(QPalette::ButtonText);
    case 20: return p.color(QPalette::Light);
    case 21: return p.color(QPalette::Shadow);
    case 23: return p.color(QPalette::ToolTipText);
    case 24: return p.color(QPalette::ToolTipBase);
    case 26: return p.color(QPalette::Link);
    default: return std::nullopt;
    }
}

}  // namespace

COLORREF GetSysColor(int32_t index) {
    if (index < 0 || index >= kSystemColourCount) return 0;
    if (const auto c = DesktopColour(index))
        return RGB(uint8_t(c->red()), uint8_t(c->green()), uint8_t(c->blue()));
    return kClassic[size_t(index)];
}

bool OleTranslateColor(int32_t oleColour, HPALETTE palette, COLORREF* out) {
    const uint32_t value = uint32_t(oleColour);
    const uint32_t kind = value >> 24;
    COLORREF result;
    if (kind == 0x01) {
        const PaletteObject* entries = registry::Live(palette);
        const uint32_t index = value & 0xFFFF;
        if ((value & 0xFF0000) != 0 || entries == nullptr || index >= entries->entries.size())
            return false;
        const PALETTEENTRY& e = entries->entries[index];
        result = RGB(e.peRed, e.peGreen, e.peBlue);
    } else if (kind == 0x80) {
        const uint32_t index = value & 0xFFFFFF;
        if (index >= uint32_t(kSystemColourCount)) return false;
        result = GetSysColor(int32_t(index));
    } else if (kind == 0x00 || kind == 0x02) {
        result = value & 0xFFFFFF;
    } else {
        return false;
    }
    if (out != nullptr) *out = result;
    return true;
}

}  // namespace platform::gdi
