// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The objects behind the GDI handles, and the registry of live handles. A handle is a number
// that is never given out twice, so a null, stale or wrongly typed handle is refused instead of
// reaching freed memory or a newer object at the same address.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/NearestColour.h"

#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::gdi {

class DcObject;

// Hands a pixel block back to the recycling pool.
struct PixelBlockRelease {
    size_t bytes = 0;
    void operator()(void* block) const;
};

class BitmapObject {
public:
    // A device bitmap: 32-bit pixels 0x00RRGGBB, rows top-down, stride = width. Its pixels are
    // black, or left as they come when `cleared` is false.
    static BitmapObject* NewDevice(int32_t width, int32_t height, bool cleared = true);
    // An 8-bit section: bottom-up rows of `stride` bytes, a 256-entry colour table.
    static BitmapObject* NewSection(int32_t width, int32_t height, const RGBQUAD* table);

    bool IsSection() const { return isSection_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Row length in bytes (sections) or pixels (device bitmaps).
    int32_t Stride() const { return stride_; }

    uint32_t* Pixels() { return pixels_.get(); }
    uint8_t* Bits() { return bits_.get(); }
    std::array<RGBQUAD, 256>& Table() { return table_; }
    // The calling thread's matcher for the colour table (null for a device bitmap); fetched
    // once per drawing call and handed to WriteRow.
    std::shared_ptr<NearestColour> Matcher() const;

    // Row y (counted from the top) of a device bitmap from column x.
    const uint32_t* DevicePixels(int32_t x, int32_t y) const {
        return pixels_.get() + size_t(y) * size_t(stride_) + size_t(x);
    }
    // Reads `count` pixels of row y (counted from the top) from column x as 0x00RRGGBB.
    void ReadRow(int32_t x, int32_t y, int32_t count, uint32_t* out) const;
    // Writes `count` pixels 0x00RRGGBB into row y from column x; a section takes the nearest
    // colour through `matcher` (from Matcher()).
    void WriteRow(int32_t x, int32_t y, int32_t count, const uint32_t* in, NearestColour* matcher);

    HBITMAP handle = nullptr;
    DcObject* selectedInto = nullptr;
    bool stock = false;

private:
    BitmapObject() = default;

    bool isSection_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    // Zeroed blocks from the recycling pool (PixelBlocks.h).
    std::unique_ptr<uint32_t[], PixelBlockRelease> pixels_;
    std::unique_ptr<uint8_t[], PixelBlockRelease> bits_;
    std::array<RGBQUAD, 256> table_{};
};

class DcObject {
public:
    enum class Kind { Display, Memory, BitmapTarget };
    explicit DcObject(Kind k) : kind(k) {}

    Kind kind;
    HDC handle = nullptr;
    // The selected bitmap of a memory DC, or the target of a bitmap DC; null for the display.
    BitmapObject* bitmap = nullptr;
    // Set by the first drawing call that writes through this DC.
    bool drawnInto = false;
    // Runs once the DC is deleted, told whether anything was drawn through it (a printer's
    // page goes out then).
    std::function<void(bool drawnInto)> onDelete;
};

class BrushObject {
public:
    explicit BrushObject(COLORREF c) : colour(c) {}
    COLORREF colour;
};

class PaletteObject {
public:
    std::vector<PALETTEENTRY> entries;
};

namespace registry {
// Gives the object a new handle (and stores it in the object where it keeps one).
HBITMAP Add(BitmapObject* object);
HDC Add(DcObject* object);
HBRUSH Add(BrushObject* object);
HPALETTE Add(PaletteObject* object);
// Forgets a handle and returns its object (null when it was not live with that type); the
// caller deletes the object.
BitmapObject* Remove(HBITMAP handle);
DcObject* Remove(HDC handle);
BrushObject* Remove(HBRUSH handle);
PaletteObject* Remove(HPALETTE handle);
// The object of a live handle of that type, otherwise null.
BitmapObject* Live(HBITMAP handle);
DcObject* Live(HDC handle);
BrushObject* Live(HBRUSH handle);
PaletteObject* Live(HPALETTE handle);
// Calls `visit` for every live device context.
void ForEachDC(void (*visit)(DcObject*, void*), void* context);
}  // namespace registry

// The 1x1 bitmap a new memory DC holds; shared by all memory DCs, never deleted or drawn into.
BitmapObject* StockBitmap();

}  // namespace platform::gdi
