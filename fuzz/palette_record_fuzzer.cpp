// SPDX-License-Identifier: GPL-3.0-or-later
// The binary palette record reader on any bytes: the first four give the position to read from,
// the rest are the file. Records are read one after another with one position, as a caller
// reads several. Nothing may crash or read outside the bytes; a record read whole moves the
// position past itself, and a failure leaves the position alone.
#include "palette/PaletteRecord.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int32_t lPosition = qFromLittleEndian<int32_t>(data);
    QByteArray file(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    std::vector<platform::gdi::RGBQUAD> entries;
    for (;;) {
        const int32_t before = std::max(lPosition, 0);
        const bool whole = palettefile::ReadPaletteRecord(device, lPosition, entries);
        if (!whole) {
            if (lPosition != before) __builtin_trap();
            break;
        }
        const int64_t count = (lPosition - before - 4) / 4;
        if (count < palettefile::kMinRecordCount || count > palettefile::kMaxRecordCount ||
            size_t(count) != entries.size() || lPosition > file.size())
            __builtin_trap();
    }
    return 0;
}
