// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/FileWriting.h"

#include "platform/core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

// Writes at most 65536 bytes at a time: 150000 bytes go as 65536, 65536 and 18928. A size of 0
// succeeds without a write. After a failure the pieces already written stay in the file.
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

// Takes the error as a number so that callers pass errno on before another call changes it.
QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A hidden name beside `target` that nothing else uses: ".<name>.<random>.part".
QString TemporaryNameBeside(const QString& target) {
    // The same folder as the target, so the later rename stays within one file system. "/a/b.pal"
    // gives "/a/.b.pal.<random>.part"; without a slash, lastIndexOf gives -1 and the folder part
    // is empty.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    return target.left(slash + 1) + QLatin1Char('.') + target.mid(slash + 1) + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 36) +
           QStringLiteral(".part");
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
    // These three errors mean that the kernel or the file system lacks the no-replace flag, so the
    // hard link is tried next. Other errors are real failures and end the move.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *reason = SystemReason(errno);
        return false;
    }
#endif
    // link never replaces a name. Between the two calls the file has both names, so it is not
    // without one at any moment.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST) {
        *reason = AlreadyThere(shown);
        return false;
    }
    // EPERM is what link gives on a file system without hard links; it leads on to the last way,
    // not to a failure.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        *reason = SystemReason(errno);
        return false;
    }
    // Plain rename would replace an existing file, so it runs only when the target is clearly
    // absent.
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

// `reason` must not be null: the failure paths here write to it unchecked, as do those of
// PendingFile's Open and Commit.
bool MoveIntoPlace(const QString& from, const QString& to, bool replace, QString* reason) {
#ifdef Q_OS_UNIX
    const QByteArray source = EncodeFileName(from);
    const QByteArray target = EncodeFileName(to);
    if (!replace) return MoveWithoutReplacing(source, target, to, reason);
    // rename swaps the name in one step, so others find either the old file or the new one under
    // it.
    if (std::rename(source.constData(), target.constData()) == 0) return true;
    *reason = SystemReason(errno);
    return false;
#else
    // QFile::rename refuses an existing target, so the old file has to go first. Without
    // `replace`, that same refusal is what protects it.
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
    // O_EXCL makes a taken name fail with EEXIST, which Open answers with another name. Mode 0600
    // keeps the unfinished file to its owner until Commit sets the final mode.
    return ::open(EncodeFileName(path).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
}
}  // namespace

// Begins a file that stays out of sight until Commit. Where it can, the file has no name at all,
// and an empty temporaryName_ tells Commit and Discard so; otherwise it has a temporary name
// beside the target. A file still pending from an earlier Open is dropped first.
bool PendingFile::Open(const QString& target, QString* reason) {
    Discard();
    target_ = target;
    temporaryName_.clear();
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    // For "/x" the slash is at 0, and keeping at least one character gives "/" instead of an empty
    // folder.
    const QString folder = slash < 0 ? QStringLiteral(".") : target.left(std::max<qsizetype>(slash, 1));
    int descriptor = -1;
#ifdef O_TMPFILE
    // Linking the unnamed file in place later goes through /proc.
    if (::access("/proc/self/fd", F_OK) == 0)
        descriptor = ::open(EncodeFileName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                            0600);
#endif
    // Runs only when no unnamed file could be made. Just a name already taken is worth another
    // try; errors such as a full disk would come back each time.
    for (int attempt = 0; descriptor < 0 && attempt < 16; ++attempt) {
        temporaryName_ = TemporaryNameBeside(target);
        descriptor = OpenNew(temporaryName_);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        *reason = SystemReason(errno);
        temporaryName_.clear();
        return false;
    }
    if (!file_.open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        *reason = file_.errorString();
        ::close(descriptor);
        if (!temporaryName_.isEmpty()) RemoveFile(temporaryName_);
        temporaryName_.clear();
        return false;
    }
    // Set last, so that Commit and Discard act only on a file that was fully opened.
    pending_ = true;
    return true;
}

