// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/cBrowseForFolder.h"

#include "platform/core/ReelkinError.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/UserInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {
// Runs the folder chooser modally and lets the holder steer it through signals. BrowseForFolder
// turns the stored paths into items and opens the dialog; each notification then passes through
// mBrowseForFolder::BrowseCallback to one of the On... methods, which emits a signal. Slots answer
// through reference arguments, so they must run directly, before the emit returns. SetFolder and
// SetStatus depend on two members: shown_, set just before the modal run, and dialogWindow_, set
// by the first notification.
const QString kClassWord = QStringLiteral(".cBrowseForFolder");

QString StandardFolder(int32_t eFolder) {
    std::optional<QStandardPaths::StandardLocation> location;
    switch (eFolder) {
    case cBrowseForFolder::CSIDL_DESKTOP:
    case cBrowseForFolder::CSIDL_DESKTOPDIRECTORY:
        location = QStandardPaths::DesktopLocation;
        break;
    case cBrowseForFolder::CSIDL_PERSONAL: location = QStandardPaths::DocumentsLocation; break;
    case cBrowseForFolder::CSIDL_MYMUSIC: location = QStandardPaths::MusicLocation; break;
    case cBrowseForFolder::CSIDL_MYVIDEO: location = QStandardPaths::MoviesLocation; break;
    case cBrowseForFolder::CSIDL_APPDATA: location = QStandardPaths::GenericDataLocation; break;
    case cBrowseForFolder::CSIDL_MYPICTURES: location = QStandardPaths::PicturesLocation; break;
    case cBrowseForFolder::CSIDL_PROFILE: location = QStandardPaths::HomeLocation; break;
    // Leaving here for unknown numbers guarantees that location is set when it is dereferenced
    // below.
    default: return {};
    }
    return QStandardPaths::writableLocation(*location);
}
}  // namespace

cBrowseForFolder::cBrowseForFolder() : title_(QStringLiteral("Choose Folder")) {}

cBrowseForFolder::~cBrowseForFolder() = default;

QString cBrowseForFolder::SpecialFolderLocation(int32_t eFolder) const {
    const QString path = StandardFolder(eFolder);
    // The standard location is only a name and may not exist on disk, hence the directory test.
    if (path.isEmpty() || !QFileInfo(path).isDir()) return {};
    return QDir::cleanPath(path);
}

// Edit box and new UI together give 0x10 | 0x40 = 0x50; the file-system setting alone adds two
// bits, 0x09.
int32_t cBrowseForFolder::Flags() const {
    int32_t flags = 0;
    if (editBox_) flags |= FlagEditBox;
    if (statusText_) flags |= FlagStatusText;
    if (fileSystemOnly_) flags |= FlagFileSystemOnly;
    if (validateEditBox_) flags |= FlagValidateEditBox;
    if (useNewUI_) flags |= FlagUseNewUI;
    return flags;
}

QString cBrowseForFolder::BrowseForFolder() {
    platform::FolderChooserDialog::Options options;
    options.title = title_;
    options.editBox = editBox_;
    options.statusText = statusText_;
    options.validateEditBox = validateEditBox_;
    options.resizable = useNewUI_;
    // An empty path is skipped because PidlFromPath would raise an error for it. The call also
    // rewrites rootDir_ to its full form.
    if (!rootDir_.isEmpty()) options.rootFolder = PidlFromPath(rootDir_);
    // Kept in a member because the callback reads it only once the dialog reports Initialized.
    if (!initialDir_.isEmpty()) initialPidl_ = PidlFromPath(initialDir_);

    platform::FolderChooserDialog dialog(
        hwndOwner_, options,
        [this](platform::FolderChooserDialog& d, platform::FolderChooserDialog::Notification what,
               const QString& data) {
            return mBrowseForFolder::BrowseCallback(d, what, data, this);
        });
    {
        // Set before the modal run so that slots may call SetFolder and SetStatus. The guard
        // resets the state even when an exception leaves the block, and clearing the item keeps it
        // out of a later call without an InitialDir.
        shown_ = true;
        platform::OnScopeExit hide{[this] {
            dialogWindow_ = nullptr;
            shown_ = false;
            initialPidl_.clear();
        }};
        platform::Ui().RunModal(dialog);
    }
    displayName_ = dialog.ChosenDisplayName();
    return dialog.ChosenPath();
}

void cBrowseForFolder::SetFolder(const QString& sPath) {
    RaiseUnlessShown();
    // PidlFromPath rewrites its argument, so it gets a copy.
    QString path = sPath;
    const mBrowseForFolder::ItemIdList item = PidlFromPath(path);
    if (!dialogWindow_) return;
    dialogWindow_->SetSelection(item);
    dialogWindow_->setFocus();
}

void cBrowseForFolder::SetStatus(const QString& sText) {
    RaiseUnlessShown();
    if (dialogWindow_) dialogWindow_->SetStatusText(sText);
}

void cBrowseForFolder::OnInitialized(platform::FolderChooserDialog* dialog) {
    // Stored before the signal so that a slot can already move the selection.
    dialogWindow_ = dialog;
    emit Initialized();
}

void cBrowseForFolder::OnSelectionChanged(platform::FolderChooserDialog* dialog,
                                          const QString& sPath,
                                          const mBrowseForFolder::ItemIdList&) {
    bool allowOk = true;
    emit SelectionChanged(sPath, allowOk);
    if (!allowOk) dialog->EnableOk(false);
}

int32_t cBrowseForFolder::OnValidationFailed(platform::FolderChooserDialog*,
                                             const QString& sMessage) {
    // Without a connected slot this stays false and the chooser closes.
    bool keepOpen = false;
    emit ValidationFailed(sMessage, keepOpen);
    return keepOpen ? 1 : 0;
}

mBrowseForFolder::ItemIdList cBrowseForFolder::PidlFromPath(QString& path) const {
    QString fullPath;
    int32_t errorCode = 0;
    if (!mBrowseForFolder::FullPathName(path, fullPath, errorCode)) {
        // The sum is unsigned because the base exceeds the int32_t range: code 2 gives 0x8004714A,
        // which becomes a negative number.
        RaiseError(int32_t(kSystemErrorBase + uint32_t(errorCode)), kClassWord,
                   mBrowseForFolder::SystemErrorMessage(errorCode));
    }
    // The caller's path is rewritten even when it names no folder and the returned item is empty.
    path = fullPath;
    return QFileInfo(fullPath).isDir() ? fullPath : QString();
}

void cBrowseForFolder::RaiseUnlessShown() const {
    if (!shown_) RaiseError(ErrorNotShown, kClassWord);
}
