// SPDX-License-Identifier: GPL-3.0-or-later
// Device bitmaps, 8-bit DIB sections, their colour tables, and reading bitmaps as DIB rows.

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/PixelRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::gdi {

// Makes and deletes bitmaps, and moves their pixels and colour tables in and out in DIB form.
// Creation builds a BitmapObject and then registers it; the calls that take a handle look it up in
// the registry first and fail when it is not live. Rows are addressed top-down inside, so
// GetDIBits turns the caller's line numbers into picture rows. The colour table calls reach a
// section through the DC it is attached to, not through its own handle.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
    if (dc != nullptr && registry::Live(dc) == nullptr) return nullptr;
    BitmapObject* bitmap = BitmapObject::NewDevice(width, height);
    return bitmap != nullptr ? registry::Add(bitmap) : nullptr;
}

HBITMAP CreateUnclearedBitmap(int32_t width, int32_t height) {
    BitmapObject* bitmap = BitmapObject::NewDevice(width, height, false);
    return bitmap != nullptr ? registry::Add(bitmap) : nullptr;
}

// All 256 entries of bmiColors are copied whatever biClrUsed says, so the caller must supply a
// full table. A zero or negative height yields null through NewSection.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO256* info, uint32_t usage, uint8_t** bits) {
    // Cleared before any check, so every failing return leaves the caller with null instead of an
    // old address.
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS) return nullptr;
    if (dc != nullptr && registry::Live(dc) == nullptr) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 8 || h.biCompression != BI_RGB || h.biPlanes != 1) return nullptr;
    BitmapObject* bitmap = BitmapObject::NewSection(h.biWidth, h.biHeight, info->bmiColors);
    if (bitmap == nullptr) return nullptr;
    if (bits != nullptr) *bits = bitmap->Bits();
    return registry::Add(bitmap);
}

namespace {
struct TargetOf {
    BitmapObject* bitmap;
};
// Runs while ForEachDC holds the registry's mutex, so it must not call back into the registry.
// Memory DCs are passed over because DeleteObject has already refused a bitmap selected into one.
void DetachTarget(DcObject* dc, void* context) {
    if (dc->kind == DcObject::Kind::BitmapTarget &&
        dc->bitmap == static_cast<TargetOf*>(context)->bitmap)
        dc->bitmap = nullptr;
}
}  // namespace

bool DeleteObject(HBITMAP handle) {
    BitmapObject* bitmap = registry::Live(handle);
    if (bitmap == nullptr || bitmap->stock || bitmap->selectedInto != nullptr) return false;
    // Another thread may remove the handle between the lookup and this line; only the caller that
    // gets the object back goes on to delete it.
    if (registry::Remove(handle) != bitmap) return false;
    TargetOf target{bitmap};
    // A BitmapTarget DC does not mark its bitmap as selected, so it cannot block the deletion. Its
    // pointer is nulled before the delete, and later draws through that DC fail instead of
    // touching freed pixels.
    registry::ForEachDC(DetachTarget, &target);
    delete bitmap;
    return true;
}

bool GetObject(HBITMAP handle, BITMAP* info) {
    BitmapObject* bitmap = registry::Live(handle);
    if (bitmap == nullptr || info == nullptr) return false;
    info->bmWidth = bitmap->Width();
    info->bmHeight = bitmap->Height();
    info->bmBitsPixel = bitmap->IsSection() ? 8 : 32;
    // A section's stride is already in bytes, while a device bitmap's counts pixels of 4 bytes
    // each.
    info->bmWidthBytes = bitmap->IsSection() ? bitmap->Stride() : bitmap->Width() * 4;
    return true;
}

uint32_t* BitmapPixels32(HBITMAP handle, int32_t* stridePixels) {
    BitmapObject* bitmap = registry::Live(handle);
    if (bitmap == nullptr || bitmap->IsSection() || bitmap->stock) return nullptr;
    if (stridePixels != nullptr) *stridePixels = bitmap->Stride();
    return bitmap->Pixels();
}

