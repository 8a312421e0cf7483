#pragma once

// File names between the file system and the program's text. On Linux a name is bytes in no
// particular encoding; every path the program opens, lists or moves passes through these two
// functions, so that a name the file system gives is the name opened again.

#include <QByteArray>
#include <QString>

namespace platform {

// The bytes of `path` as the file system takes them.
QByteArray EncodeFileName(const QString& path);
// The text of a name or path that the file system gave.
QString DecodeFileName(const QByteArray& bytes);

}  // namespace platform
