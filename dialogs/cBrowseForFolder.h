// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/mBrowseForFolder.h"
#include "platform/core/ReelkinError.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QWidget;

// Lets the user pick a folder and returns its path. Adds to the bare folder chooser a title,
// an initial selection and a root folder given as paths, a status line that follows the
// selection, and three events raised while the chooser is up, through which the holder can
// move the selection (SetFolder), write the status line (SetStatus), forbid a selection or keep
// the chooser open after a bad typed name.
//
// Errors: SetFolder and SetStatus while no chooser is shown raise ErrorNotShown; a path that
// cannot be made full raises kSystemErrorBase plus the system's error code, with the system's
// message.
class cBrowseForFolder : public QObject {
    Q_OBJECT

public:
    static constexpr ErrorNumber ErrorNotShown{26002,
                                               "Operation invalid unless dialog is displayed."};
    static constexpr uint32_t kSystemErrorBase = 0x80047148u;

    // The bits of the flag word (Flags()) that each Boolean setting adds.
    static constexpr int32_t FlagEditBox = 0x10;
    static constexpr int32_t FlagStatusText = 0x04;
    static constexpr int32_t FlagFileSystemOnly = 0x01 | 0x08;
    static constexpr int32_t FlagValidateEditBox = 0x20;
    static constexpr int32_t FlagUseNewUI = 0x40;

    // The special folders that SpecialFolderLocation knows.
    static constexpr int32_t CSIDL_DESKTOP = 0x0000;
    static constexpr int32_t CSIDL_PERSONAL = 0x0005;
    static constexpr int32_t CSIDL_MYMUSIC = 0x000D;
    static constexpr int32_t CSIDL_MYVIDEO = 0x000E;
    static constexpr int32_t CSIDL_DESKTOPDIRECTORY = 0x0010;
    static constexpr int32_t CSIDL_APPDATA = 0x001A;
    static constexpr int32_t CSIDL_MYPICTURES = 0x0027;
    static constexpr int32_t CSIDL_PROFILE = 0x0028;

    cBrowseForFolder();
    ~cBrowseForFolder() override;

    QWidget* hwndOwner() const { return hwndOwner_; }
    void SetHwndOwner(QWidget* lhWnd) { hwndOwner_ = lhWnd; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& sTitle) { title_ = sTitle; }
    // Rewritten to its full path by BrowseForFolder.
    const QString& InitialDir() const { return initialDir_; }
    void SetInitialDir(const QString& sDir) { initialDir_ = sDir; }
    // Rewritten to its full path by BrowseForFolder. Empty: the tree starts at the top.
    const QString& RootDir() const { return rootDir_; }
    void SetRootDir(const QString& sDir) { rootDir_ = sDir; }
    bool EditBox() const { return editBox_; }
    void SetEditBox(bool bState) { editBox_ = bState; }
    bool StatusText() const { return statusText_; }
    void SetStatusText(bool bState) { statusText_ = bState; }
    bool FileSystemOnly() const { return fileSystemOnly_; }
    void SetFileSystemOnly(bool bState) { fileSystemOnly_ = bState; }
    bool ValidateEditBox() const { return validateEditBox_; }
    void SetValidateEditBox(bool bState) { validateEditBox_ = bState; }
    bool UseNewUI() const { return useNewUI_; }
    void SetUseNewUI(bool bState) { useNewUI_ = bState; }

    // The display name of the folder chosen in the last BrowseForFolder; empty after a cancel.
    QString DisplayName() const { return displayName_; }
    // The path of a special folder of the desktop (CSIDL_ numbers above); empty for a number
    // it does not know or a folder that is not there.
    QString SpecialFolderLocation(int32_t eFolder) const;
    // The flag word built from the Boolean settings.
    int32_t Flags() const;

    // Shows the folder chooser modally; the chosen folder's path, or empty when cancelled.
    QString BrowseForFolder();
    // While the chooser is shown: selects the folder `sPath`.
    void SetFolder(const QString& sPath);
    // While the chooser is shown: writes `sText` into the status line.
    void SetStatus(const QString& sText);

    // Used by the chooser's callback (mBrowseForFolder).
    const mBrowseForFolder::ItemIdList& InitialPidl() const { return initialPidl_; }
    void OnInitialized(platform::FolderChooserDialog* dialog);
    void OnSelectionChanged(platform::FolderChooserDialog* dialog, const QString& sPath,
                            const mBrowseForFolder::ItemIdList& item);
    // 1 keeps the chooser open, 0 lets it close.
    int32_t OnValidationFailed(platform::FolderChooserDialog* dialog, const QString& sMessage);

signals:
    // The chooser is up; the initial selection has been made.
    void Initialized();
    // The selection moved to `sPath`. Clearing `bAllowOk` disables OK for this selection.
    void SelectionChanged(const QString& sPath, bool& bAllowOk);
    // OK was pressed on a typed name that names no folder; `sPath` is "Path invalid: " and the
    // typed text. Setting `bKeepOpen` keeps the chooser open; otherwise it closes, cancelled.
    void ValidationFailed(const QString& sPath, bool& bKeepOpen);

private:
    // Replaces `path` by its full form and gives its item (empty when it names no folder).
    mBrowseForFolder::ItemIdList PidlFromPath(QString& path) const;
    void RaiseUnlessShown() const;

    QWidget* hwndOwner_ = nullptr;
    QString title_;
    QString initialDir_;
    QString rootDir_;
    bool editBox_ = false;
    bool statusText_ = false;
    bool fileSystemOnly_ = false;
    bool validateEditBox_ = false;
    bool useNewUI_ = false;
    QString displayName_;
    mBrowseForFolder::ItemIdList initialPidl_;
    bool shown_ = false;
    platform::FolderChooserDialog* dialogWindow_ = nullptr;
};
