// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/IndexedDIBits.h"

#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::gdi {

// Copies the top-left part of a live bitmap into bottom-up 8-bit rows. Each requested line becomes
// a row counted from the top; a section's bytes are copied directly, while a device bitmap's
// colours pass through a scratch row to the matcher for the table in `info`.
int32_t GetDIBits(HDC dc, HBITMAP handle, uint32_t startLine, uint32_t lines, uint8_t* bits,
                  const BITMAPINFO256* info, uint32_t usage) {
    (void)dc;
    BitmapObject* bitmap = registry::Live(handle);
    if (bitmap == nullptr || bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS)
        return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // A negative height, which marks a top-down DIB, is refused too.
    if (header.biBitCount != 8 || header.biCompression != BI_RGB || header.biWidth <= 0 ||
        header.biHeight <= 0)
        return 0;
    const int64_t frameHeight = header.biHeight;
    const int64_t rowBytes = DibStride(header.biWidth, 8);
    if (int64_t(startLine) >= frameHeight) return 0;
    const int64_t count = std::min<int64_t>(lines, frameHeight - startLine);

    const int32_t copyWidth = int32_t(std::min<int64_t>(header.biWidth, bitmap->Width()));
    const auto matcher = NearestColour::For(info->bmiColors);
    std::vector<uint32_t> row(size_t(std::max(copyWidth, 0)));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t pictureRow = frameHeight - 1 - (startLine + i);
        if (pictureRow >= bitmap->Height() || copyWidth <= 0) continue;
        if (bitmap->IsSection()) {
            // The same format: the indices themselves, which the section's own table colours.
            const size_t sourceRow = size_t(bitmap->Height() - 1 - pictureRow);
            std::memcpy(bits + i * rowBytes, bitmap->Bits() + sourceRow * size_t(bitmap->Stride()),
                        size_t(copyWidth));
            continue;
        }
        bitmap->ReadRow(0, int32_t(pictureRow), copyWidth, row.data());
        matcher->MapRow(row.data(), bits + i * rowBytes, copyWidth);
    }
    // Skipped lines are counted too.
    return int32_t(count);
}

}  // namespace platform::gdi
