// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File names between the file system and the program's text. On Linux a name is bytes in no
// particular encoding: a name that is not valid UTF-8 is still a name, and the file it names must
// be found again. Text holds such a name with each byte that is not part of valid UTF-8 as a
// code unit of its own (0xDC80 + the byte, a lone surrogate, which valid text never holds), so
// that it comes back to the same bytes; it shows as a replacement character. Every path that the
// program lists, opens, tests, moves or removes passes through here.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>

class QFile;

namespace platform {

// The bytes of `path` as the file system takes them.
QByteArray EncodeFileName(const QString& path);
// The text of a name or path that the file system (or the command line) gave.
QString DecodeFileName(const QByteArray& bytes);

// `path` made absolute against the current folder and cleaned of "." and ".." parts, by text
// alone: a name in no encoding stays as it is.
QString AbsoluteFileName(const QString& path);
// The folder part of an absolute path ("/" for a file at the root).
QString FolderOfFileName(const QString& absolutePath);

// What a path names, links followed.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOf(const QString& path);
// Whether the calling user may write into the folder `path` (or write the file `path`).
bool MayWrite(const QString& path);
// Why the file system would refuse the absolute path `absolutePath` as too long: the whole path
// longer than a path may be, or its last name longer (in bytes) than its folder takes names
// (NAME_MAX, asked of that folder where it exists); empty when it fits.
QString WhyNameTooLong(const QString& absolutePath);

// Opens `file` on `path` by its bytes: ReadOnly; or WriteOnly, creating or emptying the file
// (with NewOnly, only a file that does not exist yet). False, with `*reason` when given, when it
// cannot be opened.
bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode,
              QString* reason = nullptr);
// Removes the file `path` (not a folder); false when it cannot.
bool RemoveFile(const QString& path);
// The names in the folder `path` (no "." or ".."), in no order; empty when it cannot be read.
QStringList FolderNames(const QString& path);

}  // namespace platform
