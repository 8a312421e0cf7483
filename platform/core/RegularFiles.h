// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opening a user's file to read it, race-free: only a regular file is opened (a device, a named
// pipe, a socket or a folder is refused before anything is read from it, so that a read can
// never go on for ever or wait for a writer), and what is looked at is the file opened, not a
// name looked at before, so that nothing can be swapped in between.

#include <QFile>
#include <QString>

namespace platform {

// Opens the regular file at `path` (symbolic links followed) into `file`, read-only and
// unbuffered. False when it is anything else or cannot be opened: `*reason` then says why ("it
// is a named pipe, not a file", or the system's words), and `*systemError` (when given) holds
// the system's error number (errno; EISDIR for a folder, ENODEV for another kind of file).
bool OpenRegularFile(const QString& path, QFile& file, QString* reason,
                     int* systemError = nullptr);

}  // namespace platform
