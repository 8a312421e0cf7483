// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/mBrowseForFolder.h"

#include "dialogs/cBrowseForFolder.h"

#include <QDir>

#include <cerrno>
#include <system_error>

namespace mBrowseForFolder {

using platform::FolderChooserDialog;

// Routes the chooser's notifications to the owning object and turns paths into full ones. The
// status line is written before the object is told, so text that a slot sets through SetStatus
// replaces the default.
int32_t BrowseCallback(FolderChooserDialog& dialog, FolderChooserDialog::Notification message,
                       const QString& data, cBrowseForFolder* object) {
    switch (message) {
    case FolderChooserDialog::Initialized:
        if (!object) return 0;
        // Selected before OnInitialized, so a folder that a slot picks there has the last word.
        if (!object->InitialPidl().isEmpty()) dialog.SetSelection(object->InitialPidl());
        object->OnInitialized(&dialog);
        return 0;
    case FolderChooserDialog::SelectionChanged: {
        // An item is named by its path.
        dialog.SetStatusText(data);
        if (object) object->OnSelectionChanged(&dialog, data, data);
        return 0;
    }
    case FolderChooserDialog::ValidationFailed: {
        dialog.EnableOk(false);
        const QString text = QStringLiteral("Path invalid: ") + data;
        dialog.SetStatusText(text);
        // Without an object the answer is 0, which lets the chooser close.
        return object ? object->OnValidationFailed(&dialog, text) : 0;
    }
    }
    return 0;
}

bool FullPathName(const QString& path, QString& fullPath, int32_t& errorCode) {
    // Tested first, because an empty path would otherwise resolve to the current folder.
    if (path.isEmpty()) {
        errorCode = ENOENT;
        return false;
    }
    if (path.contains(QChar(0))) {
        errorCode = EINVAL;
        return false;
    }
    if (QDir::isRelativePath(path)) {
        const QString current = QDir::currentPath();
        if (current.isEmpty()) {
            errorCode = ENOENT;
            return false;
        }
        // With current folder /home/a, the path ../b is joined to /home/a/../b and cleaned to
        // /home/b.
        fullPath = QDir::cleanPath(current + QLatin1Char('/') + path);
    } else {
        fullPath = QDir::cleanPath(path);
    }
    return true;
}

QString SystemErrorMessage(int32_t errorCode) {
    return QString::fromStdString(std::system_category().message(errorCode));
}

}  // namespace mBrowseForFolder
