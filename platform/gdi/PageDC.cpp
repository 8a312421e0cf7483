// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/PageDC.h"

#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <utility>

namespace platform::gdi {

// Pairs a white bitmap with a context over it, and leaves delivery to a callback on that context,
// which owns the page from then on.
HDC CreatePageDC(int32_t width, int32_t height, PageSink sink) {
    // The product is taken in 64 bits, since 65536 x 65536 would overflow 32.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return nullptr;
    HBITMAP page = CreateCompatibleBitmap(nullptr, width, height);
    int32_t stride = 0;
    uint32_t* pixels = BitmapPixels32(page, &stride);
    if (pixels == nullptr) {
        DeleteObject(page);
        return nullptr;
    }
    std::fill_n(pixels, size_t(stride) * size_t(height), 0x00FFFFFFu);
    HDC dc = CreateBitmapDC(page);
    DcObject* object = registry::Live(dc);
    if (object == nullptr) {
        DeleteObject(page);
        return nullptr;
    }
    object->onDelete = [page, sink = std::move(sink)](bool drawnInto) {
        BITMAP size{};
        int32_t rowPixels = 0;
        const uint32_t* bits = BitmapPixels32(page, &rowPixels);
        if (drawnInto && sink && bits != nullptr && GetObject(page, &size))
            sink(bits, size.bmWidth, size.bmHeight, rowPixels);
        // Runs whether or not the sink was called, so the sink may use the pixels only during its
        // call.
        DeleteObject(page);
    };
    return dc;
}

}  // namespace platform::gdi
