// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/BmpDecoder.h"

#include "platform/gdi/PixelRows.h"
#include "platform/picture/BmpFileLayout.h"
#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureMemoryBudget.h"
#include "platform/picture/PictureSource.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace platform::picture {

namespace {

using gdi::HBITMAP;

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr int64_t kFileHeaderBytes = sizeof(gdi::BITMAPFILEHEADER);
constexpr uint32_t kCoreHeaderBytes = sizeof(gdi::BITMAPCOREHEADER);
constexpr uint32_t kInfoHeaderBytes = sizeof(gdi::BITMAPINFOHEADER);
// An info header large enough to hold the bit-field masks after its first 40 bytes.
constexpr uint32_t kInfoHeaderWithMasks = kInfoHeaderBytes + sizeof(BmpBitFields);
// The largest info header whose fields we read; larger ones have more after them.
constexpr int64_t kLargestInfoHeader = 124;
// Rows are read in bands of about this size. A read buffer up to kKeptReadBuffer (a band) is
// kept for the thread's next file; larger ones (run-length data) lie outside the memory budget
// once the picture is read, so they go.
constexpr int64_t kBandBytes = int64_t(128) << 10;
constexpr size_t kKeptReadBuffer = size_t(1) << 20;

// A 16-bit and a 32-bit pixel as the file holds them.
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
    int64_t offBits = 0;   // where the pixels start
    int64_t fileSize = 0;

    bool RunLength() const { return compression == kRle4 || compression == kRle8; }
    // Bytes of one row of uncompressed pixels, padded to 4.
    int64_t RowBytes() const { return gdi::DibStride(width, bpp); }
    // Bytes of uncompressed pixels that the picture needs: the last row may omit its padding.
    int64_t PixelBytes() const { return RowBytes() * (height - 1) + (width * bpp + 7) / 8; }
};

std::array<uint32_t, 3> MasksOf(const BmpBitFields& fields) {
    return {fields.red, fields.green, fields.blue};
}

bool Fail(QString* reason, const QString& text) {
    *reason = text;
    return false;
}

// Fills `h` with the size and format of the info header at `info` (`infoSize` bytes, of
// which the first min(infoSize, 124) are at `info`). False, with `reason`, for a format we
// do not read.
bool ParseInfoHeader(const uint8_t* info, uint32_t infoSize, Header& h, uint32_t* coloursUsed,
                     QString* reason) {
    if (infoSize == kCoreHeaderBytes) {
        const auto core = RecordAt<gdi::BITMAPCOREHEADER>(info);
        h.width = core.bcWidth;
        h.height = int16_t(core.bcHeight);
        h.bpp = core.bcBitCount;
    } else {
        const auto header = RecordAt<gdi::BITMAPINFOHEADER>(info);
        h.width = header.biWidth;
        h.height = header.biHeight;
        h.bpp = header.biBitCount;
        h.compression = header.biCompression;
        *coloursUsed = header.biClrUsed;
        if (infoSize >= kInfoHeaderWithMasks &&
            (h.compression == kBitFields || h.compression == kAlphaBitFields))
            h.masks = MasksOf(RecordAt<BmpBitFields>(info + kInfoHeaderBytes));
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0)
        return Fail(reason, QStringLiteral("its header gives a size of %1 x %2 pixels")
                                .arg(h.width).arg(h.topDown ? -h.height : h.height));
    if (!WithinPixelLimit(h.width, h.height)) return Fail(reason, OverPixelLimit(h.width, h.height));

    bool depthFits = false;
    switch (h.compression) {
    case kRgb:
        depthFits = h.bpp == 1 || h.bpp == 2 || h.bpp == 4 || h.bpp == 8 || h.bpp == 16 ||
                    h.bpp == 24 || h.bpp == 32;
        if (h.bpp == 16) h.masks = {0x7C00, 0x03E0, 0x001F};
        if (h.bpp == 32) h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
        break;
    case kRle8:
    case kRle4:
        depthFits = h.bpp == (h.compression == kRle8 ? 8 : 4);
        if (depthFits && h.topDown)
            return Fail(reason, QStringLiteral("its run-length coded rows are top-down, which "
                                               "bitmap files do not allow"));
        break;
    case kBitFields:
    case kAlphaBitFields:
        depthFits = h.bpp == 16 || h.bpp == 32;
        break;
    default:
        return Fail(reason, QStringLiteral("its compression (%1) is not supported; only "
                                           "uncompressed, RLE4, RLE8 and bit-field pixels are "
                                           "read")
                                .arg(h.compression));
    }
    if (!depthFits)
        return Fail(reason, QStringLiteral("it has %1 bits per pixel, which its compression (%2) "
                                           "does not take")
                                .arg(h.bpp).arg(h.compression));
    return true;
}

