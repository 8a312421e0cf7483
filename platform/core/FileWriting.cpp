// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/FileWriting.h"

#include "platform/core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A hidden name beside `target` that nothing else uses: ".<name>.<random>.part", the random
// part 13 digits of base 36.
QString TemporaryNameBeside(const QString& target) {
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    return target.left(slash + 1) + QLatin1Char('.') + target.mid(slash + 1) + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 36)
               .rightJustified(13, QLatin1Char('0')) +
           QStringLiteral(".part");
}

// Whether the name `name` is one that TemporaryNameBeside gives (or gave, before its random
// part was padded to 13 digits: most had 12 or 13).
bool IsTemporaryName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-z]{12,13}\\.part$"));
    return pattern.match(name).hasMatch();
}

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

#ifdef Q_OS_UNIX

namespace {
// The name under which the kernel shows an open file, for linkat to give it a name of its own.
QByteArray DescriptorPath(int descriptor) {
    return QByteArray("/proc/self/fd/") + QByteArray::number(descriptor);
}

int OpenNew(const QString& path) {
    return ::open(EncodeFileName(path).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
}

// A pending file holds a lock on its file for as long as it is open, which the system frees when
// its process ends, however it ends. Where locks only tell processes apart (NFS), the names this
// process has pending are known besides.
std::mutex& OwnNamesGuard() {
    static std::mutex guard;
    return guard;
}
std::set<QString>& OwnNames() {
    static std::set<QString> names;
    return names;
}
void Own(const QString& name, bool own) {
    const std::lock_guard<std::mutex> hold(OwnNamesGuard());
    if (own) OwnNames().insert(name);
    else OwnNames().erase(name);
}
bool Owned(const QString& name) {
    const std::lock_guard<std::mutex> hold(OwnNamesGuard());
    return OwnNames().count(name) != 0;
}

void Lock(int descriptor) { ::flock(descriptor, LOCK_EX | LOCK_NB); }

// Removes from `folder` the files under a temporary name that writers which ended unfinished (a
// killed run, where files without a name cannot be made) left there: those of this user that no
// live writer holds locked. A file whose lock cannot be tested is left alone.
void RemoveFilesOfEndedWriters(const QString& folder) {
    for (const QString& name : FolderNames(folder)) {
        if (!IsTemporaryName(name)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (Owned(path)) continue;
        const QByteArray bytes = EncodeFileName(path);
        const int descriptor = ::open(bytes.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat opened, named;
        if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_uid == ::geteuid() && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(bytes.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlink(bytes.constData());
        ::close(descriptor);
    }
}

// A new file under a temporary name beside `target` (its name in `*name`), locked. It is made
// under another name and takes the temporary one once locked, so that it is never seen by that
// name unlocked.
int OpenNamedPending(const QString& target, QString* name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = TemporaryNameBeside(target);
        const QString making = *name + QStringLiteral(".new");
        const int descriptor = OpenNew(making);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        Lock(descriptor);
        Own(*name, true);
        if (std::rename(EncodeFileName(making).constData(), EncodeFileName(*name).constData()) == 0)
            return descriptor;
        const int error = errno;
        Own(*name, false);
        ::unlink(EncodeFileName(making).constData());
        ::close(descriptor);
        errno = error;
        break;
    }
    name->clear();
    return -1;
}
}  // namespace

bool PendingFile::Open(const QString& target, QString* reason) {
    Discard();
    // Through a link, the new file takes the place of the file the link leads to, in that
    // file's folder; the link stays.
    systemError_ = 0;
    target_ = FollowLinks(target, reason);
    temporaryName_.clear();
    if (target_.isEmpty()) {
        systemError_ = errno;
        return false;
    }
    const qsizetype slash = target_.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : target_.left(std::max<qsizetype>(slash, 1));
    int descriptor = -1;
#ifdef O_TMPFILE
    // Linking the unnamed file in place later goes through /proc. Locked too: the name it
    // takes for a moment when it replaces a file is then never taken for one left behind.
    if (::access("/proc/self/fd", F_OK) == 0)
        descriptor = ::open(EncodeFileName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                            0600);
    if (descriptor >= 0) Lock(descriptor);
#endif
    if (descriptor < 0) {
        // A file system that makes no file without a name: files under a temporary name that
        // killed writers left go first.
        RemoveFilesOfEndedWriters(folder);
        descriptor = OpenNamedPending(target_, &temporaryName_);
    }
    if (descriptor < 0) {
        systemError_ = errno;
        *reason = SystemReason(errno);
        return false;
    }
    if (!file_.open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        systemError_ = EIO;
        *reason = file_.errorString();
        ::close(descriptor);
        if (!temporaryName_.isEmpty()) {
            RemoveFile(temporaryName_);
            Own(temporaryName_, false);
        }
        temporaryName_.clear();
        return false;
    }
    pending_ = true;
    return true;
}

bool PendingFile::Commit(bool replace, QString* reason) {
    if (!pending_) {
        *reason = QStringLiteral("the file was not written");
        return false;
    }
    if (!file_.flush()) {
        systemError_ = file_.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
        *reason = file_.errorString();
        Discard();
        return false;
    }
    struct stat existing;
    const QByteArray target = EncodeFileName(target_);
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777
                                                                   : 0644;
    ::fchmod(file_.handle(), mode);

    bool placed = false;
    if (temporaryName_.isEmpty()) {
        const QByteArray unseen = DescriptorPath(file_.handle());
        if (!replace) {
            placed = ::linkat(AT_FDCWD, unseen.constData(), AT_FDCWD, target.constData(),
                              AT_SYMLINK_FOLLOW) == 0;
            if (!placed) {
                systemError_ = errno;
                *reason = errno == EEXIST ? AlreadyThere(target_) : SystemReason(errno);
            }
        } else {
            // A name of its own first, then the name of the file it replaces, in one step.
            const QString named = TemporaryNameBeside(target_);
            const QByteArray namedBytes = EncodeFileName(named);
            if (::linkat(AT_FDCWD, unseen.constData(), AT_FDCWD, namedBytes.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                systemError_ = errno;
                *reason = SystemReason(errno);
            } else if (std::rename(namedBytes.constData(), target.constData()) != 0) {
                systemError_ = errno;
                *reason = SystemReason(errno);
                ::unlink(namedBytes.constData());
            } else {
                placed = true;
            }
        }
    } else {
        placed = MoveIntoPlace(temporaryName_, target_, replace, reason);
        if (!placed) systemError_ = errno;
        if (placed) {
            Own(temporaryName_, false);
            temporaryName_.clear();
        }
    }
    if (!placed) {
        Discard();
        return false;
    }
    file_.close();
    pending_ = false;
    return true;
}

void PendingFile::Discard() {
    if (file_.isOpen()) file_.close();
    if (!temporaryName_.isEmpty()) {
        if (pending_) RemoveFile(temporaryName_);
        Own(temporaryName_, false);
    }
    temporaryName_.clear();
    pending_ = false;
}

#else

bool PendingFile::Open(const QString& target, QString* reason) {
    Discard();
    target_ = FollowLinks(target, reason);
    if (target_.isEmpty()) return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryName_ = TemporaryNameBeside(target_);
        file_.setFileName(temporaryName_);
        if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            pending_ = true;
            return true;
        }
    }
    *reason = file_.errorString();
    temporaryName_.clear();
    return false;
}

bool PendingFile::Commit(bool replace, QString* reason) {
    if (!pending_ || !file_.flush()) {
        *reason = file_.errorString();
        Discard();
        return false;
    }
    file_.close();
    if (!MoveIntoPlace(temporaryName_, target_, replace, reason)) {
        Discard();
        return false;
    }
    temporaryName_.clear();
    pending_ = false;
    return true;
}

void PendingFile::Discard() {
    if (file_.isOpen()) file_.close();
    if (pending_ && !temporaryName_.isEmpty()) QFile::remove(temporaryName_);
    temporaryName_.clear();
    pending_ = false;
}

#endif

}  // namespace platform
