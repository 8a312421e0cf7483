// SPDX-License-Identifier: GPL-3.0-or-later
// cCommonDialog: the colour and font dialogs.

#include "dialogs/cCommonDialog.h"
#include "dialogs/CommonDialogRecords.h"

#include "platform/core/ReelkinError.h"

using namespace commondialog;

// Runs the colour and font dialogs by filling a record from the arguments, showing the dialog and
// copying the answer back after a confirmation. The custom colours must be filled first, because
// the record points straight into that array.
bool cCommonDialog::VBChooseColor(ColorArguments& a) {
    FillCustomColours();
    dlg::CHOOSECOLORA record = ColorRecord(a, customColours_.data());
    Record(dlg::ChooseColorA(record));
    if (apiReturn_ != 1) {
        a.Color = -1;
        return false;
    }
    a.Color = int32_t(record.rgbResult);
    return true;
}

bool cCommonDialog::VBChooseFont(FontArguments& a) {
    ClearResult();
    if (a.CurFont == nullptr)
        RaiseRuntimeError(RuntimeError::ObjectNotSet, QStringLiteral(".cCommonDialog"));
    SettleFontFlags(a);
    // The record holds a pointer to this local, which is therefore read again after the dialog for
    // the effects, weight and name.
    dlg::LOGFONTA log = LogFontOf(*a.CurFont);
    dlg::CHOOSEFONTA record = FontRecord(a, &log);
    Record(dlg::ChooseFontA(record));
    if (apiReturn_ != 1) return false;

    a.flags = int32_t(record.Flags);
    a.Color = int32_t(record.rgbColors);
    platform::StdFont& font = *a.CurFont;
    font.Bold = (record.nFontType & dlg::BOLD_FONTTYPE) != 0;
    font.Italic = log.lfItalic != 0;
    font.Strikethrough = log.lfStrikeOut != 0;
    font.Underline = log.lfUnderline != 0;
    font.Weight = int16_t(log.lfWeight);
    // The dialog counts in tenths of a point: 105 becomes 10.5.
    font.Size = record.iPointSize / 10.0;
    font.Name = dlg::FaceName(log);
    return true;
}
