// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/RegularFiles.h"

#include "platform/core/FileNames.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace platform {

namespace {

// Opens a file for reading only if it is a regular one, in two variants. On Unix the file is
// opened first and then examined through its descriptor; elsewhere the path is examined before the
// open and the opened file once more after it. Refusals are reported through Refuse, which needs a
// `reason` to write to but accepts a null `systemError`.
void Refuse(QString* reason, int* systemError, const QString& why, int error) {
    *reason = why;
    if (systemError) *systemError = error;
}

const QString& FolderReason() {
    static const QString reason = QStringLiteral("it is a folder, not a file");
    return reason;
}

const QString& DeviceReason() {
    static const QString reason = QStringLiteral("it is a device, not a file");
    return reason;
}

}  // namespace

#ifdef Q_OS_UNIX

bool OpenRegularFile(const QString& path, QFile& file, QString* reason, int* systemError) {
    // Opened without waiting (a named pipe would wait for a writer); reads block as usual once
    // the file is known to be a regular one.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, since the calls that build the message may change errno.
        const int error = errno;
        Refuse(reason, systemError, QString::fromLocal8Bit(std::strerror(error)), error);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const mode_t mode = status.st_mode;
        ::close(fd);
        if (S_ISDIR(mode)) Refuse(reason, systemError, FolderReason(), EISDIR);
        else if (S_ISFIFO(mode))
            Refuse(reason, systemError, QStringLiteral("it is a named pipe, not a file"), ENODEV);
        else if (S_ISSOCK(mode))
            Refuse(reason, systemError, QStringLiteral("it is a socket, not a file"), ENODEV);
        else Refuse(reason, systemError, DeviceReason(), ENODEV);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // QFile gets the descriptor already examined, not the path, so nothing is looked up a second
    // time. With AutoCloseHandle it closes the descriptor itself once open; when the open fails,
    // that is left to this function. The file's name is not set here.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        // QFile gives a text but no errno, so EIO is reported for whatever went wrong.
        Refuse(reason, systemError, file.errorString(), EIO);
        ::close(fd);
        return false;
    }
    return true;
}

#else

bool OpenRegularFile(const QString& path, QFile& file, QString* reason, int* systemError) {
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone is reported as missing.
    if (!info.exists()) {
        Refuse(reason, systemError, QStringLiteral("No such file or directory"), ENOENT);
        return false;
    }
    if (!info.isFile()) {
        if (info.isDir()) Refuse(reason, systemError, FolderReason(), EISDIR);
        else Refuse(reason, systemError, DeviceReason(), ENODEV);
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // EACCES is reported whatever the cause; the text carries the detail.
        Refuse(reason, systemError, file.errorString(), EACCES);
        return false;
    }
    // A file that cannot be positioned, such as a pipe, is refused here even if it passed the
    // tests made on its path.
    if (file.isSequential()) {
        file.close();
        Refuse(reason, systemError, DeviceReason(), ENODEV);
        return false;
    }
    return true;
}

#endif

}  // namespace platform
