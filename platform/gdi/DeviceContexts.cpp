// SPDX-License-Identifier: GPL-3.0-or-later
// Display, memory and bitmap device contexts, and selecting bitmaps into them.

#include "platform/gdi/GdiObjects.h"

#include <new>
#include <utility>

namespace platform::gdi {

namespace {

// Creates the three kinds of device context and keeps the link between a memory DC and its
// selected bitmap. That link runs both ways: the DC points to the bitmap, and selectedInto points
// back, which stops a second DC from taking it. Display DCs have no bitmap, and target DCs point
// to theirs without the back link.
HDC NewDC(DcObject::Kind kind, BitmapObject* bitmap) {
    auto* dc = new (std::nothrow) DcObject(kind);
    if (dc == nullptr) return nullptr;
    dc->bitmap = bitmap;
    return registry::Add(dc);
}

}  // namespace

HDC CreateDisplayDC() { return NewDC(DcObject::Kind::Display, nullptr); }

HDC CreateCompatibleDC(HDC dc) {
    if (dc != nullptr && registry::Live(dc) == nullptr) return nullptr;
    // The stock bitmap is shared by all memory DCs, so it never records a selectedInto.
    return NewDC(DcObject::Kind::Memory, StockBitmap());
}

HDC CreateBitmapDC(HBITMAP target) {
    BitmapObject* bitmap = registry::Live(target);
    if (bitmap == nullptr || bitmap->stock) return nullptr;
    return NewDC(DcObject::Kind::BitmapTarget, bitmap);
}

bool DeleteDC(HDC handle) {
    DcObject* dc = registry::Remove(handle);
    if (dc == nullptr) return false;
    if (dc->kind == DcObject::Kind::Memory && dc->bitmap != nullptr &&
        dc->bitmap->selectedInto == dc)
        dc->bitmap->selectedInto = nullptr;
    // Taken out before the delete, so that the callback runs last, when the handle is dead and the
    // object gone.
    const auto onDelete = std::move(dc->onDelete);
    const bool drawnInto = dc->drawnInto;
    delete dc;
    if (onDelete) onDelete(drawnInto);
    return true;
}

HBITMAP SelectObject(HDC handle, HBITMAP bitmapHandle) {
    DcObject* dc = registry::Live(handle);
    BitmapObject* bitmap = registry::Live(bitmapHandle);
    if (dc == nullptr || bitmap == nullptr || dc->kind != DcObject::Kind::Memory)
        return nullptr;
    if (!bitmap->stock && bitmap->selectedInto != nullptr && bitmap->selectedInto != dc)
        return nullptr;
    BitmapObject* previous = dc->bitmap;
    // Released before the new link is set, so reselecting the bitmap already held still ends with
    // selectedInto pointing here.
    if (previous != nullptr && !previous->stock) previous->selectedInto = nullptr;
    dc->bitmap = bitmap;
    if (!bitmap->stock) bitmap->selectedInto = dc;
    return previous != nullptr ? previous->handle : nullptr;
}

HBITMAP CurrentBitmap(HDC handle) {
    DcObject* dc = registry::Live(handle);
    return dc != nullptr && dc->bitmap != nullptr ? dc->bitmap->handle : nullptr;
}

}  // namespace platform::gdi
