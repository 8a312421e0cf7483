// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Device bitmaps, memory device contexts, blits, 8-bit DIB sections with colour tables,
// palettes, brushes and system colours, over plain pixel buffers.
//
// Pixel formats:
//  - device bitmaps (the display's format) are 32 bits per pixel, rows top-down, each pixel a
//    uint32_t 0x00RRGGBB (bytes blue, green, red, 0 in memory: QImage::Format_RGB32);
//  - DIB sections are 8 bits per pixel, rows bottom-up, each row padded to 4 bytes, each byte an
//    index into the section's 256-entry colour table.
// Nearest-colour matching (a blit into a DIB section, GetNearestPaletteIndex) is exact: the
// smallest squared distance in red, green and blue, the lowest index on a tie.
//
// Handles are opaque typed pointers that are never dereferenced by callers; a released handle is
// never given out again. Whoever creates one releases it (DeleteDC, DeleteObject). Calls given
// a null, stale or wrongly typed handle fail the way the original functions do (0 / false),
// never crash.

#include <cstdint>

namespace platform::gdi {

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

#pragma pack(push, 1)
// The start of a bitmap file; the info header follows it.
struct BITMAPFILEHEADER {
    uint16_t bfType;  // "BM"
    uint32_t bfSize;  // of the whole file
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;  // where the pixels start
};
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
// The older, OS/2 header that some bitmap files have in place of the info header.
struct BITMAPCOREHEADER {
    uint32_t bcSize;
    uint16_t bcWidth;
    uint16_t bcHeight;
    uint16_t bcPlanes;
    uint16_t bcBitCount;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM" in the file's byte order

// Bytes of one row of a DIB of `width` pixels at `bitCount` bits each: rows are padded to a
// multiple of 4 bytes.
constexpr int64_t DibStride(int64_t width, int32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// A BITMAPINFO with a full 256-entry colour table (1064 bytes).
struct BITMAPINFO256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO256) == 1064);

struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A colour value: red in bits 0-7, green in 8-15, blue in 16-23.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}

class Bitmap;
class DeviceContext;
class Brush;
class Palette;
using HBITMAP = Bitmap*;
using HDC = DeviceContext*;
using HBRUSH = Brush*;
using HPALETTE = Palette*;

constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t BI_RGB = 0;

// --- Device contexts -------------------------------------------------------------------------
// A screen device context (CreateDCA("DISPLAY", ...)): a source of the display's format.
HDC CreateDisplayDC();
// A memory DC compatible with `dc` (which may be null); it starts with a 1x1 stock bitmap.
HDC CreateCompatibleDC(HDC dc);
// A DC that draws into `target` for as long as it lives (a window's or picture box's surface).
// The bitmap must outlive the DC; deleting the DC leaves the bitmap alone.
HDC CreateBitmapDC(HBITMAP target);
bool DeleteDC(HDC dc);

// Selects a bitmap into a memory DC and returns the one it held before (null on failure:
// a bitmap already selected into another DC, a null DC or bitmap).
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
// The bitmap a DC draws into (its selected bitmap or its target), or null.
HBITMAP CurrentBitmap(HDC dc);

// --- Bitmaps ---------------------------------------------------------------------------------
// The picture limit: the largest bitmap the layer makes, in pixels (8192 x 8192, 256 MiB at 4
// bytes per pixel). Every picture reader refuses a larger picture from its header, before
// any work, so that one limit holds for every kind of picture file.
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

// A device bitmap of the display's format (32 bits). Pixels are not set (they read as black).
// A width or height of 0 or less gives null.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
// A device bitmap like CreateCompatibleBitmap's whose pixels are left as its memory held them,
// for decoders that set every pixel (clearing a large bitmap first costs a pass over it).
HBITMAP CreateUnclearedBitmap(int32_t width, int32_t height);
// An 8-bit DIB section from `info` (biBitCount 8; biHeight > 0). `*bits` receives the address
// of its pixel bytes (bottom-up rows of DibStride(width, 8) bytes), valid until it is deleted.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO256* info, uint32_t usage, uint8_t** bits);
// Deletes a bitmap; fails (false) while it is selected into a DC.
bool DeleteObject(HBITMAP bitmap);

struct BITMAP {
    int32_t bmWidth;
    int32_t bmHeight;
    int32_t bmWidthBytes;
    uint16_t bmBitsPixel;
};
// GetObjectA for a bitmap: true and the size when `bitmap` is a live bitmap.
bool GetObject(HBITMAP bitmap, BITMAP* info);

// Direct access to a device bitmap's pixels (32-bit, top-down), for loaders and fast paths.
// Null for a DIB section or a dead handle. Stride is in pixels.
uint32_t* BitmapPixels32(HBITMAP bitmap, int32_t* stridePixels = nullptr);

// Reads `lines` rows of `bitmap` from `startLine` (counted from the bottom, as DIBs count)
// into `bits` in the format of `header` (24 bits: blue, green, red, rows bottom-up and padded
// to 4 bytes; 32 bits likewise with a fourth zero byte). The rows taken are the bitmap's top
// `header->biHeight` rows, the top one last; a bitmap narrower or lower than the header leaves
// the rest of `bits` untouched. Returns the number of lines copied, 0 on failure.
int32_t GetDIBits(HDC dc, HBITMAP bitmap, uint32_t startLine, uint32_t lines, void* bits,
                  const BITMAPINFOHEADER* header, uint32_t usage);

// --- Blits -----------------------------------------------------------------------------------
// Copies a w x h area of src at (sx, sy) to dst at (x, y), clipped to both bitmaps. Into a DIB
// section every pixel becomes the nearest colour of its table; out of one every index becomes
// its table colour. Only SRCCOPY is supported (others fail).
bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx, int32_t sy,
            uint32_t rop);
// Like BitBlt, scaling the source area to the destination area (nearest neighbour).
bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh, uint32_t rop);

// --- Colour tables of DIB sections --------------------------------------------------------------
// Writes/reads entries [start, start + count) of the colour table of the DIB section selected in
// `dc`, clipped to 256; returns how many were written/read (0 when no DIB section is selected).
uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const RGBQUAD* colours);
uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* colours);

// --- Brushes and filling ------------------------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF colour);
bool DeleteObject(HBRUSH brush);
// Fills `rect` (right and bottom exclusive) of what `dc` draws into with the brush's colour.
bool FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// --- System colours ---------------------------------------------------------------------------
// The system colour of index `index` (COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8,
// COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20, ...), taken from the desktop's palette.
COLORREF GetSysColor(int32_t index);
// OLE colour to COLORREF: 0x8000000n is system colour n; 0x0100iiii is entry iiii of
// `palette` (false without a live palette holding it); a plain RGB value passes unchanged.
// False (and *out untouched) for anything else.
bool OleTranslateColor(int32_t oleColour, HPALETTE palette, COLORREF* out);

// --- Palettes ----------------------------------------------------------------------------------
// A palette from palVersion 0x300 and `count` entries.
HPALETTE CreatePalette(const PALETTEENTRY* entries, uint16_t count);
bool DeleteObject(HPALETTE palette);
// The index of the entry nearest to `colour` (lowest index on a tie); CLR_INVALID for a
// null or dead palette.
constexpr uint32_t CLR_INVALID = 0xFFFFFFFF;
uint32_t GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);

}  // namespace platform::gdi
