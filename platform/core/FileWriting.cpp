#include "platform/core/FileWriting.h"

#include "platform/core/FileNames.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

bool WriteInPieces(QFileDevice& file, const char* bytes, qint64 size) {
    constexpr qint64 kPiece = qint64(64) << 10;
    for (qint64 at = 0; at < size; at += kPiece) {
        const qint64 piece = std::min(kPiece, size - at);
        if (file.write(bytes + at, piece) != piece) return false;
    }
    return true;
}

namespace {

QString AlreadyThere(const QString& to) {
    return QStringLiteral("a file named %1 exists by now").arg(QDir::toNativeSeparators(to));
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

#ifdef Q_OS_UNIX
// The move without replacing, in one step where the file system allows it: renameat2's
// no-replace flag, else a hard link (which fails on an existing name) and the old name removed.
// Only a file system that has neither leaves a moment between the look and the move.
bool MoveWithoutReplacing(const QByteArray& from, const QByteArray& to, const QString& shown,
                          QString* reason) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        *reason = AlreadyThere(shown);
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *reason = SystemReason(errno);
        return false;
    }
#endif
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST) {
        *reason = AlreadyThere(shown);
        return false;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        *reason = SystemReason(errno);
        return false;
    }
    if (::access(to.constData(), F_OK) == 0 || errno != ENOENT) {
        *reason = AlreadyThere(shown);
        return false;
    }
    if (std::rename(from.constData(), to.constData()) == 0) return true;
    *reason = SystemReason(errno);
    return false;
}
#endif

}  // namespace

bool MoveIntoPlace(const QString& from, const QString& to, bool replace, QString* reason) {
#ifdef Q_OS_UNIX
    const QByteArray source = EncodeFileName(from);
    const QByteArray target = EncodeFileName(to);
    if (!replace) return MoveWithoutReplacing(source, target, to, reason);
    if (std::rename(source.constData(), target.constData()) == 0) return true;
    *reason = SystemReason(errno);
    return false;
#else
    if (replace && QFile::exists(to) && !QFile::remove(to)) {
        *reason = QStringLiteral("%1 cannot be replaced").arg(QDir::toNativeSeparators(to));
        return false;
    }
    if (QFile::rename(from, to)) return true;
    *reason = QFile::exists(to) ? AlreadyThere(to) : QStringLiteral("the file cannot be moved");
    return false;
#endif
}

}  // namespace platform
