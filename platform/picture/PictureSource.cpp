// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureSource.h"

#include "platform/core/FileNames.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::picture {

namespace {

#ifdef Q_OS_UNIX
// What a file of mode `mode` is, when it is not a regular file.
QString NotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode)) return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a file");
    // Character and block devices both end here.
    return QStringLiteral("it is a device, not a file");
}

// Opens without waiting (a named pipe would wait for a writer), looks at what was opened, and
// only then reads as usual. The type is that of the file opened, not of a name looked at
// before, so nothing can be swapped in between.
bool OpenRegular(const QString& path, QFile& file, int64_t& size, QString* reason) {
    // O_CLOEXEC keeps the descriptor from passing to programs that this process starts.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *reason = NotAFile(status.st_mode);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle gives the descriptor to the QFile once this succeeds; on the paths that
    // fail, it is closed by hand. Unbuffered keeps QFile from reading ahead of what ReadAt() asks
    // for.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *reason = file.errorString();
        ::close(fd);
        return false;
    }
    size = int64_t(status.st_size);
    return true;
}
#else
// Without a descriptor to examine, the name is looked at first and the opened file again
// afterwards.
bool OpenRegular(const QString& path, QFile& file, int64_t& size, QString* reason) {
    const QFileInfo info(path);
    // A path that does not exist passes this test, so that open() below supplies the reason.
    if (info.exists() && !info.isFile()) {
        *reason = info.isDir() ? QStringLiteral("it is a folder, not a file")
                               : QStringLiteral("it is a device, not a file");
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return false;
    }
    // Catches what the look at the name let through: a sequential file has no offsets to seek to
    // and no size known beforehand.
    if (file.isSequential()) {
        *reason = QStringLiteral("it is a device, not a file");
        return false;
    }
    size = file.size();
    return true;
}
#endif

}  // namespace

std::unique_ptr<PictureSource> PictureSource::OpenFile(const QString& path, QString* reason) {
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<PictureSource> source(new PictureSource);
    if (!OpenRegular(path, source->file_, source->size_, reason)) return nullptr;
    return source;
}

std::unique_ptr<PictureSource> PictureSource::FromMemory(const uint8_t* data, size_t size) {
    std::unique_ptr<PictureSource> source(new PictureSource);
    // The bytes are not copied, and file_ stays closed.
    source->data_ = data;
    source->size_ = int64_t(size);
    return source;
}

int64_t PictureSource::ReadAt(int64_t offset, void* to, int64_t bytes) {
    if (offset < 0 || bytes < 0) return -1;
    if (data_ != nullptr || !file_.isOpen()) {
        // Clamping covers the end and offsets past it: of 100 bytes, 20 wanted at 90 give 10, and
        // 20 wanted at 120 give clamp(-20, 0, 20) = 0, with nothing copied.
        const int64_t n = std::clamp<int64_t>(size_ - offset, 0, bytes);
        if (n > 0) std::memcpy(to, data_ + offset, size_t(n));
        return n;
    }
    // Reads that follow on from one another skip the seek. The position belongs to the one QFile,
    // so two threads must not read from the same source at once.
    if (file_.pos() != offset && !file_.seek(offset)) return -1;
    int64_t done = 0;
    // A single read may return less than asked. Going on until the count is reached or a read
    // gives 0 makes a short result mean the end of the file, which callers can take as a picture
    // cut short.
    while (done < bytes) {
        const int64_t n = file_.read(static_cast<char*>(to) + done, bytes - done);
        // A failure part way gives -1 even when earlier rounds filled some of `to`; those bytes
        // are not reported.
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace platform::picture
