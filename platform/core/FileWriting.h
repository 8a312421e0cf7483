#pragma once

// Writing large blocks of bytes to files.

#include <QFileDevice>
#include <QString>

namespace platform {

// Writes `size` bytes at the file's position in pieces of 64 KiB: the kernel takes many moderate
// writes into its page cache much faster than one write of megabytes. False when a piece cannot
// be written whole (the file's errorString says why).
bool WriteInPieces(QFileDevice& file, const char* bytes, qint64 size);

// Gives the file `from` the name `to` in one step (both in one folder). With `replace` false an
// existing `to` is never replaced, even one made a moment before: the move then fails. False
// with `*reason` when the move did not happen; `from` is then still there.
bool MoveIntoPlace(const QString& from, const QString& to, bool replace, QString* reason);

}  // namespace platform