// Reads the headers, the bit-field masks and the colour table. False, with `reason`, when the
// file is not one we can read.
bool ReadHeader(PictureSource& source, Header& h, QString* reason) {
    h.fileSize = source.Size();
    uint8_t head[kFileHeaderBytes + kLargestInfoHeader] = {};
    const int64_t got = source.ReadAt(0, head, int64_t(sizeof head));
    if (got < 0) return Fail(reason, NotReadable(QStringLiteral("the file cannot be read")));
    if (got == 0) return Fail(reason, Empty());
    if (got < 2 || head[0] != 'B' || head[1] != 'M')
        return Fail(reason, QStringLiteral("it is not a bitmap file"));
    if (got < kFileHeaderBytes + 4) return Fail(reason, CutShort(got));
    h.offBits = RecordAt<gdi::BITMAPFILEHEADER>(head).bfOffBits;
    // Every info header starts with its size.
    const auto infoSize = RecordAt<uint32_t>(head + kFileHeaderBytes);
    if (infoSize != kCoreHeaderBytes && infoSize < kInfoHeaderBytes)
        return Fail(reason, QStringLiteral("its header of %1 bytes is not one that bitmap files "
                                           "have")
                                .arg(infoSize));
    const int64_t infoEnd = kFileHeaderBytes + std::min<int64_t>(infoSize, kLargestInfoHeader);
    if (got < infoEnd) return Fail(reason, CutShort(got, infoEnd));
    uint32_t coloursUsed = 0;
    if (!ParseInfoHeader(head + kFileHeaderBytes, infoSize, h, &coloursUsed, reason)) return false;

    int64_t paletteAt = kFileHeaderBytes + int64_t(infoSize);
    if ((h.compression == kBitFields || h.compression == kAlphaBitFields) &&
        infoSize < kInfoHeaderWithMasks) {
        uint8_t masks[sizeof(BmpBitFields)];
        if (source.ReadAt(paletteAt, masks, sizeof masks) != int64_t(sizeof masks))
            return Fail(reason, CutShort(h.fileSize, paletteAt + int64_t(sizeof masks)));
        h.masks = MasksOf(RecordAt<BmpBitFields>(masks));
        // With alpha, a fourth mask follows.
        paletteAt += int64_t(sizeof masks) + (h.compression == kAlphaBitFields ? 4 : 0);
    }
    if (h.bpp <= 8) {
        const int entryBytes = infoSize == kCoreHeaderBytes ? 3 : 4;
        const uint32_t maxColours = uint32_t(1) << h.bpp;
        const uint32_t wanted = coloursUsed == 0 ? maxColours : std::min(coloursUsed, maxColours);
        // A table that runs past the pixels or the file is read as far as it goes.
        const int64_t tableEnd =
            h.offBits > paletteAt && h.offBits <= h.fileSize ? h.offBits : h.fileSize;
        const int64_t bytes = std::clamp<int64_t>(tableEnd - paletteAt, 0, int64_t(wanted) * entryBytes);
        uint8_t table[256 * 4];
        const int64_t read = bytes > 0 ? source.ReadAt(paletteAt, table, bytes) : 0;
        for (int64_t i = 0; i < std::max<int64_t>(read, 0) / entryBytes; ++i) {
            const uint8_t* q = table + i * entryBytes;
            h.palette[size_t(i)] = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
        }
    }

    if (h.offBits < kFileHeaderBytes + 12 || h.offBits > h.fileSize)
        return Fail(reason, QStringLiteral("its pixels are said to start at byte %1, which %2")
                                .arg(h.offBits)
                                .arg(h.offBits > h.fileSize ? QStringLiteral("lies past its end")
                                                            : QStringLiteral("lies in its header")));
    if (h.offBits == h.fileSize) return Fail(reason, CutShort(h.fileSize, h.offBits + 1));
    if (!h.RunLength() && h.fileSize - h.offBits < h.PixelBytes())
        return Fail(reason, CutShort(h.fileSize, h.offBits + h.PixelBytes()));
    return true;
}

