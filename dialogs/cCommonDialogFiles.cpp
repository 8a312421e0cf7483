// SPDX-License-Identifier: GPL-3.0-or-later
// cCommonDialog: the open and save dialogs and file titles.

#include "dialogs/cCommonDialog.h"
#include "dialogs/CommonDialogRecords.h"

using namespace commondialog;

namespace {

// Writes the outputs of an open or save dialog that returned `result`; `cancelledIndex` is
// the FilterIndex left after a cancel or a failure.
bool TakeFileAnswer(FileArguments& a, const dlg::OPENFILENAMEA& record, int32_t result,
                    int32_t cancelledIndex) {
    if (result != 1) {
        a.Filename.clear();
        a.FileTitle.clear();
        a.Filter.clear();
        a.flags = 0;
        a.FilterIndex = cancelledIndex;
        return false;
    }
    a.Filename = dlg::TextBeforeZero(record.lpstrFile);
    a.FileTitle = dlg::TextBeforeZero(record.lpstrFileTitle);
    a.flags = int32_t(record.Flags);
    a.FilterIndex = int32_t(record.nFilterIndex);
    a.Filter = FilterPair(record.lpstrFilter, a.FilterIndex);
    return true;
}

}  // namespace

bool cCommonDialog::VBGetOpenFileName(OpenFileArguments& a) {
    ClearResult();
    dlg::OPENFILENAMEA record = FileNameRecord(a, FileFlags(a));
    Record(dlg::GetOpenFileNameA(record));
    const bool chosen = TakeFileAnswer(a, record, apiReturn_, -1);
    if (chosen && (record.Flags & dlg::OFN_READONLY)) a.ReadOnly = true;
    return chosen;
}

bool cCommonDialog::VBGetSaveFileName(SaveFileArguments& a) {
    ClearResult();
    dlg::OPENFILENAMEA record = FileNameRecord(a, FileFlags(a));
    Record(dlg::GetSaveFileNameA(record));
    return TakeFileAnswer(a, record, apiReturn_, 0);
}

QString cCommonDialog::VBGetFileTitle(const QString& sFile) const {
    QString title;
    return dlg::GetFileTitleA(sFile, title, dlg::kMaxPath) == 0 ? title : QString();
}
