#include "platform/picture/BmpDecoder.h"

#include "platform/gdi/PixelRows.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform::picture {

namespace {

using gdi::HBITMAP;

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr int64_t kMaxDimension = 65535;
constexpr int64_t kMaxPixels = int64_t(1) << 26;
// Read buffers up to this size are kept for the next file (a 4K frame fits).
constexpr size_t kKeptReadBuffer = size_t(64) << 20;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One colour channel given by a bit mask, scaled to 0-255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = uint32_t((uint64_t(1) << std::bit_width(m >> shift)) - 1);
    }
    uint32_t operator()(uint32_t v) const {
        if (max == 0) return 0;
        const uint64_t x = (v & mask) >> shift;
        return uint32_t((x * 255 + max / 2) / max);
    }
};

struct Header {
    int64_t width = 0;
    int64_t height = 0;  // always positive
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kRgb;
    std::array<uint32_t, 3> masks{};  // red, green, blue
    std::array<uint32_t, 256> palette{};  // 0x00RRGGBB
    const uint8_t* pixels = nullptr;
    size_t pixelBytes = 0;
};

// Parses the headers and the colour table; false when the file is not one we can read.
bool ParseHeader(const uint8_t* data, size_t size, Header& h) {
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t offBits = U32(data + 10);
    const uint8_t* info = data + 14;
    const uint32_t infoSize = U32(info);
    if (infoSize < 12 || infoSize > size - 14) return false;
    size_t paletteAt = 14 + infoSize;
    int paletteEntrySize = 4;
    uint32_t coloursUsed = 0;

    if (infoSize == 12) {  // OS/2 core header
        h.width = U16(info + 4);
        h.height = int16_t(U16(info + 6));
        h.bpp = U16(info + 10);
        paletteEntrySize = 3;
    } else if (infoSize >= 40) {
        h.width = int32_t(U32(info + 4));
        h.height = int32_t(U32(info + 8));
        h.bpp = U16(info + 14);
        h.compression = U32(info + 16);
        coloursUsed = U32(info + 32);
        if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
            if (infoSize >= 52) {
                h.masks = {U32(info + 40), U32(info + 44), U32(info + 48)};
            } else {
                const size_t maskBytes = h.compression == kAlphaBitFields ? 16 : 12;
                if (size < paletteAt + maskBytes) return false;
                h.masks = {U32(data + paletteAt), U32(data + paletteAt + 4),
                           U32(data + paletteAt + 8)};
                paletteAt += maskBytes;
            }
        }
    } else {
        return false;
    }

    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxDimension || h.height > kMaxDimension ||
        h.width * h.height > kMaxPixels)
        return false;

    switch (h.compression) {
    case kRgb:
        if (h.bpp != 1 && h.bpp != 2 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 &&
            h.bpp != 32)
            return false;
        if (h.bpp == 16) h.masks = {0x7C00, 0x03E0, 0x001F};
        if (h.bpp == 32) h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
        break;
    case kRle8:
        if (h.bpp != 8 || h.topDown) return false;
        break;
    case kRle4:
        if (h.bpp != 4 || h.topDown) return false;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (h.bpp != 16 && h.bpp != 32) return false;
        break;
    default:
        return false;
    }

    if (h.bpp <= 8) {
        const uint32_t maxColours = uint32_t(1) << h.bpp;
        uint32_t n = coloursUsed == 0 ? maxColours : std::min(coloursUsed, maxColours);
        // A table that runs past the pixels or the file is read as far as it goes.
        const size_t tableEnd = offBits > paletteAt && offBits <= size ? offBits : size;
        n = uint32_t(std::min<size_t>(n, (tableEnd - std::min(tableEnd, paletteAt)) /
                                             size_t(paletteEntrySize)));
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* q = data + paletteAt + size_t(i) * size_t(paletteEntrySize);
            h.palette[i] = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
        }
    }

    if (offBits < 14 + 12 || offBits >= size) return false;
    h.pixels = data + offBits;
    h.pixelBytes = size - offBits;
    return true;
}

