// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture file opened for bounded reading: only a regular file is opened (a device, a named
// pipe or a folder is refused before anything is read from it, so that a picture can never
// be read for ever or wait for a writer), and every read says how much it wants.

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::picture {

class PictureSource {
public:
    // The regular file at `path` (symbolic links followed); null when it is anything else or
    // cannot be opened, and `reason` then says why ("it is a device, not a file").
    static std::unique_ptr<PictureSource> OpenFile(const QString& path, QString* reason);
    // Bytes held by the caller, who keeps them alive for the source's life.
    static std::unique_ptr<PictureSource> FromMemory(const uint8_t* data, size_t size);

    // The most bytes that a picture file of `pixels` pixels may hold, whatever its kind and
    // quality: what is past that is never read. Markers and metadata before the picture (Exif,
    // colour profiles, previews) may take 64 MiB; coded pixels up to 16 bytes each.
    static int64_t MostBytesFor(int64_t pixels) { return (int64_t(64) << 20) + 16 * pixels; }

    // The file's size when it was opened.
    int64_t Size() const { return size_; }
    // Reads up to `bytes` bytes at `offset` into `to`; the number read, fewer at the end of the
    // file, -1 when reading fails.
    int64_t ReadAt(int64_t offset, void* to, int64_t bytes);

private:
    PictureSource() = default;

    QFile file_;
    const uint8_t* data_ = nullptr;  // when the bytes are in memory
    int64_t size_ = 0;
};

}  // namespace platform::picture
