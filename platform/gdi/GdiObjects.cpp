// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/GdiObjects.h"

#include "platform/gdi/PixelBlocks.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform::gdi {

namespace {

// Maps opaque handle numbers to bitmaps, device contexts, brushes and palettes, and implements the
// pixel storage behind bitmaps. Every Add, Remove and Live goes through one table guarded by one
// mutex, with the object's type stored beside it. Device bitmaps and sections differ in layout,
// but ReadRow and WriteRow present both as top-down rows of 32-bit colours, so callers can mix
// them freely.
enum class Type { Bitmap, DeviceContext, Brush, Palette };

struct Registry {
    std::mutex mutex;
    // Grows by 16 before each use, so the first handle is 0x10010. Numbers are not reused, which
    // is why a stale handle finds nothing.
    uintptr_t lastHandle = 0x10000;
    std::unordered_map<uintptr_t, std::pair<Type, void*>> live;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

template <class Handle> Handle AddLive(Type type, void* object) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.lastHandle += 16;
    r.live.emplace(r.lastHandle, std::pair{type, object});
    // The handle is an opaque number: it is only ever compared and looked up, never followed.
    return reinterpret_cast<Handle>(r.lastHandle);
}

// A handle of another type counts as not found, which keeps the cast below valid. Lookup and erase
// share one lock, so of two threads removing the same handle only one gets the object. The lock
// ends with the return; it does not keep the object alive afterwards.
template <class Object, class Handle> Object* FindLive(Type type, Handle handle, bool remove) {
    if (handle == nullptr) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(reinterpret_cast<uintptr_t>(handle));
    if (it == r.live.end() || it->second.first != type) return nullptr;
    auto* object = static_cast<Object*>(it->second.second);
    if (remove) r.live.erase(it);
    return object;
}

// Red 0x12, green 0x34 and blue 0x56 give 0x00123456; rgbReserved is dropped.
uint32_t TableColour(const RGBQUAD& q) {
    return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

}  // namespace

namespace registry {
// Bitmaps keep their own handle because SelectObject and CurrentBitmap must return it from the
// object alone.
HBITMAP Add(BitmapObject* o) { return o->handle = AddLive<HBITMAP>(Type::Bitmap, o); }
HDC Add(DcObject* o) { return o->handle = AddLive<HDC>(Type::DeviceContext, o); }
HBRUSH Add(BrushObject* o) { return AddLive<HBRUSH>(Type::Brush, o); }
HPALETTE Add(PaletteObject* o) { return AddLive<HPALETTE>(Type::Palette, o); }
BitmapObject* Remove(HBITMAP h) { return FindLive<BitmapObject>(Type::Bitmap, h, true); }
DcObject* Remove(HDC h) { return FindLive<DcObject>(Type::DeviceContext, h, true); }
BrushObject* Remove(HBRUSH h) { return FindLive<BrushObject>(Type::Brush, h, true); }
PaletteObject* Remove(HPALETTE h) { return FindLive<PaletteObject>(Type::Palette, h, true); }
BitmapObject* Live(HBITMAP h) { return FindLive<BitmapObject>(Type::Bitmap, h, false); }
DcObject* Live(HDC h) { return FindLive<DcObject>(Type::DeviceContext, h, false); }
BrushObject* Live(HBRUSH h) { return FindLive<BrushObject>(Type::Brush, h, false); }
PaletteObject* Live(HPALETTE h) { return FindLive<PaletteObject>(Type::Palette, h, false); }

// The mutex is held during every visit and is not recursive, so a visitor that calls Add, Live or
// Remove would lock up.
void ForEachDC(void (*visit)(DcObject*, void*), void* context) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& [handle, entry] : r.live) {
        if (entry.first == Type::DeviceContext) visit(static_cast<DcObject*>(entry.second), context);
    }
}
}  // namespace registry

BitmapObject* StockBitmap() {
    // Built once, on first use, and kept for good: DeleteObject refuses a bitmap marked as stock.
    static BitmapObject* stock = [] {
        BitmapObject* b = BitmapObject::NewDevice(1, 1);
        b->stock = true;
        registry::Add(b);
        return b;
    }();
    return stock;
}

void PixelBlockRelease::operator()(void* block) const { pixelblocks::Give(block, bytes); }

BitmapObject* BitmapObject::NewDevice(int32_t width, int32_t height, bool cleared) {
    // The product is taken in 64 bits so that large sizes cannot wrap past the limit; 8192 x 8192
    // is exactly allowed.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return nullptr;
    auto* b = new (std::nothrow) BitmapObject;
    if (b == nullptr) return nullptr;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    void* block = cleared ? pixelblocks::TakeZeroed(bytes) : pixelblocks::Take(bytes);
    // The deleter carries the byte count because the block pool needs it when the block is given
    // back.
    b->pixels_ = {static_cast<uint32_t*>(block), PixelBlockRelease{bytes}};
    if (!b->pixels_) {
        delete b;
        return nullptr;
    }
    b->width_ = width;
    b->height_ = height;
    // In pixels here, whereas NewSection stores bytes; row arithmetic relies on the difference.
    b->stride_ = width;
    return b;
}

BitmapObject* BitmapObject::NewSection(int32_t width, int32_t height, const RGBQUAD* table) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return nullptr;
    auto* b = new (std::nothrow) BitmapObject;
    if (b == nullptr) return nullptr;
    // Rows are padded to 4 bytes: a width of 5 gives a stride of 8.
    const auto stride = int32_t(DibStride(width, 8));
    const size_t bytes = size_t(stride) * size_t(height);
    b->bits_ = {static_cast<uint8_t*>(pixelblocks::TakeZeroed(bytes)), PixelBlockRelease{bytes}};
    if (!b->bits_) {
        delete b;
        return nullptr;
    }
    b->isSection_ = true;
    b->width_ = width;
    b->height_ = height;
    b->stride_ = stride;
    std::memcpy(b->table_.data(), table, sizeof(RGBQUAD) * 256);
    return b;
}

// Null for a device bitmap, whose rows are copied without matching. Blits fetch it once and pass
// it to each WriteRow.
std::shared_ptr<NearestColour> BitmapObject::Matcher() const {
    return isSection_ ? NearestColour::For(table_.data()) : nullptr;
}

// Neither this nor WriteRow checks ranges; the caller must clip x, y and count to the bitmap
// first.
void BitmapObject::ReadRow(int32_t x, int32_t y, int32_t count, uint32_t* out) const {
    if (!isSection_) {
        std::memcpy(out, DevicePixels(x, y), size_t(count) * sizeof(uint32_t));
        return;
    }
    // Sections are stored bottom-up: with a height of 4, row 0 is the last one in memory, at 3
    // strides.
    const uint8_t* row = bits_.get() + size_t(height_ - 1 - y) * size_t(stride_) + size_t(x);
    for (int32_t i = 0; i < count; ++i) out[i] = TableColour(table_[row[i]]);
}

void BitmapObject::WriteRow(int32_t x, int32_t y, int32_t count, const uint32_t* in,
                            NearestColour* matcher) {
    if (!isSection_) {
        std::memcpy(pixels_.get() + size_t(y) * size_t(stride_) + size_t(x), in,
                    size_t(count) * sizeof(uint32_t));
        return;
    }
    uint8_t* row = bits_.get() + size_t(height_ - 1 - y) * size_t(stride_) + size_t(x);
    // A section therefore needs a matcher that is not null, obtained from this bitmap's Matcher.
    matcher->MapRow(in, row, count);
}

}  // namespace platform::gdi
