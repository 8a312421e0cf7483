// SPDX-License-Identifier: GPL-3.0-or-later
// The marker walk that takes a JPEG picture as a Motion JPEG frame as it is, on any bytes: it
// reads nothing past them, and what it takes is a whole picture no larger than its file.
#include "platform/gdi/Gdi.h"
#include "platform/picture/JpegFrameCopy.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the input's size, so that a read past it is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    platform::picture::JpegFrame frame;
    if (!platform::picture::JpegFrameOf(bytes.data(), bytes.size(), &frame)) return 0;
    const std::vector<uint8_t>& taken = frame.bytes;
    if (taken.size() < 4 || taken.size() > size + 2 || taken[0] != 0xFF || taken[1] != 0xD8 ||
        taken[taken.size() - 2] != 0xFF || taken[taken.size() - 1] != 0xD9 || frame.width <= 0 ||
        frame.height <= 0 ||
        int64_t(frame.width) * frame.height > platform::gdi::kMaxBitmapPixels)
        std::abort();
    return 0;
}
