// SPDX-License-Identifier: GPL-3.0-or-later
// The JASC palette text reader on any bytes. Nothing may crash or read outside the bytes; what
// reads without a failure is written again as text and reads back to the same colours.
#include "palette/JascText.h"
#include "platform/core/ReelkinError.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gdi = platform::gdi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<gdi::RGBQUAD> entries;
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const int32_t error = palettefile::ReadJascColours(text, entries);
    if (error != 0 && error != RuntimeError::Overflow && error != RuntimeError::TypeMismatch)
        __builtin_trap();
    if (error != 0) return 0;
    std::vector<gdi::RGBQUAD> again;
    if (palettefile::ReadJascColours(palettefile::JascText(entries), again) != 0 ||
        again.size() != entries.size() ||
        (!again.empty() &&
         std::memcmp(again.data(), entries.data(), entries.size() * sizeof(gdi::RGBQUAD)) != 0))
        __builtin_trap();
    return 0;
}
