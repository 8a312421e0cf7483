// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/WholeFileWriting.h"

#include "platform/core/FileNames.h"
#include "platform/core/FileWriting.h"

#include <QDir>

#include <cerrno>

namespace platform {

WholeFileResult WriteWholeFile(const QString& path, const std::function<bool(QFile&)>& write,
                               QString* reason, int* systemError) {
    int unused = 0;
    int& error = systemError ? *systemError : unused;
    error = 0;
    const QString target = FollowLinks(AbsoluteFileName(path), reason);
    if (target.isEmpty()) {
        error = errno;
        return WholeFileResult::NotCreated;
    }
    switch (KindOf(target)) {
    case PathKind::Missing: break;
    case PathKind::File:
        // Replacing goes through the folder, but a file the user may not write is not replaced.
        if (MayWrite(target)) break;
        error = EACCES;
        *reason = QStringLiteral("Permission denied");
        return WholeFileResult::NotCreated;
    case PathKind::Folder:
    case PathKind::Other:
        error = EISDIR;
        *reason = QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(target));
        return WholeFileResult::NotCreated;
    }
    PendingFile file;
    if (!file.Open(target, reason)) {
        error = file.SystemError();
        return WholeFileResult::NotCreated;
    }
    if (!write(file.File()) || !file.File().flush()) {
        // Qt tells a full disk from other failures of a write.
        error = file.File().error() == QFileDevice::ResourceError ? ENOSPC : EIO;
        *reason = file.File().errorString();
        file.Discard();
        return WholeFileResult::NotWritten;
    }
    if (file.Commit(true, reason)) return WholeFileResult::Written;
    error = file.SystemError();
    return WholeFileResult::NotCreated;
}

}  // namespace platform
