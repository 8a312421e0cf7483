// SPDX-License-Identifier: GPL-3.0-or-later
// Logical palettes and the nearest entry of a palette.

#include "platform/gdi/GdiObjects.h"

#include <new>

namespace platform::gdi {

// Keeps palettes as heap objects reached through registry handles: creation copies the caller's
// entries, and the nearest-entry query scans them.
HPALETTE CreatePalette(const PALETTEENTRY* entries, uint16_t count) {
    if (entries == nullptr && count > 0) return nullptr;
    auto* palette = new (std::nothrow) PaletteObject;
    if (palette == nullptr) return nullptr;
    // A null pointer gets here only with a count of 0, which makes an empty palette.
    palette->entries.assign(entries, entries + count);
    return registry::Add(palette);
}

bool DeleteObject(HPALETTE handle) {
    // Unregistered before it is freed, so the handle stops leading to the object first.
    PaletteObject* palette = registry::Remove(handle);
    if (palette == nullptr) return false;
    delete palette;
    return true;
}

uint32_t GetNearestPaletteIndex(HPALETTE handle, COLORREF colour) {
    PaletteObject* palette = registry::Live(handle);
    // An empty palette has no nearest entry, so it answers as an unknown handle does.
    if (palette == nullptr || palette->entries.empty()) return CLR_INVALID;
    return NearestIndexByScan(palette->entries.data(), uint32_t(palette->entries.size()), colour);
}

}  // namespace platform::gdi
