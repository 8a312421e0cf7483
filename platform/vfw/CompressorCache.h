#pragma once

// The file that keeps the catalogue of compressors between starts, so that a start does not try
// every encoder again. It is valid for one key: the exact FFmpeg build, the processor and the
// catalogue's own rules (CompressorKey). The file comes from outside: anything but a whole,
// intact file of this user, written for the same key, reads as no file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::vfw {

// One line of the file: a compressor's code and the libavcodec encoder behind it.
struct CachedCompressor {
    int32_t fourCC = 0;
    QByteArray encoder;

    bool operator==(const CachedCompressor&) const = default;
};

// The user's file for the catalogue: `reelkin/compressors` in the cache folder
// ($XDG_CACHE_HOME or ~/.cache); empty when there is no cache folder.
QString CompressorCacheFile();

// The key of this machine's catalogue: the libavcodec build (its version, configuration and
// library file), the versions of the other FFmpeg libraries, the processor (model and feature
// flags) and `rules`, which stands for the catalogue's own probe and choice rules.
QByteArray CompressorKey(const QByteArray& rules);

// The compressors that `file` holds for `key`, or nothing when it is missing, unreadable, not a
// regular file of this user, writable by others, damaged, or written for another key.
std::optional<std::vector<CachedCompressor>> ReadCompressorCache(const QString& file,
                                                                 const QByteArray& key);

// Keeps `compressors` in `file` for `key`, whole or not at all; false when it cannot (a missing
// or read-only folder), which costs only the next start's probe.
bool WriteCompressorCache(const QString& file, const QByteArray& key,
                          const std::vector<CachedCompressor>& compressors);

}  // namespace platform::vfw
