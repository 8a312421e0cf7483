#pragma once

// The objects behind the GDI handles, and the registry of live handles that lets every call
// refuse a null, stale or wrongly typed handle instead of touching freed memory.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/NearestColour.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi {

class Bitmap {
public:
    // A device bitmap: 32-bit pixels 0x00RRGGBB, rows top-down, stride = width.
    static Bitmap* NewDevice(int32_t width, int32_t height);
    // An 8-bit section: bottom-up rows of `stride` bytes, a 256-entry colour table.
    static Bitmap* NewSection(int32_t width, int32_t height, const RGBQUAD* table);

    bool IsSection() const { return isSection_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Row length in bytes (sections) or pixels (device bitmaps).
    int32_t Stride() const { return stride_; }

    uint32_t* Pixels() { return pixels_.data(); }
    uint8_t* Bits() { return bits_.data(); }
    std::array<RGBQUAD, 256>& Table() { return table_; }
    // Must be called after the colour table changed.
    void TableChanged() { matcher_.reset(); }
    const NearestColour& Matcher();

    // Reads `count` pixels of row y (counted from the top) from column x as 0x00RRGGBB.
    void ReadRow(int32_t x, int32_t y, int32_t count, uint32_t* out) const;
    // Writes `count` pixels 0x00RRGGBB into row y from column x (nearest colour in a section).
    void WriteRow(int32_t x, int32_t y, int32_t count, const uint32_t* in);

    DeviceContext* selectedInto = nullptr;
    bool stock = false;

private:
    Bitmap() = default;

    bool isSection_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> bits_;
    std::array<RGBQUAD, 256> table_{};
    std::shared_ptr<const NearestColour> matcher_;
};

class DeviceContext {
public:
    enum class Kind { Display, Memory, BitmapTarget };
    explicit DeviceContext(Kind k) : kind(k) {}

    Kind kind;
    // The selected bitmap of a memory DC, or the target of a bitmap DC; null for the display.
    Bitmap* bitmap = nullptr;
};

class Brush {
public:
    explicit Brush(COLORREF c) : colour(c) {}
    COLORREF colour;
};

class Palette {
public:
    std::vector<PALETTEENTRY> entries;
};

// The largest bitmap the layer makes, in pixels: far above any picture the program meets, far
// below what would exhaust memory.
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;

namespace registry {
void Add(const Bitmap* object);
void Add(const DeviceContext* object);
void Add(const Brush* object);
void Add(const Palette* object);
// Forgets a handle; true when it was live with that type.
bool Remove(const Bitmap* object);
bool Remove(const DeviceContext* object);
bool Remove(const Brush* object);
bool Remove(const Palette* object);
// The handle when it is live with that type, otherwise null.
Bitmap* Live(HBITMAP handle);
DeviceContext* Live(HDC handle);
Brush* Live(HBRUSH handle);
Palette* Live(HPALETTE handle);
// Calls `visit` for every live device context.
void ForEachDC(void (*visit)(DeviceContext*, void*), void* context);
}  // namespace registry

// The 1x1 bitmap a new memory DC holds; shared by all memory DCs, never deleted or drawn into.
Bitmap* StockBitmap();

}  // namespace platform::gdi
