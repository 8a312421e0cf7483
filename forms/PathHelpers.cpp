// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PathHelpers.h"

#include "platform/core/FileNames.h"

namespace {
const QChar kSeparator = QLatin1Char('/');
}

using platform::KindOf;
using platform::PathKind;

bool DirExists(const QString& path) { return KindOf(path) == PathKind::Folder; }

bool FileExists(const QString& path) {
    // Hidden files count too: the overwrite question must not miss a file of the user's.
    const PathKind kind = KindOf(path);
    return kind != PathKind::Missing && kind != PathKind::Folder;
}

bool FolderExists(const QString& path) { return KindOf(path) == PathKind::Folder; }

QString ExtractPath(const QString& strPathFile) {
    return strPathFile.left(strPathFile.lastIndexOf(kSeparator) + 1);
}

QString ExtractFile(const QString& strPathFile) {
    return strPathFile.mid(strPathFile.lastIndexOf(kSeparator) + 1).left(512);
}

QString ExtractBaseName(const QString& file) {
    const int separator = file.lastIndexOf(kSeparator);
    if (separator < 0) return QString();
    const QString name = file.mid(separator + 1);
    // The dot nearest to the separator ends the base name.
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}
