// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An 8-bit DIB section: one byte per pixel indexing a 256-entry colour table, rows bottom-up,
// held in a memory device context so that pictures can be copied into it (each pixel becoming
// the nearest table colour) and out of it, and whose pixel bytes can be read directly.

#include "platform/gdi/Gdi.h"

#include <QString>

#include <array>
#include <cstdint>

class cPalette;

class cDIBSection256 {
public:
    // The error raised when a bitmap file cannot be created; its description is the system's.
    static constexpr int32_t ErrorFileNotCreated = 17;

    cDIBSection256() = default;
    ~cDIBSection256();
    cDIBSection256(const cDIBSection256&) = delete;
    cDIBSection256& operator=(const cDIBSection256&) = delete;

    // Makes a section of lWidth x lHeight compatible with lHDC, with a grey-ramp colour table;
    // true when it was made (its handle is put in hDib).
    bool CreateDIB(platform::gdi::HDC lHDC, int32_t lWidth, int32_t lHeight,
                   platform::gdi::HBITMAP& hDib);
    // Releases what is held, then makes a memory DC with a new section selected into it.
    bool Create(int32_t lWidth, int32_t lHeight);
    int32_t BytesPerScanLine() const;
    int32_t Width() const { return info_.bmiHeader.biWidth; }
    int32_t Height() const { return info_.bmiHeader.biHeight; }

    // Applies the working colour table to the section, then copies an area of lHDC (negative
    // sizes: the section's) to the section's top-left corner.
    void LoadPictureBlt(platform::gdi::HDC lHDC, int32_t lSrcLeft = 0, int32_t lSrcTop = 0,
                        int32_t lSrcWidth = -1, int32_t lSrcHeight = -1,
                        int32_t eRop = int32_t(platform::gdi::SRCCOPY));
    // Copies the section, unscaled, onto lHDC.
    void PaintPicture(platform::gdi::HDC lHDC, int32_t lDestLeft = 0, int32_t lDestTop = 0,
                      int32_t lDestWidth = -1, int32_t lDestHeight = -1, int32_t lSrcLeft = 0,
                      int32_t lSrcTop = 0, int32_t eRop = int32_t(platform::gdi::SRCCOPY));

    platform::gdi::HDC hdc() const { return hdc_; }
    platform::gdi::HBITMAP hDib() const { return hDib_; }
    // The pixel bytes: Height rows of BytesPerScanLine bytes, bottom row first.
    uint8_t* DIBSectionBitsPtr() const { return bits_; }

    // Releases the section and the DC; Width and Height keep the last size.
    void ClearUp();

    // The colour of table entry nIndex (red in bits 0-7, green 8-15, blue 16-23), or -1 when
    // it cannot be read.
    int32_t Color(int32_t nIndex) const;
    void SetColor(int32_t nIndex, int32_t lColor);

    // Gives this section the colour table of another.
    void CopyPalette(const cDIBSection256& cDib);
    // Puts the palette's colours in the working colour table (applied by LoadPictureBlt).
    void SetPalette(const cPalette& cPal);

    // Colour effects: each rewrites the colour table, never the pixels.
    void Invert();
    // Each component becomes lAmount times itself divided by 255 (0: black, 255: unchanged).
    // Error 6 when one would lie outside 0 to 255; the table is then unchanged.
    void Fade(int32_t lAmount);
    void GrayScale();
    // Each colour's lightness becomes lAmount percent of what it is (clamped at white).
    void AdjustLightness(int32_t lAmount);
    // Puts a random index in every pixel; the padding at the end of each row is left alone.
    void RandomiseBits();

    // Makes a section of the picture's size whose pixels are the picture's, each the nearest
    // colour of the section's table (its own table, when the picture has one).
    void CreateFromPicture(platform::gdi::HBITMAP picThis);
    // Writes the section as a bitmap file, which replaces any file of that name only once it is
    // complete. ErrorFileNotCreated when the file cannot be created; true exactly when the
    // whole file was written, false (the old file kept) otherwise.
    bool SavePicture(const QString& sFileName);

private:
    static QString ClassWord();
    // Reads the section's colour table into the working colour table: the entries read.
    uint32_t ReadColourTable();
    bool WriteBitmapFile(const platform::gdi::BITMAPINFO256& info, const uint8_t* bits,
                         const QString& sFileName);

    platform::gdi::HBITMAP hDib_ = nullptr;
    platform::gdi::HBITMAP previous_ = nullptr;
    platform::gdi::HDC hdc_ = nullptr;
    uint8_t* bits_ = nullptr;
    platform::gdi::BITMAPINFO256 info_{};
    std::array<platform::gdi::RGBQUAD, 256> working_{};
};
