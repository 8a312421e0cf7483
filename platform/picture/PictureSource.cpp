// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureSource.h"

#include "platform/core/RegularFiles.h"

#include <algorithm>
#include <cstring>

namespace platform::picture {

std::unique_ptr<PictureSource> PictureSource::OpenFile(const QString& path, QString* reason) {
    std::unique_ptr<PictureSource> source(new PictureSource);
    if (!OpenRegularFile(path, source->file_, reason)) return nullptr;
    source->size_ = source->file_.size();
    return source;
}

std::unique_ptr<PictureSource> PictureSource::FromMemory(const uint8_t* data, size_t size) {
    std::unique_ptr<PictureSource> source(new PictureSource);
    source->data_ = data;
    source->size_ = int64_t(size);
    return source;
}

int64_t PictureSource::ReadAt(int64_t offset, void* to, int64_t bytes) {
    if (offset < 0 || bytes < 0) return -1;
    if (data_ != nullptr || !file_.isOpen()) {
        const int64_t n = std::clamp<int64_t>(size_ - offset, 0, bytes);
        if (n > 0) std::memcpy(to, data_ + offset, size_t(n));
        return n;
    }
    if (file_.pos() != offset && !file_.seek(offset)) return -1;
    int64_t done = 0;
    while (done < bytes) {
        const int64_t n = file_.read(static_cast<char*>(to) + done, bytes - done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace platform::picture
