#include "platform/picture/BmpFileLayout.h"

#include <cstring>

namespace platform::picture {

void StartBmpFile(int32_t width, int32_t height, BmpFileBytes& file) {
    const uint32_t imageBytes = BmpRowBytes(width) * uint32_t(height);
    file.resize(kBmpHeaderBytes + imageBytes);
    uint8_t* header = file.data();
    std::memset(header, 0, kBmpHeaderBytes);
    auto put32 = [header](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, kBmpHeaderBytes + imageBytes);
    put32(10, kBmpHeaderBytes);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel
    put32(34, imageBytes);
    put32(38, 2835);  // 72 dots per inch
    put32(42, 2835);
}

void ZeroRowPadding(BmpFileBytes& file, int32_t width, int32_t height) {
    const uint32_t rowBytes = BmpRowBytes(width);
    const uint32_t padding = rowBytes - uint32_t(width) * 3;
    if (padding == 0) return;
    uint8_t* rows = file.data() + kBmpHeaderBytes;
    for (int32_t y = 0; y < height; ++y)
        std::memset(rows + size_t(y) * rowBytes + rowBytes - padding, 0, padding);
}

void ComposeBmpFile(gdi::HBITMAP bitmap, BmpFileBytes& file) {
    gdi::BITMAP info{};
    gdi::GetObject(bitmap, &info);
    StartBmpFile(info.bmWidth, info.bmHeight, file);
    gdi::BITMAPINFOHEADER frame{40, info.bmWidth, info.bmHeight, 1, 24, gdi::BI_RGB, 0, 0, 0, 0, 0};
    gdi::GetDIBits(nullptr, bitmap, 0, uint32_t(info.bmHeight), file.data() + kBmpHeaderBytes,
                   &frame, gdi::DIB_RGB_COLORS);
    ZeroRowPadding(file, info.bmWidth, info.bmHeight);
}

}  // namespace platform::picture
