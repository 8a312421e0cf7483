#include "platform/core/FileNames.h"

#include <QFile>

namespace platform {

QByteArray EncodeFileName(const QString& path) { return QFile::encodeName(path); }

QString DecodeFileName(const QByteArray& bytes) { return QFile::decodeName(bytes); }

}  // namespace platform
