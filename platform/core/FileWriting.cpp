#include "platform/core/FileWriting.h"

#include <algorithm>

namespace platform {

bool WriteInPieces(QFileDevice& file, const char* bytes, qint64 size) {
    constexpr qint64 kPiece = qint64(64) << 10;
    for (qint64 at = 0; at < size; at += kPiece) {
        const qint64 piece = std::min(kPiece, size - at);
        if (file.write(bytes + at, piece) != piece) return false;
    }
    return true;
}

}  // namespace platform
