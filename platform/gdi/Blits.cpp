// SPDX-License-Identifier: GPL-3.0-or-later
// Copying and stretching between the bitmaps of two device contexts, and filling rectangles.

#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <new>
#include <vector>

namespace platform::gdi {

namespace {

// The bitmap a DC draws into, or null when there is none or it must not be drawn into.
BitmapObject* Surface(HDC handle, bool forWriting) {
    DcObject* dc = registry::Live(handle);
    if (dc == nullptr || dc->bitmap == nullptr) return nullptr;
    if (forWriting && dc->bitmap->stock) return nullptr;
    if (forWriting) dc->drawnInto = true;
    return dc->bitmap;
}

struct Span {
    int64_t dst, src, length;
};

// Clips a run of `length` starting at dst / src to [0, dstLimit) and [0, srcLimit).
Span Clip(int64_t dst, int64_t src, int64_t length, int64_t dstLimit, int64_t srcLimit) {
    if (dst < 0) { src -= dst; length += dst; dst = 0; }
    if (src < 0) { dst -= src; length += src; src = 0; }
    length = std::min({length, dstLimit - dst, srcLimit - src});
    return {dst, src, std::max<int64_t>(length, 0)};
}

}  // namespace

bool BitBlt(HDC dstDC, int32_t x, int32_t y, int32_t w, int32_t h, HDC srcDC, int32_t sx,
            int32_t sy, uint32_t rop) {
    BitmapObject* dst = Surface(dstDC, true);
    BitmapObject* src = Surface(srcDC, false);
    if (dst == nullptr || src == nullptr || rop != SRCCOPY || w < 0 || h < 0) return false;
    const Span cols = Clip(x, sx, w, dst->Width(), src->Width());
    const Span rows = Clip(y, sy, h, dst->Height(), src->Height());
    if (cols.length == 0 || rows.length == 0) return true;

    std::vector<uint32_t> row;
    try {
        row.resize(size_t(cols.length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Within one bitmap, copy downwards-moving areas from the bottom so no row is read after
    // it was overwritten.
    const bool backwards = dst == src && rows.dst > rows.src;
    const auto matcher = dst->Matcher();
    // A device bitmap's rows are read in place unless they are also being written.
    const bool readInPlace = !src->IsSection() && dst != src;
    for (int64_t i = 0; i < rows.length; ++i) {
        const int64_t r = backwards ? rows.length - 1 - i : i;
        const uint32_t* in = row.data();
        if (readInPlace)
            in = src->DevicePixels(int32_t(cols.src), int32_t(rows.src + r));
        else
            src->ReadRow(int32_t(cols.src), int32_t(rows.src + r), int32_t(cols.length), row.data());
        dst->WriteRow(int32_t(cols.dst), int32_t(rows.dst + r), int32_t(cols.length), in,
                      matcher.get());
    }
    return true;
}

bool StretchBlt(HDC dstDC, int32_t x, int32_t y, int32_t w, int32_t h, HDC srcDC, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    BitmapObject* dst = Surface(dstDC, true);
    BitmapObject* src = Surface(srcDC, false);
    if (dst == nullptr || src == nullptr || rop != SRCCOPY || w < 0 || h < 0 || sw < 0 ||
        sh < 0)
        return false;
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;

    // Destination pixel (x + i) samples source column sx + floor((i + 0.5) * sw / w).
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + w, dst->Width());
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t(y) + h, dst->Height());
    if (x0 >= x1 || y0 >= y1) return true;

    std::vector<int32_t> sourceColumn;
    std::vector<uint32_t> sourceRow, outRow;
    try {
        sourceColumn.resize(size_t(x1 - x0));
        sourceRow.resize(size_t(src->Width()));
        outRow.resize(size_t(x1 - x0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Columns that fall outside the source are left untouched: the run of valid ones is one
    // contiguous span because the mapping is monotonic.
    int64_t firstValid = -1, lastValid = -2;
    for (int64_t dx = x0; dx < x1; ++dx) {
        const int64_t s = sx + ((2 * (dx - x) + 1) * int64_t(sw)) / (2 * int64_t(w));
        const bool valid = s >= 0 && s < src->Width();
        sourceColumn[size_t(dx - x0)] = valid ? int32_t(s) : -1;
        if (valid) {
            if (firstValid < 0) firstValid = dx - x0;
            lastValid = dx - x0;
        }
    }
    if (firstValid < 0) return true;

    std::vector<uint32_t> copy;
    const bool sameBitmap = dst == src;
    if (sameBitmap) {
        // Reading from a snapshot keeps overlapping areas correct.
        try {
            copy.resize(size_t(src->Width()) * size_t(src->Height()));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int32_t r = 0; r < src->Height(); ++r)
            src->ReadRow(0, r, src->Width(), copy.data() + size_t(r) * size_t(src->Width()));
    }
    const auto matcher = dst->Matcher();
    int64_t loadedRow = -1;
    for (int64_t dy = y0; dy < y1; ++dy) {
        const int64_t s = sy + ((2 * (dy - y) + 1) * int64_t(sh)) / (2 * int64_t(h));
        if (s < 0 || s >= src->Height()) continue;
        if (s != loadedRow) {
            if (sameBitmap)
                std::copy_n(copy.data() + size_t(s) * size_t(src->Width()), src->Width(),
                            sourceRow.data());
            else
                src->ReadRow(0, int32_t(s), src->Width(), sourceRow.data());
            loadedRow = s;
        }
        for (int64_t i = firstValid; i <= lastValid; ++i)
            outRow[size_t(i)] = sourceRow[size_t(sourceColumn[size_t(i)])];
        dst->WriteRow(int32_t(x0 + firstValid), int32_t(dy), int32_t(lastValid - firstValid + 1),
                      outRow.data() + firstValid, matcher.get());
    }
    return true;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* brush = new (std::nothrow) BrushObject(colour & 0xFFFFFF);
    return brush != nullptr ? registry::Add(brush) : nullptr;
}

bool DeleteObject(HBRUSH handle) {
    BrushObject* brush = registry::Remove(handle);
    if (brush == nullptr) return false;
    delete brush;
    return true;
}

bool FillRect(HDC dc, const RECT* rect, HBRUSH handle) {
    BitmapObject* dst = Surface(dc, true);
    BrushObject* brush = registry::Live(handle);
    if (dst == nullptr || brush == nullptr || rect == nullptr) return false;
    const int64_t left = std::max<int64_t>(rect->left, 0);
    const int64_t right = std::min<int64_t>(rect->right, dst->Width());
    const int64_t top = std::max<int64_t>(rect->top, 0);
    const int64_t bottom = std::min<int64_t>(rect->bottom, dst->Height());
    if (left >= right || top >= bottom) return true;
    const COLORREF c = brush->colour;
    const uint32_t pixel = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    std::vector<uint32_t> row(size_t(right - left), pixel);
    const auto matcher = dst->Matcher();
    for (int64_t r = top; r < bottom; ++r)
        dst->WriteRow(int32_t(left), int32_t(r), int32_t(right - left), row.data(), matcher.get());
    return true;
}

}  // namespace platform::gdi