bool PendingFile::Commit(bool replace, QString* reason) {
    if (!pending_) {
        *reason = QStringLiteral("the file was not written");
        return false;
    }
    // Qt's buffered bytes must reach the system before the file gets its final name, or a failed
    // write would show up as a cut-short target.
    if (!file_.flush()) {
        *reason = file_.errorString();
        Discard();
        return false;
    }
    struct stat existing;
    const QByteArray target = EncodeFileName(target_);
    // A replaced file hands on its permissions, so 0640 stays 0640; 07777 strips the file type
    // bits. A new file gets 0644 in place of the private 0600.
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777
                                                                   : 0644;
    ::fchmod(file_.handle(), mode);

    bool placed = false;
    if (temporaryName_.isEmpty()) {
        const QByteArray unseen = DescriptorPath(file_.handle());
        if (!replace) {
            // AT_SYMLINK_FOLLOW is needed because the /proc entry is a link, and the open file
            // behind it is what must get the name. linkat fails with EEXIST on a name in use, so
            // nothing is replaced.
            placed = ::linkat(AT_FDCWD, unseen.constData(), AT_FDCWD, target.constData(),
                              AT_SYMLINK_FOLLOW) == 0;
            if (!placed) *reason = errno == EEXIST ? AlreadyThere(target_) : SystemReason(errno);
        } else {
            // A name of its own first, then the name of the file it replaces, in one step.
            const QString named = TemporaryNameBeside(target_);
            const QByteArray namedBytes = EncodeFileName(named);
            // linkat cannot replace a file but rename can, hence the two steps. If the rename
            // fails, the temporary name is removed again.
            if (::linkat(AT_FDCWD, unseen.constData(), AT_FDCWD, namedBytes.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                *reason = SystemReason(errno);
            } else if (std::rename(namedBytes.constData(), target.constData()) != 0) {
                *reason = SystemReason(errno);
                ::unlink(namedBytes.constData());
            } else {
                placed = true;
            }
        }
    } else {
        placed = MoveIntoPlace(temporaryName_, target_, replace, reason);
        // The name no longer belongs to this object once the file has moved.
        if (placed) temporaryName_.clear();
    }
    if (!placed) {
        Discard();
        return false;
    }
    // Closed only after placing: the /proc path works through the open descriptor, and an unnamed
    // file is gone once that closes.
    file_.close();
    pending_ = false;
    return true;
}

// For an unnamed file, closing is already the removal; a named one must be deleted as well. With
// nothing open or pending this changes nothing on disk, so Open and the failure paths can call it
// freely.
void PendingFile::Discard() {
    if (file_.isOpen()) file_.close();
    if (pending_ && !temporaryName_.isEmpty()) RemoveFile(temporaryName_);
    temporaryName_.clear();
    pending_ = false;
}

#else

bool PendingFile::Open(const QString& target, QString* reason) {
    Discard();
    target_ = target;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryName_ = TemporaryNameBeside(target);
        file_.setFileName(temporaryName_);
        // NewOnly refuses a name in use, and the next round draws a new one. The reason given
        // after the last round is that of the last attempt.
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
    // Closed before the move, the reverse of the Unix order, because Windows does not normally
    // rename a file that is held open.
    file_.close();
    if (!MoveIntoPlace(temporaryName_, target_, replace, reason)) {
        // pending_ is still true here, so Discard removes the temporary file.
        Discard();
        return false;
    }
    temporaryName_.clear();
    pending_ = false;
    return true;
}

void PendingFile::Discard() {
    // Closing comes first here too, since an open file may not be removable.
    if (file_.isOpen()) file_.close();
    if (pending_ && !temporaryName_.isEmpty()) QFile::remove(temporaryName_);
    temporaryName_.clear();
    pending_ = false;
}

#endif

}  // namespace platform