void DecodeRows(const Header& h, uint32_t* out) {
    const size_t rowBytes = size_t(((h.width * h.bpp + 31) / 32) * 4);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    const bool plain565 = h.bpp == 16 && h.masks == std::array<uint32_t, 3>{0xF800, 0x07E0, 0x001F};
    const bool plain888 = h.bpp == 32 && h.masks == std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    const int64_t w = h.width;
    for (int64_t y = 0; y < h.height; ++y) {
        const uint8_t* src = h.pixels + size_t(y) * rowBytes;
        uint32_t* dst = out + size_t(h.topDown ? y : h.height - 1 - y) * size_t(w);
        switch (h.bpp) {
        case 24:
            gdi::PixelsFromBgr24(src, int32_t(w), dst);
            break;
        case 32:
            if (plain888) {
                for (int64_t x = 0; x < w; ++x) dst[x] = U32(src + 4 * x) & 0xFFFFFF;
            } else {
                for (int64_t x = 0; x < w; ++x) {
                    const uint32_t v = U32(src + 4 * x);
                    dst[x] = (red(v) << 16) | (green(v) << 8) | blue(v);
                }
            }
            break;
        case 16:
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t v = U16(src + 2 * x);
                if (plain565) {
                    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                    dst[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
                             ((b << 3) | (b >> 2));
                } else {
                    dst[x] = (red(v) << 16) | (green(v) << 8) | blue(v);
                }
            }
            break;
        default: {  // 1, 2, 4, 8 bits: indices into the colour table, highest bits first
            const int bpp = h.bpp;
            const uint32_t indexMask = (1u << bpp) - 1;
            for (int64_t x = 0; x < w; ++x) {
                const int64_t bit = x * bpp;
                const uint32_t index = (src[bit >> 3] >> (8 - bpp - (bit & 7))) & indexMask;
                dst[x] = h.palette[index];
            }
        }
        }
    }
}

// Run-length coded 4 or 8-bit pixels; rows bottom-up. Pixels the runs never reach keep colour 0
// of the table. False when a run is cut short by the end of the data.
bool DecodeRle(const Header& h, uint32_t* out) {
    std::fill_n(out, size_t(h.width * h.height), h.palette[0]);
    const uint8_t* p = h.pixels;
    const uint8_t* end = h.pixels + h.pixelBytes;
    const bool four = h.compression == kRle4;
    int64_t x = 0, y = 0;
    auto put = [&](uint32_t index) {
        if (x < h.width && y < h.height)
            out[size_t(h.height - 1 - y) * size_t(h.width) + size_t(x)] = h.palette[index];
        ++x;
    };
    while (y < h.height) {
        if (end - p < 2) return p == end;  // data ending without an end-of-bitmap mark
        const uint8_t count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // move right and up
            if (end - p < 2) return false;
            x += p[0];
            y += p[1];
            p += 2;
        } else {  // `value` literal indices, padded to an even number of bytes
            const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t(1);
            if (size_t(end - p) < bytes) return false;
            for (int i = 0; i < value; ++i)
                put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            p += std::min(padded, size_t(end - p));
        }
    }
    return true;
}

}  // namespace

HBITMAP DecodeBmp(const uint8_t* data, size_t size) {
    Header h;
    if (data == nullptr || !ParseHeader(data, size, h)) return nullptr;
    const bool rle = h.compression == kRle4 || h.compression == kRle8;
    if (!rle) {
        const uint64_t rowBytes = uint64_t(((h.width * h.bpp + 31) / 32) * 4);
        // The last row may omit its padding.
        const uint64_t needed = rowBytes * uint64_t(h.height - 1) + uint64_t((h.width * h.bpp + 7) / 8);
        if (h.pixelBytes < needed) return nullptr;
    }
    // Uncompressed rows set every pixel; run-length data may skip some, which stay black.
    HBITMAP bitmap = rle ? gdi::CreateCompatibleBitmap(nullptr, int32_t(h.width), int32_t(h.height))
                         : gdi::CreateUnclearedBitmap(int32_t(h.width), int32_t(h.height));
    uint32_t* out = gdi::BitmapPixels32(bitmap);
    if (out == nullptr) return nullptr;
    if (rle) {
        if (!DecodeRle(h, out)) {
            gdi::DeleteObject(bitmap);
            return nullptr;
        }
    } else {
        DecodeRows(h, out);
    }
    return bitmap;
}

