// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

// A small modal folder chooser: a title, a tree of folders, an optional edit box in which a
// folder may be typed, an optional status line, OK and Cancel. Its holder hears what happens
// through one callback and steers it through a few messages (status text, OK button, selection)
// while it is up.
//
// Folders are named by their full path throughout; hidden folders are not listed but can still
// be selected by path. Every folder in the tree is a file-system folder.
//
// The OK button is enabled afresh whenever the selection changes or the user edits the typed
// name; the callback may disable it again for that selection (EnableOk(false)).
class FolderChooserDialog : public QDialog {
    Q_OBJECT

public:
    enum Notification : int32_t {
        // The dialog is up (sent once, the first time it is shown).
        Initialized = 1,
        // The selection changed; the data is the selected folder's path.
        SelectionChanged = 2,
        // OK was pressed on a typed name that names no folder; the data is the typed text.
        // A non-zero answer keeps the dialog open; zero closes it with no folder chosen.
        ValidationFailed = 3,
    };
    using Callback =
        std::function<int32_t(FolderChooserDialog& dialog, Notification what, const QString& data)>;

    struct Options {
        QString title;
        // The folder at the root of the tree; empty: the home folder and the file system's top.
        QString rootFolder;
        bool editBox = false;
        bool statusText = false;
        // Report a typed name that names no folder (ValidationFailed) instead of ignoring it.
        bool validateEditBox = false;
        bool resizable = false;
    };

    FolderChooserDialog(QWidget* owner, Options options, Callback callback);
    ~FolderChooserDialog() override;

    // --- Messages from the holder ------------------------------------------------------------
    void SetStatusText(const QString& text);
    void EnableOk(bool enable);
    // Selects the folder `path` (a full path), opening the tree down to it. A path that is not
    // a folder under the tree's root changes nothing.
    void SetSelection(const QString& path);

    // --- What the dialog shows ---------------------------------------------------------------
    QString SelectedPath() const;
    QString StatusText() const;
    bool OkEnabled() const;

    // --- The outcome, once closed ------------------------------------------------------------
    // The chosen folder's path and display name; empty when none was chosen.
    QString ChosenPath() const { return chosenPath_; }
    QString ChosenDisplayName() const { return chosenDisplayName_; }

    // --- The parts a person uses (for scripted runs) -----------------------------------------
    QTreeWidget* FolderTree() const { return tree_; }
    QLineEdit* EditBox() const { return editBox_; }
    QLabel* StatusLine() const { return statusLine_; }
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddTopFolder(const QString& path);
    void FillChildren(QTreeWidgetItem* item);
    QTreeWidgetItem* FindOrAddChild(QTreeWidgetItem* parent, const QString& path);
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    void Choose(const QString& path);

    const Options options_;
    const Callback callback_;
    QLabel* titleLabel_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLineEdit* editBox_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    bool initialized_ = false;
    bool nameTyped_ = false;
    QString chosenPath_;
    QString chosenDisplayName_;
};

}  // namespace platform
