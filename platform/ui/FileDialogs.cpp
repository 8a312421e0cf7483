// SPDX-License-Identifier: GPL-3.0-or-later
// The open and save dialogs over QFileDialog.

#include "platform/ui/CommonDialogParts.h"
#include "platform/ui/UserInterface.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

namespace platform::dialogs {

namespace {

// QFileDialog has no "open as read-only" box of its own; this one joins its layout.
const QString kReadOnlyBoxName = QStringLiteral("readOnlyBox");

// The filter list as Qt name filters, "description (patterns)". Each pattern also matches its
// other letter cases (names here are case-sensitive, the patterns are not), and "*.*" matches
// every name, with or without a dot.
QStringList NameFilters(const QString& filter) {
    const QStringList texts = filter.split(QChar(0));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < texts.size() && !texts[i].isEmpty(); i += 2) {
        QStringList patterns;
        for (QString pattern : texts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
            for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!form.isEmpty() && !patterns.contains(form)) patterns << form;
        }
        filters << texts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// The position of the chosen filter among the dialog's, -1 for none. With the patterns hidden,
// Qt names the chosen filter by its description alone.
qsizetype FilterPosition(const QFileDialog& dialog) {
    const QString chosen = dialog.selectedNameFilter();
    const QStringList filters = dialog.nameFilters();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& filter = filters[i];
        if (filter == chosen || filter.left(filter.lastIndexOf(QStringLiteral(" ("))) == chosen)
            return i;
    }
    return -1;
}

void Configure(QFileDialog& dialog, const OPENFILENAMEA& record, bool save) {
    const uint32_t flags = record.Flags;
    dialog.setWindowTitle(!record.lpstrTitle.isEmpty() ? record.lpstrTitle
                          : save                       ? QStringLiteral("Save As")
                                                       : QStringLiteral("Open"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (flags & OFN_ALLOWMULTISELECT)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode((flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    dialog.setOption(QFileDialog::HideNameFilterDetails);

    const QStringList filters = NameFilters(record.lpstrFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (record.nFilterIndex >= 1 && record.nFilterIndex <= uint32_t(filters.size()))
            dialog.selectNameFilter(filters[record.nFilterIndex - 1]);
    }
    if (!record.lpstrInitialDir.isEmpty()) dialog.setDirectory(record.lpstrInitialDir);
    if (!record.lpstrDefExt.isEmpty()) dialog.setDefaultSuffix(record.lpstrDefExt);
    const QString name = TextBeforeZero(record.lpstrFile);
    if (!name.isEmpty()) dialog.selectFile(name);

    if (!save && !(flags & OFN_HIDEREADONLY)) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* box = new QCheckBox(QStringLiteral("Open as &read-only"), &dialog);
        box->setObjectName(kReadOnlyBoxName);
        box->setChecked(flags & OFN_READONLY);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

// The buffer of `size` characters holding `text` and zeros; false when the text and its ending
// zero do not fit.
bool FillBuffer(QString& buffer, uint32_t size, const QString& text) {
    if (uint32_t(text.size()) >= size) return false;
    buffer = text + QString(qsizetype(size) - text.size(), QChar(0));
    return true;
}

int32_t RunFileDialog(OPENFILENAMEA& record, bool save) {
    SetExtendedError(0);
    if (record.lStructSize != kOpenFileNameSize) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return 0;
    }
    QFileDialog dialog(record.hwndOwner);
    Configure(dialog, record, save);
    if (Ui().RunModal(dialog) != QDialog::Accepted) return 0;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return 0;

    // Several files: the folder that holds them, as a classic multiple-selection buffer reads up
    // to its first zero.
    const QString path = chosen.size() == 1 ? QDir::cleanPath(chosen.first())
                                            : QFileInfo(chosen.first()).absolutePath();
    const QString title = QFileInfo(path).fileName();
    QString file, fileTitle;
    if (!FillBuffer(file, record.nMaxFile, path) ||
        (record.nMaxFileTitle > 0 && !FillBuffer(fileTitle, record.nMaxFileTitle, title))) {
        SetExtendedError(FNERR_BUFFERTOOSMALL);
        return 0;
    }
    record.lpstrFile = file;
    if (record.nMaxFileTitle > 0) record.lpstrFileTitle = fileTitle;
    const qsizetype nameStart = path.size() - title.size();
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    record.nFileOffset = uint16_t(nameStart);
    record.nFileExtension = dot > 0 ? uint16_t(nameStart + dot + 1) : 0;
    record.nFilterIndex = uint32_t(FilterPosition(dialog) + 1);
    if (auto* box = dialog.findChild<QCheckBox*>(kReadOnlyBoxName)) {
        if (box->isChecked())
            record.Flags |= OFN_READONLY;
        else
            record.Flags &= ~OFN_READONLY;
    }
    return 1;
}

}  // namespace

int32_t GetOpenFileNameA(OPENFILENAMEA& record) { return RunFileDialog(record, false); }

int32_t GetSaveFileNameA(OPENFILENAMEA& record) { return RunFileDialog(record, true); }

int32_t GetFileTitleA(const QString& file, QString& title, int32_t bufferSize) {
    const QString name = QFileInfo(file).fileName();
    if (file.isEmpty() || name.isEmpty() || file.contains(QChar(0)) ||
        name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')))
        return -1;
    if (name.size() >= bufferSize) return int32_t(name.size() + 1);
    title = name;
    return 0;
}

}  // namespace platform::dialogs
