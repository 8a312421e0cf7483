// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/FolderChooserDialog.h"

#include "platform/core/FolderListing.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace platform {
namespace {
// Shows a tree of folders that is read from disk one level at a time, as items are expanded or a
// path is selected. Each item carries its full path, which the selection, the edit box and the
// final answer are derived from. A change of current item enables OK, refreshes the edit box and
// then tells the callback, which receives the dialog itself and can steer it. Accepting ends in
// Choose, which stores the path and display name; cancelling clears both.
constexpr int PathRole = Qt::UserRole;
// Set once an item's children have been read, so that expanding it again does not add them twice.
constexpr int FilledRole = Qt::UserRole + 1;

// A root such as "/" has no file name, so its whole path is shown.
QString DisplayNameOf(const QString& path) {
    if (path.isEmpty()) return {};
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString PathOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, PathRole).toString() : QString();
}

// `child` is `parent` itself or lies inside it.
bool IsWithin(const QString& child, const QString& parent) {
    if (child == parent) return true;
    // The closing slash keeps "/home/ab" from counting as inside "/home/a"; the root already ends
    // in one.
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    return child.startsWith(prefix);
}

const QDir::Filters kListedFolders = QDir::Dirs | QDir::NoDotAndDotDot;

bool HasListedFolders(const QString& path) {
    return QDirIterator(path, kListedFolders).hasNext();
}

// Only looks for a first subfolder, to decide on the expand arrow; the children wait for
// FillChildren. The caller must put the item in the tree, which then owns it.
QTreeWidgetItem* MakeFolderItem(const QString& path) {
    auto* item = new QTreeWidgetItem(QStringList(DisplayNameOf(path)));
    item->setData(0, PathRole, path);
    item->setChildIndicatorPolicy(HasListedFolders(path)
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}
}  // namespace

