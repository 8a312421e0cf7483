// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cDIBSection256.h"

#include "palette/cPalette.h"
#include "platform/gdi/IndexedDIBits.h"

namespace gdi = platform::gdi;

// Manages an 8-bit section selected into its own memory DC, and two colour tables: the section's,
// which the DC reads and writes, and working_, a copy kept in the object. Create builds the DC and
// section that the copying and colour methods work on, and ClearUp takes them down. SetPalette
// changes working_ alone; LoadPictureBlt then applies it. working_ outlives ClearUp, so it carries
// over to the next section.
cDIBSection256::~cDIBSection256() { ClearUp(); }

QString cDIBSection256::ClassWord() { return QStringLiteral(".cDIBSection256"); }

bool cDIBSection256::CreateDIB(gdi::HDC lHDC, int32_t lWidth, int32_t lHeight, gdi::HBITMAP& hDib) {
    gdi::BITMAPINFOHEADER& h = info_.bmiHeader;
    h = gdi::BITMAPINFOHEADER{};
    h.biSize = sizeof(gdi::BITMAPINFOHEADER);
    h.biWidth = lWidth;
    h.biHeight = lHeight;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = gdi::BI_RGB;
    // BytesPerScanLine reads biWidth, so the width must be set by now. Rows are padded to 4 bytes:
    // 10 x 3 pixels take 12 * 3 = 36 bytes.
    h.biSizeImage = uint32_t(int64_t(BytesPerScanLine()) * lHeight);
    for (int i = 0; i < 256; ++i)
        info_.bmiColors[i] = gdi::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    hDib = gdi::CreateDIBSection(lHDC, &info_, gdi::DIB_RGB_COLORS, &bits_);
    return hDib != nullptr;
}

bool cDIBSection256::Create(int32_t lWidth, int32_t lHeight) {
    ClearUp();
    gdi::HDC screen = gdi::CreateDisplayDC();
    hdc_ = gdi::CreateCompatibleDC(screen);
    gdi::DeleteDC(screen);
    if (hdc_ == nullptr) return false;
    if (CreateDIB(hdc_, lWidth, lHeight, hDib_)) {
        // The DC's first bitmap is kept because ClearUp must select it back before deleting the
        // section.
        previous_ = gdi::SelectObject(hdc_, hDib_);
        return true;
    }
    // Without a section the DC goes too, so a null hdc_ marks the holder as empty; Width and
    // Height still give the size asked for.
    gdi::DeleteDC(hdc_);
    hdc_ = nullptr;
    return false;
}

void cDIBSection256::CreateFromPicture(gdi::HBITMAP picThis) {
    gdi::BITMAP record{};
    // An unreadable picture leaves the present section as it was; once Create is called, the old
    // section is gone.
    if (!gdi::GetObject(picThis, &record) || !Create(record.bmWidth, record.bmHeight)) return;
    gdi::HDC screen = gdi::CreateDisplayDC();
    if (screen == nullptr) return;
    gdi::HDC memory = gdi::CreateCompatibleDC(screen);
    gdi::DeleteDC(screen);
    if (memory == nullptr) return;
    gdi::HBITMAP previous = gdi::SelectObject(memory, picThis);
    const uint32_t count = gdi::GetDIBColorTable(memory, 0, 256, working_.data());
    gdi::GetDIBits(memory, picThis, 0, uint32_t(record.bmHeight), bits_, &info_,
                   gdi::DIB_RGB_COLORS);
    // A count of 0 means the picture has no colour table, and the section keeps the grey ramp from
    // CreateDIB.
    if (count > 0) gdi::SetDIBColorTable(hdc_, 0, 256, working_.data());
    if (previous != nullptr) gdi::SelectObject(memory, previous);
    gdi::DeleteDC(memory);
}

int32_t cDIBSection256::BytesPerScanLine() const {
    return int32_t(gdi::DibStride(info_.bmiHeader.biWidth, 8));
}

void cDIBSection256::ClearUp() {
    if (hdc_ != nullptr) {
        if (hDib_ != nullptr) {
            gdi::SelectObject(hdc_, previous_);
            gdi::DeleteObject(hDib_);
        }
        gdi::DeleteDC(hdc_);
    }
    hdc_ = nullptr;
    hDib_ = nullptr;
    previous_ = nullptr;
    bits_ = nullptr;
}

void cDIBSection256::LoadPictureBlt(gdi::HDC lHDC, int32_t lSrcLeft, int32_t lSrcTop,
                                    int32_t lSrcWidth, int32_t lSrcHeight, int32_t eRop) {
    // The table must be in place before the copy, which matches pixels to it. working_ starts as
    // all zeros, so it has to be filled before the first call.
    gdi::SetDIBColorTable(hdc_, 0, 256, working_.data());
    if (lSrcWidth < 0) lSrcWidth = Width();
    if (lSrcHeight < 0) lSrcHeight = Height();
    gdi::BitBlt(hdc_, 0, 0, lSrcWidth, lSrcHeight, lHDC, lSrcLeft, lSrcTop, uint32_t(eRop));
}

void cDIBSection256::PaintPicture(gdi::HDC lHDC, int32_t lDestLeft, int32_t lDestTop,
                                  int32_t lDestWidth, int32_t lDestHeight, int32_t lSrcLeft,
                                  int32_t lSrcTop, int32_t eRop) {
    if (lDestWidth < 0) lDestWidth = Width();
    if (lDestHeight < 0) lDestHeight = Height();
    gdi::BitBlt(lHDC, lDestLeft, lDestTop, lDestWidth, lDestHeight, hdc_, lSrcLeft, lSrcTop,
                uint32_t(eRop));
}

int32_t cDIBSection256::Color(int32_t nIndex) const {
    gdi::RGBQUAD entry{};
    // A negative index would turn into a huge unsigned one. -1 cannot be mistaken for a colour, as
    // the largest is 0xFFFFFF.
    if (nIndex < 0 || gdi::GetDIBColorTable(hdc_, uint32_t(nIndex), 1, &entry) != 1) return -1;
    return int32_t(entry.rgbRed) + int32_t(entry.rgbGreen) * 0x100 + int32_t(entry.rgbBlue) * 0x10000;
}

void cDIBSection256::SetColor(int32_t nIndex, int32_t lColor) {
    // RGBQUAD starts with blue, so the bytes go in reversed: 33023 (0x0080FF) becomes blue 0,
    // green 128, red 255. working_ is not changed, so the next LoadPictureBlt replaces this entry.
    const gdi::RGBQUAD entry{uint8_t(lColor >> 16), uint8_t(lColor >> 8), uint8_t(lColor), 0};
    if (nIndex >= 0) gdi::SetDIBColorTable(hdc_, uint32_t(nIndex), 1, &entry);
}

void cDIBSection256::CopyPalette(const cDIBSection256& cDib) {
    // Passing through working_ makes the copied colours last through later LoadPictureBlt calls.
    // When no entries can be read, this section's table stays as it is.
    if (gdi::GetDIBColorTable(cDib.hdc(), 0, 256, working_.data()) > 0)
        gdi::SetDIBColorTable(hdc_, 0, 256, working_.data());
}

void cDIBSection256::SetPalette(const cPalette& cPal) { cPal.CopyToRGBQuads(working_); }