// Turns one row of uncompressed pixels into device pixels.
class RowDecoder {
public:
    explicit RowDecoder(const Header& h)
        : h_(h), red_(h.masks[0]), green_(h.masks[1]), blue_(h.masks[2]),
          plain565_(h.bpp == 16 && h.masks == std::array<uint32_t, 3>{0xF800, 0x07E0, 0x001F}),
          plain888_(h.bpp == 32 && h.masks == std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF}) {}

    void operator()(const uint8_t* src, uint32_t* dst) const {
        const int64_t w = h_.width;
        switch (h_.bpp) {
        case 24:
            gdi::PixelsFromBgr24(src, int32_t(w), dst);
            break;
        case 32:
            if (plain888_) {
                for (int64_t x = 0; x < w; ++x) dst[x] = U32(src + 4 * x) & 0xFFFFFF;
            } else {
                for (int64_t x = 0; x < w; ++x) dst[x] = Masked(U32(src + 4 * x));
            }
            break;
        case 16:
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t v = U16(src + 2 * x);
                if (plain565_) {
                    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                    dst[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
                             ((b << 3) | (b >> 2));
                } else {
                    dst[x] = Masked(v);
                }
            }
            break;
        default: {  // 1, 2, 4, 8 bits: indices into the colour table, highest bits first
            const int bpp = h_.bpp;
            const uint32_t indexMask = (1u << bpp) - 1;
            for (int64_t x = 0; x < w; ++x) {
                const int64_t bit = x * bpp;
                const uint32_t index = (src[bit >> 3] >> (8 - bpp - (bit & 7))) & indexMask;
                dst[x] = h_.palette[index];
            }
        }
        }
    }

private:
    uint32_t Masked(uint32_t v) const { return (red_(v) << 16) | (green_(v) << 8) | blue_(v); }

    const Header& h_;
    const Channel red_, green_, blue_;
    const bool plain565_, plain888_;
};

// The read buffer the thread keeps between files.
std::vector<uint8_t>& ReadBuffer() {
    thread_local std::vector<uint8_t> buffer;
    return buffer;
}

void ReleaseLargeReadBuffer() {
    std::vector<uint8_t>& buffer = ReadBuffer();
    if (buffer.capacity() > kKeptReadBuffer) std::vector<uint8_t>().swap(buffer);
}

int64_t BandRows(const Header& h) { return std::max<int64_t>(1, kBandBytes / h.RowBytes()); }

// Uncompressed rows, read a band at a time and converted while the band is in the
// processor's cache. False when the file gives fewer bytes than it had when it was opened.
bool DecodeRows(PictureSource& source, const Header& h, std::vector<uint8_t>& buffer,
                uint32_t* out, QString* reason) {
    const RowDecoder decode(h);
    const int64_t rowBytes = h.RowBytes();
    const int64_t bandRows = BandRows(h);
    for (int64_t first = 0; first < h.height; first += bandRows) {
        const int64_t rows = std::min(bandRows, h.height - first);
        const int64_t at = h.offBits + first * rowBytes;
        // The last row may omit its padding.
        const int64_t wanted = std::min(rows * rowBytes, h.offBits + h.PixelBytes() - at);
        const int64_t got = source.ReadAt(at, buffer.data(), rows * rowBytes);
        if (got < wanted) return Fail(reason, CutShort(at + std::max<int64_t>(got, 0)));
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t y = first + r;
            decode(buffer.data() + r * rowBytes,
                   out + size_t(h.topDown ? y : h.height - 1 - y) * size_t(h.width));
        }
    }
    return true;
}

// The most bytes of run-length data that any coding of the picture takes: one two-byte run
// per pixel, an end of line per row and an end of picture. What lies past that is not read.
int64_t LongestRunLengthData(const Header& h) { return 2 * h.width * h.height + 2 * h.height + 2; }

// The fewest bytes of run-length data that fill the picture: runs of 255 pixels, two bytes each.
// A file whose data is shorter (skipping the rest with an early end mark, say) is a bomb, not
// a picture: it would take a picture's memory for a few bytes.
int64_t ShortestRunLengthData(const Header& h) { return (h.width * h.height + 254) / 255 * 2; }

struct RunLengthEnd {
    bool complete = false;  // the data reached the last row or the end-of-picture mark
    int64_t used = 0;       // bytes of data taken
};

// Run-length coded 4 or 8-bit pixels, rows bottom-up. With `out` null, only follows the data
// to see how far it goes; otherwise draws into `out`, where pixels the runs never reach keep
// what they hold.
RunLengthEnd DecodeRunLength(const Header& h, const uint8_t* data, int64_t bytes, uint32_t* out) {
    const uint8_t* p = data;
    const uint8_t* end = data + bytes;
    const bool four = h.compression == kRle4;
    int64_t x = 0, y = 0;
    auto put = [&](uint32_t index) {
        if (out != nullptr && x < h.width && y < h.height)
            out[size_t(h.height - 1 - y) * size_t(h.width) + size_t(x)] = h.palette[index];
        ++x;
    };
    auto ended = [&](bool complete) { return RunLengthEnd{complete, p - data}; };
    while (y < h.height) {
        // Data that ends on the last row without an end mark lacks only that mark.
        if (end - p < 2) return ended(y >= h.height - 1);
        const uint8_t count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            if (out == nullptr) {
                x += count;
            } else {
                for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return ended(true);
        } else if (value == 2) {  // move right and up
            if (end - p < 2) return ended(false);
            x += p[0];
            y += p[1];
            p += 2;
        } else {  // `value` literal indices, padded to an even number of bytes
            const int64_t literal = four ? (int64_t(value) + 1) / 2 : value;
            if (end - p < literal) return ended(false);
            if (out == nullptr) {
                x += value;
            } else {
                for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            }
            p += std::min<int64_t>((literal + 1) & ~int64_t(1), end - p);
        }
    }
    return ended(true);
}