int32_t GetDIBits(HDC dc, HBITMAP handle, uint32_t startLine, uint32_t lines, void* bits,
                  const BITMAPINFOHEADER* header, uint32_t usage) {
    (void)dc;
    BitmapObject* bitmap = registry::Live(handle);
    if (bitmap == nullptr || bits == nullptr || header == nullptr || usage != DIB_RGB_COLORS)
        return 0;
    const int bpp = header->biBitCount;
    if ((bpp != 24 && bpp != 32) || header->biCompression != BI_RGB || header->biWidth <= 0 ||
        header->biHeight == 0)
        return 0;
    const int64_t frameWidth = header->biWidth;
    // Widened before abs, since the lowest 32-bit value has no positive counterpart in 32 bits.
    const int64_t frameHeight = std::abs(int64_t(header->biHeight));
    const bool topDown = header->biHeight < 0;
    const int64_t rowBytes = DibStride(frameWidth, bpp);
    if (int64_t(startLine) >= frameHeight) return 0;
    const int64_t count = std::min<int64_t>(lines, frameHeight - startLine);

    const int32_t copyWidth = int32_t(std::min<int64_t>(frameWidth, bitmap->Width()));
    // Only a section needs this buffer, to turn its indices into colours; device rows are read in
    // place.
    std::vector<uint32_t> sectionRow(bitmap->IsSection() ? size_t(std::max(copyWidth, 0)) : 0);
    auto* out = static_cast<uint8_t*>(bits);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t frameRow = startLine + i;  // counted from the frame's bottom (or top)
        const int64_t pictureRow = topDown ? frameRow : frameHeight - 1 - frameRow;
        // Rows below the picture stay untouched in the output but still count in the returned
        // number of lines.
        if (pictureRow >= bitmap->Height() || copyWidth <= 0) continue;
        const uint32_t* row;
        if (bitmap->IsSection()) {
            bitmap->ReadRow(0, int32_t(pictureRow), copyWidth, sectionRow.data());
            row = sectionRow.data();
        } else {
            row = bitmap->Pixels() + size_t(pictureRow) * size_t(bitmap->Stride());
        }
        uint8_t* p = out + i * rowBytes;
        if (bpp == 32) {
            for (int32_t x = 0; x < copyWidth; ++x) {
                // The mask makes the fourth byte zero whatever the bitmap holds there.
                const uint32_t c = row[x] & 0xFFFFFF;
                // Copied bytewise because the caller's buffer need not be aligned for 32-bit
                // writes.
                std::memcpy(p + 4 * size_t(x), &c, 4);
            }
        } else {
            Bgr24FromPixels(row, copyWidth, p);
        }
    }
    return int32_t(count);
}

uint32_t SetDIBColorTable(HDC handle, uint32_t start, uint32_t count, const RGBQUAD* colours) {
    DcObject* dc = registry::Live(handle);
    if (dc == nullptr || colours == nullptr || dc->bitmap == nullptr ||
        !dc->bitmap->IsSection() || start >= 256)
        return 0;
    // Starting at 250 with a count of 20 gives 6 entries. The check for start below 256 keeps the
    // subtraction from wrapping.
    const uint32_t n = std::min<uint32_t>(count, 256 - start);
    auto& table = dc->bitmap->Table();
    // The stored pixel indices stay as they are, so existing pixels read back in the new colours.
    std::memcpy(&table[start], colours, n * sizeof(RGBQUAD));
    return n;
}

uint32_t GetDIBColorTable(HDC handle, uint32_t start, uint32_t count, RGBQUAD* colours) {
    DcObject* dc = registry::Live(handle);
    if (dc == nullptr || colours == nullptr || dc->bitmap == nullptr ||
        !dc->bitmap->IsSection() || start >= 256)
        return 0;
    const uint32_t n = std::min<uint32_t>(count, 256 - start);
    std::memcpy(colours, &dc->bitmap->Table()[start], n * sizeof(RGBQUAD));
    return n;
}

}  // namespace platform::gdi