FolderChooserDialog::FolderChooserDialog(QWidget* owner, Options options, Callback callback)
    : QDialog(owner), options_(std::move(options)), callback_(std::move(callback)) {
    setObjectName(QStringLiteral("FolderChooserDialog"));
    setWindowTitle(QStringLiteral("Browse for Folder"));

    auto* layout = new QVBoxLayout(this);
    titleLabel_ = new QLabel(options_.title, this);
    titleLabel_->setObjectName(QStringLiteral("title"));
    titleLabel_->setWordWrap(true);
    layout->addWidget(titleLabel_);

    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("status"));
    statusLine_->setVisible(options_.statusText);
    layout->addWidget(statusLine_);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("folders"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    layout->addWidget(tree_, 1);

    editBox_ = new QLineEdit(this);
    editBox_->setObjectName(QStringLiteral("folderName"));
    editBox_->setVisible(options_.editBox);
    layout->addWidget(editBox_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &FolderChooserDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &FolderChooserDialog::reject);
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { FillChildren(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
    // textEdited fires for the user's typing but not for setText, so the name filled in on a
    // selection change does not count as typed.
    connect(editBox_, &QLineEdit::textEdited, this, [this] {
        nameTyped_ = true;
        EnableOk(true);
    });

    if (!options_.rootFolder.isEmpty()) {
        AddTopFolder(QDir::cleanPath(options_.rootFolder));
    } else {
        AddTopFolder(QDir::homePath());
        AddTopFolder(QDir::rootPath());
    }

    resize(360, 420);
    if (options_.resizable) {
        setSizeGripEnabled(true);
    } else {
        // Must follow resize, whose size it freezes.
        setFixedSize(size());
    }
}

FolderChooserDialog::~FolderChooserDialog() = default;

void FolderChooserDialog::SetStatusText(const QString& text) { statusLine_->setText(text); }

void FolderChooserDialog::EnableOk(bool enable) { OkButton()->setEnabled(enable); }

// An empty path, one that is not a folder, or one outside the top folders leaves the selection as
// it was.
void FolderChooserDialog::SetSelection(const QString& path) {
    const QString target = QDir::cleanPath(path);
    if (target.isEmpty() || !QFileInfo(target).isDir()) return;

    // The top folder that holds the target most closely.
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree_->topLevelItem(i);
        // With "/home/a" and "/" on top, both hold "/home/a/b"; the longer path wins, which leaves
        // fewer levels to open.
        if (IsWithin(target, PathOf(top)) && (!item || PathOf(top).size() > PathOf(item).size()))
            item = top;
    }
    if (!item) return;

    QString current = PathOf(item);
    // From "/home/a" to "/home/a/b/c" the rest is "/b/c", giving the steps "b" and "c"; the empty
    // part before the first slash is skipped.
    const QStringList steps =
        target.mid(current.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        current =
            current.endsWith(QLatin1Char('/')) ? current + step : current + QLatin1Char('/') + step;
        item = FindOrAddChild(item, current);
        if (!item) return;
    }
    // Opens the ancestors only; the target itself stays as it is.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        tree_->expandItem(parent);
    tree_->setCurrentItem(item);
    // In the middle of the view, so that the folders around it show too.
    tree_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

QString FolderChooserDialog::SelectedPath() const { return PathOf(tree_->currentItem()); }

QString FolderChooserDialog::StatusText() const { return statusLine_->text(); }

bool FolderChooserDialog::OkEnabled() const { return OkButton()->isEnabled(); }

QPushButton* FolderChooserDialog::OkButton() const {
    return buttons_->button(QDialogButtonBox::Ok);
}

QPushButton* FolderChooserDialog::CancelButton() const {
    return buttons_->button(QDialogButtonBox::Cancel);
}

void FolderChooserDialog::accept() {
    // accept can be reached without a click on the button, so the disabled state is checked here
    // too.
    if (!OkEnabled()) return;
    const QString typed = editBox_->text();
    // An untouched edit box merely repeats the selected folder's display name, so the tree's full
    // path is used instead.
    if (options_.editBox && nameTyped_ && !typed.isEmpty()) {
        // A typed name is taken relative to the selected folder unless it is a full path.
        QString base = SelectedPath();
        if (base.isEmpty() && tree_->topLevelItemCount() > 0) base = PathOf(tree_->topLevelItem(0));
        // With "/home/a" selected, "../b" becomes "/home/b".
        const QString candidate = QDir::cleanPath(QDir(base).absoluteFilePath(typed));
        if (QFileInfo(candidate).isDir()) {
            Choose(candidate);
            return;
        }
        // Without validation, a typed name that is no folder is ignored and the selected folder is
        // chosen.
        if (options_.validateEditBox) {
            // A non-zero answer keeps the dialog open; zero, or no callback, closes it as a
            // cancel.
            if (callback_ && callback_(*this, ValidationFailed, typed) != 0) return;
            chosenPath_.clear();
            chosenDisplayName_.clear();
            QDialog::reject();
            return;
        }
    }
    Choose(SelectedPath());
}

void FolderChooserDialog::reject() {
    chosenPath_.clear();
    chosenDisplayName_.clear();
    QDialog::reject();
}

void FolderChooserDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog shown again gets another show event, but the callback hears Initialized once.
    if (initialized_) return;
    initialized_ = true;
    if (callback_) callback_(*this, Initialized, QString());
    // Comes after the callback, so a selection made there is kept and the first top folder is only
    // the fallback.
    if (!tree_->currentItem() && tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void FolderChooserDialog::AddTopFolder(const QString& path) {
    QTreeWidgetItem* item = MakeFolderItem(path);
    tree_->addTopLevelItem(item);
}

void FolderChooserDialog::FillChildren(QTreeWidgetItem* item) {
    if (item->data(0, FilledRole).toBool()) return;
    // Marked before reading, so an empty or unreadable folder is not read again either.
    item->setData(0, FilledRole, true);
    const QString path = PathOf(item);
    QStringList names = QDir(path).entryList(kListedFolders);
    SortNatural(names);
    for (const QString& name : names) item->addChild(MakeFolderItem(QDir(path).filePath(name)));
}

QTreeWidgetItem* FolderChooserDialog::FindOrAddChild(QTreeWidgetItem* parent, const QString& path) {
    // The listing must come first: a child added before it could be added a second time when the
    // folder is filled.
    FillChildren(parent);
    for (int i = 0; i < parent->childCount(); ++i) {
        if (PathOf(parent->child(i)) == path) return parent->child(i);
    }
    // Hidden folders are not listed, but a folder named by its path is still selectable.
    if (!QFileInfo(path).isDir()) return nullptr;
    QTreeWidgetItem* item = MakeFolderItem(path);
    // Goes after the listed folders, outside their sorted order.
    parent->addChild(item);
    return item;
}

void FolderChooserDialog::OnCurrentItemChanged(QTreeWidgetItem* current) {
    // Precedes the callback, so that the callback can disable OK again for this folder.
    EnableOk(true);
    if (options_.editBox) {
        editBox_->setText(DisplayNameOf(PathOf(current)));
        nameTyped_ = false;
    }
    if (callback_) callback_(*this, SelectionChanged, PathOf(current));
}

// The answer is stored before the dialog closes, so slots run by its closing signals can read it.
// The base class's accept is named outright, since the override would lead back here.
void FolderChooserDialog::Choose(const QString& path) {
    chosenPath_ = path;
    chosenDisplayName_ = DisplayNameOf(path);
    QDialog::accept();
}

}  // namespace platform