HBITMAP NoBitmap(QString* reason, const QString& text) {
    *reason = text;
    return nullptr;
}

HBITMAP ReadRunLength(PictureSource& source, const Header& h, PictureMemoryBudget::Share& share,
                      QString* reason) {
    const int64_t bytes = std::min(h.fileSize - h.offBits, LongestRunLengthData(h));
    std::vector<uint8_t>& data = ReadBuffer();
    share.Hold(bytes + h.width * h.height * 4);
    if (int64_t(data.size()) < bytes) data.resize(size_t(bytes));
    const int64_t got = source.ReadAt(h.offBits, data.data(), bytes);
    if (got < bytes) return NoBitmap(reason, CutShort(h.offBits + std::max<int64_t>(got, 0)));
    // Data that ends long before the picture does is refused before its pixels take memory:
    // too short to fill the picture even with runs of the longest kind (255 pixels in 2 bytes),
    // or without an end mark before the last row.
    if (bytes < ShortestRunLengthData(h))
        return NoBitmap(reason, CutShort(h.offBits + bytes, h.offBits + ShortestRunLengthData(h)));
    const RunLengthEnd reach = DecodeRunLength(h, data.data(), bytes, nullptr);
    if (!reach.complete) return NoBitmap(reason, CutShort(h.offBits + reach.used));
    // Pixels the runs never reach keep colour 0 of the table; a new bitmap is all 0 already.
    HBITMAP bitmap = h.palette[0] == 0
                         ? gdi::CreateCompatibleBitmap(nullptr, int32_t(h.width), int32_t(h.height))
                         : gdi::CreateUnclearedBitmap(int32_t(h.width), int32_t(h.height));
    uint32_t* out = gdi::BitmapPixels32(bitmap);
    if (out == nullptr) return NoBitmap(reason, NoMemoryFor(h.width, h.height));
    if (h.palette[0] != 0) std::fill_n(out, size_t(h.width * h.height), h.palette[0]);
    DecodeRunLength(h, data.data(), bytes, out);
    return bitmap;
}

HBITMAP ReadUncompressed(PictureSource& source, const Header& h, PictureMemoryBudget::Share& share,
                         QString* reason) {
    const int64_t bandBytes = BandRows(h) * h.RowBytes();
    std::vector<uint8_t>& buffer = ReadBuffer();
    share.Hold(bandBytes + h.width * h.height * 4);
    if (int64_t(buffer.size()) < bandBytes) buffer.resize(size_t(bandBytes));
    // Uncompressed rows set every pixel.
    HBITMAP bitmap = gdi::CreateUnclearedBitmap(int32_t(h.width), int32_t(h.height));
    uint32_t* out = gdi::BitmapPixels32(bitmap);
    if (out == nullptr) return NoBitmap(reason, NoMemoryFor(h.width, h.height));
    if (!DecodeRows(source, h, buffer, out, reason)) {
        gdi::DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

HBITMAP ReadBmp(PictureSource& source, QString* reason) {
    PictureMemoryBudget::Share share;  // ends after the read buffer is given back
    QString why;
    Header h;
    HBITMAP bitmap = nullptr;
    try {
        if (ReadHeader(source, h, &why))
            bitmap = h.RunLength() ? ReadRunLength(source, h, share, &why)
                                   : ReadUncompressed(source, h, share, &why);
    } catch (const std::bad_alloc&) {
        why = NoMemoryFor(h.width, h.height);
    }
    ReleaseLargeReadBuffer();
    if (bitmap == nullptr && reason != nullptr) *reason = why;
    return bitmap;
}

bool ReadBmpSize(PictureSource& source, int32_t* width, int32_t* height, QString* reason) {
    Header h;
    if (!ReadHeader(source, h, reason)) return false;
    *width = int32_t(h.width);
    *height = int32_t(h.height);
    return true;
}

HBITMAP DecodeBmp(const uint8_t* data, size_t size, QString* reason) {
    const auto source = PictureSource::FromMemory(data, data == nullptr ? 0 : size);
    return ReadBmp(*source, reason);
}

HBITMAP LoadBmpFile(const QString& path, QString* error) {
    QString reason;
    HBITMAP bitmap = nullptr;
    if (const auto source = PictureSource::OpenFile(path, &reason)) bitmap = ReadBmp(*source, &reason);
    if (bitmap == nullptr && error != nullptr) *error = CannotLoad(path, reason);
    return bitmap;
}

}  // namespace platform::picture
