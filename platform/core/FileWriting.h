#pragma once

// Writing large blocks of bytes to files.

#include <QFileDevice>

namespace platform {

// Writes `size` bytes at the file's position in pieces of 64 KiB: the kernel takes many moderate
// writes into its page cache much faster than one write of megabytes. False when a piece cannot
// be written whole (the file's errorString says why).
bool WriteInPieces(QFileDevice& file, const char* bytes, qint64 size);

}  // namespace platform
