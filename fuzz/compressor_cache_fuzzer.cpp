// SPDX-License-Identifier: GPL-3.0-or-later
// The kept compressor catalogue's reader on any lines. The input is put between a true head (the
// file's first line, its key and the lines of the FFmpeg files now open) and a true sum, so that
// what is tried is the reading of the lines themselves. Nothing may crash; what reads is a
// catalogue the file's rules allow (codes once each, names and descriptions that fit their fields
// and hold no control character), and it is written and read back the same.
#include "platform/vfw/CompressorCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <set>

namespace vfw = platform::vfw;

namespace {

const QByteArray kKey = "fuzz";

struct Place {
    QTemporaryDir folder;
    QString file = folder.filePath(QStringLiteral("compressors"));
    QString again = folder.filePath(QStringLiteral("again"));
    QByteArray head;  // every line of an empty catalogue but its sum

    Place() {
        if (!vfw::WriteCompressorCache(file, kKey, {}))
            __builtin_trap();
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly))
            __builtin_trap();
        const QByteArray bytes = written.readAll();
        head = bytes.left(bytes.lastIndexOf("sum "));
    }
};

bool Fits(const QString& text, qsizetype longest) {
    if (text.size() > longest)
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Place place;
    const QByteArray body =
        place.head + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray bytes =
        body + "sum " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
    QFile file(place.file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
    file.close();

    const auto read = vfw::ReadCompressorCache(place.file, kKey);
    if (!read)
        return 0;
    std::set<int32_t> codes;
    for (const vfw::CachedCompressor& line : *read)
        if (!codes.insert(line.fourCC).second || line.name.isEmpty() || !Fits(line.name, 16) ||
            !Fits(line.description, 128) || line.encoder.isEmpty())
            __builtin_trap();
    if (!vfw::WriteCompressorCache(place.again, kKey, *read) ||
        vfw::ReadCompressorCache(place.again, kKey) != read)
        __builtin_trap();
    return 0;
}
