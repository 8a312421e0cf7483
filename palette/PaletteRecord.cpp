// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/PaletteRecord.h"

#include <QtEndian>

#include <cstring>

namespace gdi = platform::gdi;

namespace palettefile {

// Works in three steps: seek, count, entries. The caller's vector and position are touched as late
// as possible: `entries` once the count has passed its check, lPosition once the whole record is
// in.
bool ReadPaletteRecord(QIODevice& device, int32_t& lPosition, std::vector<gdi::RGBQUAD>& entries) {
    if (lPosition <= 0) lPosition = 0;
    if (!device.seek(lPosition)) return false;
    char countBytes[4];
    if (device.read(countBytes, 4) != 4) return false;
    const int32_t count = qFromLittleEndian<int32_t>(countBytes);
    // Checked before the count sizes the vector, so a negative or huge number from the file
    // allocates nothing.
    if (count < kMinRecordCount || count > kMaxRecordCount) return false;
    entries.assign(size_t(count), gdi::RGBQUAD{0, 0, 0, 0});
    const qint64 size = qint64(count) * qint64(sizeof(gdi::RGBQUAD));
    // Summed in 64 bits: a start near INT32_MAX plus 4 and up to 16388 bytes of entries would not
    // fit an int32_t.
    const qint64 end = qint64(lPosition) + 4 + size;
    if (device.read(reinterpret_cast<char*>(entries.data()), size) != size || end > INT32_MAX)
        return false;
    lPosition = int32_t(end);
    return true;
}

QByteArray PaletteRecord(std::span<const gdi::RGBQUAD> entries) {
    QByteArray record(4 + qsizetype(entries.size() * sizeof(gdi::RGBQUAD)), Qt::Uninitialized);
    qToLittleEndian<int32_t>(int32_t(entries.size()), record.data());
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!entries.empty())
        std::memcpy(record.data() + 4, entries.data(), entries.size() * sizeof(gdi::RGBQUAD));
    return record;
}

}  // namespace palettefile
