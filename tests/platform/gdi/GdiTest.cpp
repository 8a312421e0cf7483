// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/Gdi.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using namespace platform::gdi;

namespace {

// A device bitmap whose pixel (x, y) is 0x00RRGGBB = (x << 16) | (y << 8) | tag.
HBITMAP Pattern(int32_t w, int32_t h, uint8_t tag = 0) {
    HBITMAP b = CreateCompatibleBitmap(nullptr, w, h);
    int32_t stride = 0;
    uint32_t* p = BitmapPixels32(b, &stride);
    // The stride counts pixels, not bytes, because it indexes a uint32_t pointer.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p[y * stride + x] = uint32_t(x << 16 | y << 8 | tag);
    return b;
}

// Reads the bitmap's memory without a DC and without checking bounds, so `b` must be a live 32-bit
// bitmap and (x, y) must lie inside it.
uint32_t PixelAt(HBITMAP b, int32_t x, int32_t y) {
    int32_t stride = 0;
    return BitmapPixels32(b, &stride)[y * stride + x];
}

// A memory DC holding `b`; deleted (and `b` released from it) at scope end.
struct MemDC {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = nullptr;
    explicit MemDC(HBITMAP b) { old = SelectObject(dc, b); }
    ~MemDC() {
        // The DC's first bitmap goes back in before the DC is deleted, which frees `b` for another
        // DC or for DeleteObject. Tests therefore close the MemDC's scope before they delete the
        // bitmap.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
};

BITMAPINFO256 SectionInfo(int32_t w, int32_t h) {
    BITMAPINFO256 info{};
    // The positive height makes the rows bottom-up. The grey table gives entry i the colour (i, i,
    // i), so a colour read back tells which entry it came from.
    info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return info;
}

}  // namespace

TEST(GdiHandles, StaleNullAndWronglyTypedHandlesFailCleanly) {
    HBITMAP b = CreateCompatibleBitmap(nullptr, 4, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(DeleteObject(b));
    // The handle's value outlives its object, so a second delete must be refused instead of
    // freeing again.
    EXPECT_FALSE(DeleteObject(b));
    BITMAP info{};
    EXPECT_FALSE(GetObject(b, &info));
    EXPECT_EQ(BitmapPixels32(b), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, b), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(b)));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, -3, 5), nullptr);
    // At four bytes a pixel this comes to nearly 2^64 bytes, more than a signed 64-bit size can
    // hold, so the dimensions must be refused before such a product is relied on.
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, INT32_MAX, INT32_MAX), nullptr);
}

TEST(GdiHandles, ABitmapIsSelectedIntoOneDCAtATimeAndNotDeletedWhileSelected) {
    HBITMAP b = CreateCompatibleBitmap(nullptr, 2, 2);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HBITMAP stock = SelectObject(first, b);
    ASSERT_NE(stock, nullptr);
    // The refused selection must leave `b` in the first DC, which the later swap back to the stock
    // bitmap confirms by returning `b`.
    EXPECT_EQ(SelectObject(second, b), nullptr);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(stock));
    EXPECT_EQ(SelectObject(first, stock), b);
    EXPECT_EQ(CurrentBitmap(first), stock);
    EXPECT_NE(SelectObject(second, b), nullptr);
    EXPECT_TRUE(DeleteDC(second));  // deleting the DC releases the bitmap
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteDC(first));
}

