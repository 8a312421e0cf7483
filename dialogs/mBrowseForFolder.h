// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ui/FolderChooserDialog.h"

#include <QString>

#include <cstdint>

class cBrowseForFolder;

// The folder browser's callback and the small routines that it and cBrowseForFolder share.
namespace mBrowseForFolder {

// An item of the folder tree, named by its full path; an empty text is no item.
using ItemIdList = QString;

// What the folder chooser calls while it is up. Moves the status line with the selection,
// disables OK on a bad typed name, and hands each notification to `object` (when there is
// one), whose answer to ValidationFailed decides whether the chooser stays open.
int32_t BrowseCallback(platform::FolderChooserDialog& dialog,
                       platform::FolderChooserDialog::Notification message, const QString& data,
                       cBrowseForFolder* object);

// The full path of `path`: a relative path is taken from the current folder, "." and ".."
// are resolved; the folder need not exist. False with the system's error code when the path
// cannot be made full (an empty path, a path holding a NUL character, no current folder).
bool FullPathName(const QString& path, QString& fullPath, int32_t& errorCode);

// The system's message text for an error code.
QString SystemErrorMessage(int32_t errorCode);

}  // namespace mBrowseForFolder
