// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/WholeFileWriting.h"

#include "platform/core/FileNames.h"
#include "platform/core/FileWriting.h"

#include <QDir>

namespace platform {

// Refuses a target that exists but is not a writable file, then has the callback fill a pending
// file that is committed only after every byte got through. Each failure sets the reason and
// leaves the target alone.
WholeFileResult WriteWholeFile(const QString& path, const std::function<bool(QFile&)>& write,
                               QString* reason) {
    const QString target = AbsoluteFileName(path);
    switch (KindOf(target)) {
    case PathKind::Missing: break;
    case PathKind::File:
        // Replacing goes through the folder, but a file the user may not write is not replaced.
        if (MayWrite(target)) break;
        *reason = QStringLiteral("Permission denied");
        return WholeFileResult::NotCreated;
    default:
        *reason = QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(target));
        return WholeFileResult::NotCreated;
    }
    PendingFile file;
    if (!file.Open(target, reason)) return WholeFileResult::NotCreated;
    // The flush pushes out buffered bytes, so a disk that fills up late is still reported as
    // NotWritten, before the commit.
    if (!write(file.File()) || !file.File().flush()) {
        *reason = file.File().errorString();
        // The error text is copied first, while the file is still open.
        file.Discard();
        return WholeFileResult::NotWritten;
    }
    return file.Commit(true, reason) ? WholeFileResult::Written : WholeFileResult::NotCreated;
}

}  // namespace platform