TEST(GdiHandles, DeletingTheTargetOfABitmapDCLeavesTheDCDrawingNowhere) {
    HBITMAP target = CreateCompatibleBitmap(nullptr, 3, 3);
    HDC dc = CreateBitmapDC(target);
    ASSERT_NE(dc, nullptr);
    // Unlike a bitmap put in with SelectObject, the target of a bitmap DC can be deleted while the
    // DC exists. The DC handle itself stays valid and still has to be deleted.
    EXPECT_TRUE(DeleteObject(target));
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const RECT all{0, 0, 3, 3};
    EXPECT_FALSE(FillRect(dc, &all, brush));
    EXPECT_EQ(CurrentBitmap(dc), nullptr);
    DeleteObject(brush);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(BitBlt, CopiesAndClipsToBothBitmapsWhateverTheArguments) {
    struct Case {
        const char* name;
        int32_t x, y, w, h, sx, sy;
    };
    const Case cases[] = {
        {"inside", 1, 1, 2, 2, 3, 0},
        {"negative destination", -2, -1, 4, 3, 0, 0},
        {"negative source", 0, 0, 4, 4, -1, -2},
        {"past both right edges", 3, 2, 100, 100, 4, 1},
        {"huge", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN},
        {"huge source", 0, 0, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
        {"nothing", 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HBITMAP src = Pattern(6, 4, 1);
        HBITMAP dst = Pattern(5, 5, 2);
        // Copying 25 pixels in one go relies on the 5 x 5 bitmap having no gap between its rows.
        std::vector<uint32_t> before(BitmapPixels32(dst), BitmapPixels32(dst) + 25);
        {
            MemDC s(src), d(dst);
            // The call succeeds even when clipping leaves nothing to copy, as in the huge case,
            // whose right edge is INT32_MIN + INT32_MAX = -1.
            EXPECT_TRUE(BitBlt(d.dc, c.x, c.y, c.w, c.h, s.dc, c.sx, c.sy, SRCCOPY)) << c.name;
        }
        for (int64_t y = 0; y < 5; ++y) {
            for (int64_t x = 0; x < 5; ++x) {
                // Worked out in 64 bits, since the huge case reaches INT32_MAX - INT32_MIN. For
                // "past both right edges", destination (4, 3) gives source (4 + 4 - 3, 1 + 3 - 2)
                // = (5, 2), the last source column, and so the value 0x050201.
                const int64_t srcX = int64_t(c.sx) + x - c.x, srcY = int64_t(c.sy) + y - c.y;
                const bool covered = x >= c.x && x < int64_t(c.x) + c.w && y >= c.y &&
                                     y < int64_t(c.y) + c.h && srcX >= 0 && srcX < 6 &&
                                     srcY >= 0 && srcY < 4;
                // The tags, 1 in the source and 2 in the destination, keep a copied pixel from
                // being mistaken for an untouched one at the same coordinates.
                const uint32_t expected =
                    covered ? uint32_t(srcX << 16 | srcY << 8 | 1) : before[size_t(y * 5 + x)];
                ASSERT_EQ(PixelAt(dst, int32_t(x), int32_t(y)), expected)
                    << c.name << " at " << x << "," << y;
            }
        }
        DeleteObject(src);
        DeleteObject(dst);
    }
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapMovesThePicture) {
    HBITMAP b = Pattern(4, 4);
    {
        MemDC d(b);
        // Source and destination share the pixels from (1, 1) to (2, 2). A plain forward copy
        // would overwrite (1, 1) with (0, 0) and then carry that on to (2, 2), which must get the
        // old (1, 1), 0x010100.
        ASSERT_TRUE(BitBlt(d.dc, 1, 1, 3, 3, d.dc, 0, 0, SRCCOPY));
    }
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x) EXPECT_EQ(PixelAt(b, x, y), uint32_t((x - 1) << 16 | (y - 1) << 8));
    DeleteObject(b);
}

TEST(BitBlt, IntoASectionRowsAreBottomUpAndColoursBecomeTheNearestEntry) {
    BITMAPINFO256 info = SectionInfo(3, 2);
    info.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    info.bmiColors[1] = RGBQUAD{0, 0, 255, 0};    // red
    info.bmiColors[2] = RGBQUAD{255, 0, 0, 0};    // blue
    // The rest of the table repeats black, so black pixels also check that the lowest of equal
    // entries, 0, is chosen.
    for (int i = 3; i < 256; ++i) info.bmiColors[i] = RGBQUAD{0, 0, 0, 0};
    uint8_t* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
    ASSERT_NE(bits, nullptr);
    // Each row is three index bytes and one of padding, eight bytes for both rows; the filler
    // shows whether a blit writes into the padding.
    std::memset(bits, 0xEE, 8);

    HBITMAP picture = CreateCompatibleBitmap(nullptr, 3, 2);
    uint32_t* p = BitmapPixels32(picture);
    const uint32_t top[] = {0xF00000, 0x0000F0, 0x101010};
    // 0x800000 is a close call: its red of 128 is 127 away from entry 1 and 128 away from black,
    // so it must become 1.
    const uint32_t bottom[] = {0x000000, 0x800000, 0x0000FF};
    std::memcpy(p, top, 12);
    std::memcpy(p + 3, bottom, 12);
    {
        MemDC s(picture), d(section);
        ASSERT_TRUE(BitBlt(d.dc, 0, 0, 3, 2, s.dc, 0, 0, SRCCOPY));
    }
    // Row 0 of the buffer is the picture's bottom row; padding bytes stay as they were.
    const uint8_t expected[8] = {0, 1, 2, 0xEE, 1, 2, 0, 0xEE};
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), std::vector<uint8_t>(expected, expected + 8));

    // And back out: every index becomes its table colour.
    HBITMAP out = CreateCompatibleBitmap(nullptr, 3, 2);
    {
        MemDC s(section), d(out);
        ASSERT_TRUE(BitBlt(d.dc, 0, 0, 3, 2, s.dc, 0, 0, SRCCOPY));
    }
    // The trip through the table loses the original shade: 0xF00000 went in as entry 1 and comes
    // out as that entry's full red.
    EXPECT_EQ(PixelAt(out, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelAt(out, 1, 0), 0x0000FFu);
    EXPECT_EQ(PixelAt(out, 0, 1), 0x000000u);
    EXPECT_EQ(PixelAt(out, 2, 1), 0x0000FFu);
    DeleteObject(picture);
    DeleteObject(section);
    DeleteObject(out);
}

TEST(BitBlt, OnlyCopyingIsSupportedAndTheStockBitmapIsNeverDrawnInto) {
    HBITMAP src = Pattern(2, 2);
    {
        MemDC s(src);
        HDC empty = CreateCompatibleDC(nullptr);
        // A new DC holds the stock bitmap until another is selected, and drawing into that is
        // refused.
        EXPECT_FALSE(BitBlt(empty, 0, 0, 1, 1, s.dc, 0, 0, SRCCOPY));
        HBITMAP dst = Pattern(2, 2);
        {
            MemDC d(dst);
            EXPECT_FALSE(BitBlt(d.dc, 0, 0, 2, 2, s.dc, 0, 0, 0x00EE0086));  // SRCPAINT
            // A negative width is an error, whereas a width of zero succeeds and copies nothing.
            EXPECT_FALSE(BitBlt(d.dc, 0, 0, -2, 2, s.dc, 0, 0, SRCCOPY));
        }
        DeleteDC(empty);
        DeleteObject(dst);
    }
    DeleteObject(src);
}

// The sample is taken at the middle of each destination pixel, at (2x + 1) * sw / (2w) rounded
// down. Halving four columns to two gives 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3, and the single row
// samples source row 1, hence 0x010100 and 0x030100.
TEST(StretchBlt, SamplesTheNearestSourcePixel) {
    struct Case {
        const char* name;
        int32_t w, h, sw, sh;
        std::vector<uint32_t> expected;  // rows of the 4 x 2 destination, top first
    };
    // Source pixel (x, y) = x << 16 | y << 8.
    const Case cases[] = {
        {"halve", 2, 1, 4, 2, {0x010100, 0x030100}},
        {"double", 4, 2, 2, 1, {0x000000, 0x000000, 0x010000, 0x010000,
                               0x000000, 0x000000, 0x010000, 0x010000}},
        {"same size", 4, 2, 4, 2, {0x000000, 0x010000, 0x020000, 0x030000,
                                   0x000100, 0x010100, 0x020100, 0x030100}},
    };
    for (const Case& c : cases) {
        HBITMAP src = Pattern(4, 2);
        HBITMAP dst = CreateCompatibleBitmap(nullptr, c.w, c.h);
        {
            MemDC s(src), d(dst);
            ASSERT_TRUE(StretchBlt(d.dc, 0, 0, c.w, c.h, s.dc, 0, 0, c.sw, c.sh, SRCCOPY));
        }
        std::vector<uint32_t> got(BitmapPixels32(dst), BitmapPixels32(dst) + c.w * c.h);
        EXPECT_EQ(got, c.expected) << c.name;
        DeleteObject(src);
        DeleteObject(dst);
    }
}

TEST(StretchBlt, AreasPartlyOutsideEitherBitmapTouchOnlyWhatLiesInside) {
    HBITMAP src = Pattern(4, 4, 1);
    HBITMAP dst = Pattern(4, 4, 2);
    {
        MemDC s(src), d(dst);
        EXPECT_TRUE(StretchBlt(d.dc, -4, -4, 16, 16, s.dc, -2, -2, 8, 8, SRCCOPY));
        // This destination ends at -1, left of and above the bitmap, so the call succeeds and
        // changes nothing.
        EXPECT_TRUE(StretchBlt(d.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, s.dc, INT32_MAX,
                               INT32_MAX, INT32_MAX, INT32_MAX, SRCCOPY));
        EXPECT_TRUE(StretchBlt(d.dc, 2, 2, INT32_MAX, INT32_MAX, s.dc, 0, 0, 1, 1, SRCCOPY));
    }
    // First call: destination (x, y) samples source (x / 2 - 0, ...) = ((x + 4) / 2 - 2).
    EXPECT_EQ(PixelAt(dst, 0, 0), 0x000001u);
    EXPECT_EQ(PixelAt(dst, 1, 1), 0x000001u);
    // Third call: the 1 x 1 source corner fills everything from (2, 2).
    EXPECT_EQ(PixelAt(dst, 3, 3), 0x000001u);
    // Row 0 lies above the third call's area, so the first call's result is still there: column 3
    // is 7 into the stretched area, 7 / 2 gives 3, and 3 - 2 is source column 1.
    EXPECT_EQ(PixelAt(dst, 3, 0), uint32_t(0x010000 | 1));
    DeleteObject(src);
    DeleteObject(dst);
}

// Rows of every depth are padded to four bytes, in 64 bits past what 32 bits hold.
TEST(DibStride, RowsArePaddedToFourBytes) {
    // The bits of a row are rounded up to a multiple of 32: 101 pixels of 24 bits take 303 bytes
    // and become 304. The last case rounds 2^31 - 1 bytes up to 2^31, just past a signed 32-bit
    // result.
    const struct {
        int64_t width;
        int32_t bitCount;
        int64_t bytes;
    } cases[] = {
        {1, 1, 4}, {32, 1, 4}, {33, 1, 8}, {1, 4, 4}, {9, 4, 8},
        {100, 8, 100}, {101, 8, 104}, {1, 24, 4}, {100, 24, 300}, {101, 24, 304},
        {3, 32, 12}, {0, 24, 0},
        {int64_t(1) << 30, 24, int64_t(3) << 30},
        {(int64_t(1) << 31) - 1, 8, int64_t(1) << 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DibStride(c.width, c.bitCount), c.bytes) << c.width << " x " << c.bitCount;
}

TEST(GetDIBits, RowsArePaddedBottomUpAndTheTopRowComesLast) {
    HBITMAP b = Pattern(101, 3, 7);
    BITMAPINFOHEADER header{40, 101, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> block(304 * 3, 0xAB);
    EXPECT_EQ(GetDIBits(nullptr, b, 0, 3, block.data(), &header, DIB_RGB_COLORS), 3);
    for (int row = 0; row < 3; ++row) {
        const int pictureRow = 2 - row;
        // Steps of 25 end on x = 100, the last column, right beside the padding byte.
        for (int x = 0; x < 101; x += 25) {
            const uint8_t* p = &block[size_t(row * 304 + x * 3)];
            EXPECT_EQ(p[0], 7);  // blue
            EXPECT_EQ(p[1], pictureRow);  // green
            EXPECT_EQ(p[2], x);  // red
        }
        EXPECT_EQ(block[size_t(row * 304 + 303)], 0xAB);  // padding untouched
    }
    DeleteObject(b);
}

TEST(GetDIBits, APictureOfAnotherSizeFillsOnlyWhatItCovers) {
    struct Case {
        const char* name;
        int32_t pictureW, pictureH;
    };
    for (const Case& c : {Case{"smaller", 2, 1}, Case{"larger", 6, 5}}) {
        HBITMAP b = Pattern(c.pictureW, c.pictureH);
        BITMAPINFOHEADER header{40, 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> block(8, 0xDEADBEEF);
        // The result counts the rows asked for, not those the picture covers: the 2 x 1 picture
        // also gives 2.
        EXPECT_EQ(GetDIBits(nullptr, b, 0, 2, block.data(), &header, DIB_RGB_COLORS), 2);
        for (int row = 0; row < 2; ++row) {
            // Pictures are lined up at their top left corner. For the smaller one, block row 0
            // stands for the absent picture row 1 and keeps its filler, while block row 1 gets two
            // pixels.
            const int pictureRow = 1 - row;
            for (int x = 0; x < 4; ++x) {
                const bool covered = x < c.pictureW && pictureRow < c.pictureH;
                EXPECT_EQ(block[size_t(row * 4 + x)],
                          covered ? uint32_t(x << 16 | pictureRow << 8) : 0xDEADBEEFu)
                    << c.name << " row " << row << " x " << x;
            }
        }
        DeleteObject(b);
    }
}

TEST(GetDIBits, RefusesWhatItCannotDeliver) {
    HBITMAP b = Pattern(4, 4);
    std::vector<uint8_t> block(1024);
    BITMAPINFOHEADER eight{40, 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    BITMAPINFOHEADER ok{40, 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDIBits(nullptr, b, 0, 4, block.data(), &eight, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(nullptr, nullptr, 0, 4, block.data(), &ok, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(nullptr, b, 4, 4, block.data(), &ok, DIB_RGB_COLORS), 0);
    // Starting at row 2 of 4 leaves two rows, so the count of 100 is cut to 2; starting at row 4
    // leaves none.
    EXPECT_EQ(GetDIBits(nullptr, b, 2, 100, block.data(), &ok, DIB_RGB_COLORS), 2);
    DeleteObject(b);
}

TEST(DIBColorTable, ReadsAndWritesOnlyInsideTheTable) {
    BITMAPINFO256 info = SectionInfo(2, 2);
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr);
    {
        MemDC d(section);
        RGBQUAD entries[4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
        // Only entries 254 and 255 are left from this start, so two of the four are written. The
        // read from 253 then gets one untouched grey and these two.
        EXPECT_EQ(SetDIBColorTable(d.dc, 254, 4, entries), 2u);
        EXPECT_EQ(SetDIBColorTable(d.dc, 256, 1, entries), 0u);
        RGBQUAD back[4] = {};
        EXPECT_EQ(GetDIBColorTable(d.dc, 253, 4, back), 3u);
        EXPECT_EQ(back[0].rgbRed, 253);
        // RGBQUAD lists blue first, so {1, 2, 3, 0} has red 3 and {4, 5, 6, 0} has blue 4.
        EXPECT_EQ(back[1].rgbRed, 3);
        EXPECT_EQ(back[2].rgbBlue, 4);
        HDC plain = CreateCompatibleDC(nullptr);
        EXPECT_EQ(GetDIBColorTable(plain, 0, 1, back), 0u);
        DeleteDC(plain);
    }
    DeleteObject(section);
}

TEST(FillRect, FillsTheClippedRectangleWithTheBrushColour) {
    HBITMAP b = Pattern(3, 3);
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    {
        MemDC d(b);
        // The right and bottom edges are not part of the rectangle: after clipping, columns 0 and
        // 1 of rows 1 and 2 are filled, and (2, 2) keeps its pattern.
        const RECT r{-5, 1, 2, 100};
        EXPECT_TRUE(FillRect(d.dc, &r, brush));
    }
    EXPECT_EQ(PixelAt(b, 0, 0), 0x000000u);
    // A COLORREF holds red in its low byte and a pixel holds blue there, so the fill has to swap
    // the two.
    EXPECT_EQ(PixelAt(b, 1, 2), 0x112233u);
    EXPECT_EQ(PixelAt(b, 2, 2), 0x020200u);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    DeleteObject(b);
}

TEST(SystemColours, ComeFromTheDesktopPaletteWhileTheApplicationRuns) {
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    EXPECT_EQ(GetSysColor(5), RGB(uint8_t(base.red()), uint8_t(base.green()), uint8_t(base.blue())));

    struct Case {
        int32_t ole;
        bool ok;
        COLORREF expected;
    };
    // With 0x80 as the top byte, the low part is a system colour's index, so 0x8000000F means
    // colour 15. A top byte of 2 is dropped and the rest taken as the colour.
    const Case cases[] = {
        {0x00123456, true, 0x123456},
        {int32_t(0x80000005), true, GetSysColor(5)},
        {int32_t(0x8000000F), true, GetSysColor(15)},
        {int32_t(0x80000040), false, 0},
        {int32_t(0x02123456), true, 0x123456},
        {-1, false, 0},
    };
    for (const Case& c : cases) {
        // The marker shows that a refused colour leaves the output as it was.
        COLORREF out = 0xABCDEF;
        EXPECT_EQ(OleTranslateColor(c.ole, nullptr, &out), c.ok) << std::hex << c.ole;
        EXPECT_EQ(out, c.ok ? c.expected : 0xABCDEFu) << std::hex << c.ole;
    }
}

TEST(Palettes, NearestEntryByLeastSquaredDistanceLowestIndexOnATie) {
    const PALETTEENTRY entries[] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {100, 0, 0, 0}};
    HPALETTE p = CreatePalette(entries, 4);
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(90, 10, 0)), 1u);
    // Both lie at 40 * 40 + 60 * 60 = 5200, and black at 7200. Entry 3 repeats entry 1 and so ties
    // as well, but the lowest index wins.
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(60, 60, 0)), 1u);  // 1 and 2 tie
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(0, 60, 0)), 2u);
    // Squared distance: (40, 40, 40) is nearer black (4800) than (100, 0, 0) (6800)...
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(40, 40, 40)), 0u);
    // ...and (70, 0, 0) nearer red (900) than black (4900).
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(70, 0, 0)), 1u);
    EXPECT_TRUE(DeleteObject(p));
    EXPECT_EQ(GetNearestPaletteIndex(p, 0), CLR_INVALID);
}