namespace {

enum class Streamed { NotPlain, Loaded, Failed };

// Plain 24-bit files (every frame of a creation run is one) are read a band of rows at a time,
// each band converted while it is still in the processor's cache: reading the whole file first
// would bring every byte from memory twice. Anything else is left to DecodeBmp (NotPlain).
Streamed LoadPlain24(QFile& file, int64_t fileSize, std::vector<uint8_t>& buffer, HBITMAP* out) {
    constexpr int64_t kHeadBytes = 1024;
    constexpr int64_t kBandBytes = int64_t(128) << 10;
    const int64_t headBytes = std::min(fileSize, kHeadBytes);
    if (buffer.size() < size_t(kBandBytes)) buffer.resize(size_t(kBandBytes));
    if (file.read(reinterpret_cast<char*>(buffer.data()), headBytes) != headBytes)
        return Streamed::NotPlain;
    Header h;
    if (!ParseHeader(buffer.data(), size_t(headBytes), h) || h.bpp != 24 || h.compression != kRgb)
        return Streamed::NotPlain;
    const int64_t offBits = U32(buffer.data() + 10);
    const int64_t rowBytes = ((h.width * 24 + 31) / 32) * 4;
    // The last row may omit its padding.
    if (offBits + rowBytes * (h.height - 1) + h.width * 3 > fileSize || !file.seek(offBits))
        return Streamed::NotPlain;
    HBITMAP bitmap = gdi::CreateUnclearedBitmap(int32_t(h.width), int32_t(h.height));
    uint32_t* pixels = gdi::BitmapPixels32(bitmap);
    if (pixels == nullptr) return Streamed::Failed;
    const int64_t bandRows = std::max<int64_t>(1, kBandBytes / rowBytes);
    if (buffer.size() < size_t(bandRows * rowBytes)) buffer.resize(size_t(bandRows * rowBytes));
    for (int64_t first = 0; first < h.height; first += bandRows) {
        const int64_t rows = std::min(bandRows, h.height - first);
        const int64_t bytes = std::min(rows * rowBytes, fileSize - offBits - first * rowBytes);
        if (file.read(reinterpret_cast<char*>(buffer.data()), bytes) != bytes) {
            gdi::DeleteObject(bitmap);  // the file changed under us
            return Streamed::Failed;
        }
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t y = first + r;
            uint32_t* row = pixels + size_t(h.topDown ? y : h.height - 1 - y) * size_t(h.width);
            gdi::PixelsFromBgr24(buffer.data() + r * rowBytes, int32_t(h.width), row);
        }
    }
    *out = bitmap;
    return Streamed::Loaded;
}

}  // namespace

HBITMAP LoadBmpFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return nullptr;
    const qint64 size = file.size();
    if (size <= 0) return nullptr;
    // A buffer kept for the thread's next file: frame after frame of one size then costs no page
    // faults, which a fresh buffer would for every page.
    thread_local std::vector<uint8_t> buffer;
    HBITMAP bitmap = nullptr;
    if (LoadPlain24(file, size, buffer, &bitmap) == Streamed::NotPlain) {
        if (size_t(size) > buffer.size()) buffer.resize(size_t(size));
        const qint64 got = file.seek(0) ? file.read(reinterpret_cast<char*>(buffer.data()), size) : -1;
        if (got > 0) bitmap = DecodeBmp(buffer.data(), size_t(got));
    }
    if (buffer.size() > kKeptReadBuffer) std::vector<uint8_t>().swap(buffer);
    return bitmap;
}

}  // namespace platform::picture
