#include "platform/gdi/GdiObjects.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform::gdi {

namespace {

enum class Type { Bitmap, DeviceContext, Brush, Palette };

template <class T> constexpr Type TypeOf();
template <> constexpr Type TypeOf<Bitmap>() { return Type::Bitmap; }
template <> constexpr Type TypeOf<DeviceContext>() { return Type::DeviceContext; }
template <> constexpr Type TypeOf<Brush>() { return Type::Brush; }
template <> constexpr Type TypeOf<Palette>() { return Type::Palette; }

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, Type> live;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

template <class T> void AddLive(const T* object) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.live[object] = TypeOf<T>();
}

template <class T> bool RemoveLive(const T* object) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(object);
    if (it == r.live.end() || it->second != TypeOf<T>()) return false;
    r.live.erase(it);
    return true;
}

// The handle is only compared as an address until the registry vouches for it.
template <class T> T* FindLive(T* handle) {
    if (handle == nullptr) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(static_cast<const void*>(handle));
    return it != r.live.end() && it->second == TypeOf<T>() ? handle : nullptr;
}

uint32_t TableColour(const RGBQUAD& q) {
    return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

}  // namespace

namespace registry {
void Add(const Bitmap* object) { AddLive(object); }
void Add(const DeviceContext* object) { AddLive(object); }
void Add(const Brush* object) { AddLive(object); }
void Add(const Palette* object) { AddLive(object); }
bool Remove(const Bitmap* object) { return RemoveLive(object); }
bool Remove(const DeviceContext* object) { return RemoveLive(object); }
bool Remove(const Brush* object) { return RemoveLive(object); }
bool Remove(const Palette* object) { return RemoveLive(object); }
Bitmap* Live(HBITMAP handle) { return FindLive(handle); }
DeviceContext* Live(HDC handle) { return FindLive(handle); }
Brush* Live(HBRUSH handle) { return FindLive(handle); }
Palette* Live(HPALETTE handle) { return FindLive(handle); }

void ForEachDC(void (*visit)(DeviceContext*, void*), void* context) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& [address, type] : r.live) {
        if (type == Type::DeviceContext)
            visit(static_cast<DeviceContext*>(const_cast<void*>(address)), context);
    }
}
}  // namespace registry

Bitmap* StockBitmap() {
    static Bitmap* stock = [] {
        Bitmap* b = Bitmap::NewDevice(1, 1);
        b->stock = true;
        registry::Add(b);
        return b;
    }();
    return stock;
}

Bitmap* Bitmap::NewDevice(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return nullptr;
    auto* b = new (std::nothrow) Bitmap;
    if (b == nullptr) return nullptr;
    try {
        b->pixels_.assign(size_t(width) * size_t(height), 0u);
    } catch (const std::bad_alloc&) {
        delete b;
        return nullptr;
    }
    b->width_ = width;
    b->height_ = height;
    b->stride_ = width;
    return b;
}

Bitmap* Bitmap::NewSection(int32_t width, int32_t height, const RGBQUAD* table) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return nullptr;
    auto* b = new (std::nothrow) Bitmap;
    if (b == nullptr) return nullptr;
    const int32_t stride = (width + 3) & ~3;
    try {
        b->bits_.assign(size_t(stride) * size_t(height), uint8_t(0));
    } catch (const std::bad_alloc&) {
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

const NearestColour& Bitmap::Matcher() {
    if (!matcher_) matcher_ = NearestColour::For(table_.data());
    return *matcher_;
}

void Bitmap::ReadRow(int32_t x, int32_t y, int32_t count, uint32_t* out) const {
    if (!isSection_) {
        std::memcpy(out, pixels_.data() + size_t(y) * size_t(stride_) + size_t(x),
                    size_t(count) * sizeof(uint32_t));
        return;
    }
    const uint8_t* row = bits_.data() + size_t(height_ - 1 - y) * size_t(stride_) + size_t(x);
    for (int32_t i = 0; i < count; ++i) out[i] = TableColour(table_[row[i]]);
}

void Bitmap::WriteRow(int32_t x, int32_t y, int32_t count, const uint32_t* in) {
    if (!isSection_) {
        std::memcpy(pixels_.data() + size_t(y) * size_t(stride_) + size_t(x), in,
                    size_t(count) * sizeof(uint32_t));
        return;
    }
    uint8_t* row = bits_.data() + size_t(height_ - 1 - y) * size_t(stride_) + size_t(x);
    Matcher().MapRow(in, row, count);
}

}  // namespace platform::gdi
