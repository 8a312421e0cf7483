// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's small path procedures, shared with the command-line tool. None of them raises.
// The path separator is "/".

#include <QString>

// True when `path` names an existing folder.
bool DirExists(const QString& path);
// True when `path` names an existing file (anything but a folder, hidden ones included).
bool FileExists(const QString& path);
// True when `path` (with or without a trailing separator) names an existing folder that a
// listing can see; an empty text gives false.
bool FolderExists(const QString& path);

// The text up to and including its last separator; empty when it holds none.
QString ExtractPath(const QString& strPathFile);
// The text after its last separator (all of it when it holds none), at most 512 characters.
QString ExtractFile(const QString& strPathFile);
// The file name without folder and extension; empty when the text holds no separator.
QString ExtractBaseName(const QString& file);
