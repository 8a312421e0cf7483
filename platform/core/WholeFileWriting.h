// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing a file whole or not at all: the new content is written beside the file and takes its
// name only when complete, so that a failed write leaves the old file (or no file) as it was.

#include <QFile>
#include <QString>

#include <functional>

namespace platform {

enum class WholeFileResult {
    Written,
    // The file cannot be made or replaced: a missing or unwritable folder, a target that is
    // a folder or not ours to write, a name that cannot be taken.
    NotCreated,
    // The content could not be written whole (a full disk, a size limit).
    NotWritten,
};

// Writes the file `path` through `write`, which gets the new, empty file and returns false when
// a write falls short. Anything but Written leaves `path` as it was and sets `*reason`.
WholeFileResult WriteWholeFile(const QString& path, const std::function<bool(QFile&)>& write,
                               QString* reason);

}  // namespace platform
