// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file that keeps the catalogue of compressors between starts, so that a start neither tries
// every encoder again nor even opens FFmpeg to list them. It is valid for one key (CompressorKey:
// the processor, what decides which library files the dynamic loader opens, and the catalogue's
// own rules) and for the FFmpeg library files it names, each as it was when the catalogue was
// probed: a library replaced in place, or found elsewhere, makes the file stale. The file comes
// from outside: anything but a whole, intact file of this user, written for the same key and
// libraries, reads as no file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::vfw {

// One line of the file: a compressor's code, the libavcodec encoder behind it, and the name and
// description the catalogue shows for it.
struct CachedCompressor {
    int32_t fourCC = 0;
    QByteArray encoder;
    QString name;
    QString description;

    bool operator==(const CachedCompressor&) const = default;
};

// The user's file for the catalogue: `reelkin/compressors` in the cache folder
// ($XDG_CACHE_HOME or ~/.cache); empty when there is no cache folder.
QString CompressorCacheFile();

// The key of this machine's catalogue, read without opening FFmpeg: the processor (model and
// feature flags), what steers the dynamic loader (the folders it searches, its cache and preload
// list, the libraries the environment preloads), and `rules`, which stands for the catalogue's
// own probe and choice rules.
QByteArray CompressorKey(const QByteArray& rules);

// The compressors that `file` holds for `key`, or nothing when it is missing, unreadable, not a
// regular file of this user, writable by others, damaged, written for another key, or written
// for library files that have changed since.
std::optional<std::vector<CachedCompressor>> ReadCompressorCache(const QString& file,
                                                                 const QByteArray& key);

// Keeps `compressors` in `file` for `key` and the FFmpeg files now open, whole or not at all;
// false when it cannot (a missing or read-only folder), which costs only the next start's probe.
bool WriteCompressorCache(const QString& file, const QByteArray& key,
                          const std::vector<CachedCompressor>& compressors);

}  // namespace platform::vfw
