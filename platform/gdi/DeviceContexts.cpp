// Display, memory and bitmap device contexts, and selecting bitmaps into them.

#include "platform/gdi/GdiObjects.h"

#include <new>

namespace platform::gdi {

namespace {

HDC NewDC(DeviceContext::Kind kind, Bitmap* bitmap) {
    auto* dc = new (std::nothrow) DeviceContext(kind);
    if (dc == nullptr) return nullptr;
    dc->bitmap = bitmap;
    registry::Add(dc);
    return dc;
}

}  // namespace

HDC CreateDisplayDC() { return NewDC(DeviceContext::Kind::Display, nullptr); }

HDC CreateCompatibleDC(HDC dc) {
    if (dc != nullptr && registry::Live(dc) == nullptr) return nullptr;
    return NewDC(DeviceContext::Kind::Memory, StockBitmap());
}

HDC CreateBitmapDC(HBITMAP target) {
    Bitmap* bitmap = registry::Live(target);
    if (bitmap == nullptr || bitmap->stock) return nullptr;
    return NewDC(DeviceContext::Kind::BitmapTarget, bitmap);
}

bool DeleteDC(HDC handle) {
    DeviceContext* dc = registry::Live(handle);
    if (dc == nullptr || !registry::Remove(dc)) return false;
    if (dc->kind == DeviceContext::Kind::Memory && dc->bitmap != nullptr &&
        dc->bitmap->selectedInto == dc)
        dc->bitmap->selectedInto = nullptr;
    delete dc;
    return true;
}

HBITMAP SelectObject(HDC handle, HBITMAP bitmapHandle) {
    DeviceContext* dc = registry::Live(handle);
    Bitmap* bitmap = registry::Live(bitmapHandle);
    if (dc == nullptr || bitmap == nullptr || dc->kind != DeviceContext::Kind::Memory)
        return nullptr;
    if (!bitmap->stock && bitmap->selectedInto != nullptr && bitmap->selectedInto != dc)
        return nullptr;
    Bitmap* previous = dc->bitmap;
    if (previous != nullptr && !previous->stock) previous->selectedInto = nullptr;
    dc->bitmap = bitmap;
    if (!bitmap->stock) bitmap->selectedInto = dc;
    return previous;
}

HBITMAP CurrentBitmap(HDC handle) {
    DeviceContext* dc = registry::Live(handle);
    return dc != nullptr ? dc->bitmap : nullptr;
}

}  // namespace platform::gdi
