// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/BmpFileLayout.h"

#include <cstring>

namespace platform::picture {

namespace {

// Sizes `file` for a width x height picture and writes its headers; the rows follow at
// kBmpHeaderBytes, row 0 the bottom one.
void StartBmpFile(int32_t width, int32_t height, BmpFileBytes& file) {
    const uint32_t imageBytes = BmpRowBytes(width) * uint32_t(height);
    file.resize(kBmpHeaderBytes + imageBytes);
    gdi::BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = gdi::kBitmapFileType;
    fileHeader.bfSize = kBmpHeaderBytes + imageBytes;
    fileHeader.bfOffBits = kBmpHeaderBytes;
    gdi::BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = gdi::BI_RGB;
    info.biSizeImage = imageBytes;
    info.biXPelsPerMeter = 2835;  // 72 dots per inch
    info.biYPelsPerMeter = 2835;
    std::memcpy(file.data(), &fileHeader, sizeof fileHeader);
    std::memcpy(file.data() + sizeof fileHeader, &info, sizeof info);
}

// Zeroes the bytes that pad each row (the buffer may hold an earlier picture's bytes there).
void ZeroRowPadding(BmpFileBytes& file, int32_t width, int32_t height) {
    const uint32_t rowBytes = BmpRowBytes(width);
    const uint32_t padding = rowBytes - uint32_t(width) * 3;
    if (padding == 0) return;
    uint8_t* rows = file.data() + kBmpHeaderBytes;
    for (int32_t y = 0; y < height; ++y)
        std::memset(rows + size_t(y) * rowBytes + rowBytes - padding, 0, padding);
}

}  // namespace

void ComposeBmpFile(gdi::HBITMAP bitmap, BmpFileBytes& file) {
    gdi::BITMAP info{};
    gdi::GetObject(bitmap, &info);
    StartBmpFile(info.bmWidth, info.bmHeight, file);
    gdi::BITMAPINFOHEADER frame{};
    frame.biSize = sizeof frame;
    frame.biWidth = info.bmWidth;
    frame.biHeight = info.bmHeight;
    frame.biPlanes = 1;
    frame.biBitCount = 24;
    frame.biCompression = gdi::BI_RGB;
    gdi::GetDIBits(nullptr, bitmap, 0, uint32_t(info.bmHeight), file.data() + kBmpHeaderBytes,
                   &frame, gdi::DIB_RGB_COLORS);
    ZeroRowPadding(file, info.bmWidth, info.bmHeight);
}

}  // namespace platform::picture
