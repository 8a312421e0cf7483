// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/AviOutput.h"

#include "platform/core/FileNames.h"
#include "platform/core/FileWriting.h"
#include "platform/vfw/FfmpegLibraries.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace platform::vfw {

namespace {

// Takes the bytes that libavformat's muxer produces into a pending file that becomes the target
// only in Commit. Open checks the path, starts that file and builds an I/O context whose
// callbacks, WritePacket and Seek, come back to this object. WritePacket and Patch both go through
// WriteAt, which also mirrors the first 64 KiB in memory so that header fields can be completed
// later. A failed write sets a flag that refuses further writes and makes Commit drop the file.
constexpr int kBufferSize = 1 << 20;
// The headers of an AVI file (main header, stream header, format, name, index of indexes)
// lie well within this.
constexpr int64_t kHeadSize = 64 * 1024;

}  // namespace

AviOutput::~AviOutput() {
    Discard();
}

QString AviOutput::WhyNotWritable(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("no file name was given");
    const QString target = AbsoluteFileName(path);
    const QString folder = FolderOfFileName(target);
    // The name is taken only once the file is complete: a name too long fails here, not then.
    if (const QString tooLong = WhyNameTooLong(target); !tooLong.isEmpty())
        return tooLong;
    switch (KindOf(target)) {
    case PathKind::Folder: return QStringLiteral("\"%1\" is a folder").arg(path);
    case PathKind::Other: return QStringLiteral("\"%1\" is not a file").arg(path);
    case PathKind::File:
        if (!MayWrite(target))
            return QStringLiteral("\"%1\" cannot be replaced: it is read-only").arg(path);
        break;
    case PathKind::Missing: break;
    }
    switch (KindOf(folder)) {
    case PathKind::Missing: return QStringLiteral("the folder \"%1\" does not exist").arg(folder);
    case PathKind::Folder: break;
    default: return QStringLiteral("\"%1\" is not a folder").arg(folder);
    }
    if (!MayWrite(folder))
        return QStringLiteral("the folder \"%1\" cannot be written").arg(folder);
    return QString();
}

bool AviOutput::Open(const QString& path, QString* reason) {
    *reason = WhyNotWritable(path);
    if (!reason->isEmpty())
        return false;
    QString why;
    if (!pending_.Open(AbsoluteFileName(path), &why)) {
        *reason = QStringLiteral("\"%1\" cannot be written: %2").arg(path, why);
        return false;
    }
    open_ = true;
    auto* buffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(kBufferSize));
    // The context keeps `this` for its callbacks, so the object must stay at one address while the
    // context lives.
    io_ = Ffmpeg().avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, WritePacket, Seek);
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    io_->direct = 1;  // frames go to the file without a copy into the buffer
    return true;
}

bool AviOutput::WriteAt(int64_t position, const uint8_t* bytes, int64_t size) {
    if (failed_)
        return false;
    QFile& file = pending_.File();
    // Sequential writes find the file already in position and skip the seek.
    if (file.pos() != position && !file.seek(position)) {
        failed_ = true;
        return false;
    }
    if (!WriteInPieces(file, reinterpret_cast<const char*>(bytes), size)) {
        failed_ = true;
        return false;
    }
    // Only the part below kHeadSize is mirrored: 100 bytes written at 65500 add 36.
    if (position < kHeadSize && size > 0) {  // an empty chunk's data may have no address
        const int64_t end = std::min(position + size, kHeadSize);
        if (head_.size() < end)
            head_.resize(end, '\0');
        std::memcpy(head_.data() + position, bytes, size_t(end - position));
    }
    // Rewriting a header field in place must not shrink the size that Seek reports.
    size_ = std::max(size_, position + size);
    return true;
}

int AviOutput::WritePacket(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<AviOutput*>(opaque);
    if (!self->WriteAt(self->position_, buffer, size))
        return AVERROR(EIO);
    self->position_ += size;
    return size;
}

// Moves only the logical position; WriteAt moves the file itself at the next write.
int64_t AviOutput::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<AviOutput*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return self->size_;
    case SEEK_SET: self->position_ = offset; break;
    case SEEK_CUR: self->position_ += offset; break;
    case SEEK_END: self->position_ = self->size_ + offset; break;
    default: return AVERROR(EINVAL);
    }
    return self->position_;
}

// Leaves `position_` alone and refuses a range that runs past the mirrored head, so a patch cannot
// lengthen the file.
bool AviOutput::Patch(int64_t offset, const void* bytes, int32_t size) {
    if (offset < 0 || offset + size > head_.size())
        return false;
    return WriteAt(offset, static_cast<const uint8_t*>(bytes), size);
}

bool AviOutput::Commit(bool replace) {
    commitFailure_.clear();
    if (!open_)
        return false;
    // Bytes still buffered reach WritePacket here, so the failure checks must come after it.
    if (io_)
        Ffmpeg().avio_flush(io_);
    if (failed_ || (io_ && io_->error < 0)) {
        Discard();
        return false;
    }
    const bool placed = pending_.Commit(replace, &commitFailure_);
    open_ = false;
    // Frees the I/O context whether or not the file was placed.
    Discard();
    return placed;
}

void AviOutput::Discard() {
    if (io_) {
        // avio_context_free leaves the buffer to its owner. It is freed through the context
        // because libavformat may have replaced the one allocated in Open.
        Ffmpeg().av_freep(&io_->buffer);
        Ffmpeg().avio_context_free(&io_);
    }
    pending_.Discard();
    open_ = false;
}

}  // namespace platform::vfw
