// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap file reader on any bytes: headers, colour tables, every depth, bit fields and
// run-length data. Nothing may crash, leak, read outside the bytes or take long.
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/PictureSource.h"

#include <cstddef>
#include <cstdint>

namespace picture = platform::picture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto source = picture::PictureSource::FromMemory(data, size);
    int32_t width = 0, height = 0;
    QString reason;
    const bool sized = picture::ReadBmpSize(*source, &width, &height, &reason);
    platform::gdi::HBITMAP bitmap = picture::ReadBmp(*source, &reason);
    if (bitmap != nullptr) {
        platform::gdi::BITMAP info{};
        platform::gdi::GetObject(bitmap, &info);
        // A picture that decodes has the size its header gives.
        if (!sized || info.bmWidth != width || info.bmHeight != height) __builtin_trap();
        platform::gdi::DeleteObject(bitmap);
    } else if (reason.isEmpty()) {
        __builtin_trap();  // every failure says why
    }
    return 0;
}
