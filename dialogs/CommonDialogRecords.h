// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How cCommonDialog turns its arguments into the dialogs' flag words and records, and reads the
// chosen filter back. Errors are raised with the class word ".cCommonDialog".

#include "dialogs/CommonDialogArguments.h"
#include "platform/ui/CommonDialogs.h"

namespace commondialog {

namespace dlg = platform::dialogs;

// The filter list for the dialog: every "|" and every ":" becomes a zero character, and two
// zero characters end the list.
QString ConvertFilter(const QString& filter);
// Pair `index` (from 1) of a converted filter: its description, a zero character and its
// pattern; empty for an index of 0 or less or past the last pair.
QString FilterPair(const QString& converted, int32_t index);

uint32_t FileFlags(const OpenFileArguments& arguments);
uint32_t FileFlags(const SaveFileArguments& arguments);
// The record of an open or save dialog. A Filename or FileTitle longer than kMaxPath raises
// error 5 (invalid argument).
dlg::OPENFILENAMEA FileNameRecord(const FileArguments& arguments, uint32_t flags);

uint32_t ColorFlags(const ColorArguments& arguments);
dlg::CHOOSECOLORA ColorRecord(const ColorArguments& arguments, dlg::COLORREF* customColours);

// The font dialog's printer context and flag word, written back into `arguments`.
void SettleFontFlags(FontArguments& arguments);
// The LOGFONTA of a font: its height in screen pixels (negative), weight, effects and name.
dlg::LOGFONTA LogFontOf(const platform::StdFont& font);
dlg::CHOOSEFONTA FontRecord(const FontArguments& arguments, dlg::LOGFONTA* logFont);

uint32_t PrintFlags(const PrintArguments& arguments);
// FromPage or ToPage outside the 16-bit range raises error 6 (overflow).
dlg::PRINTDLGA PrintRecord(const PrintArguments& arguments);

// Record units per whole unit of the margins: 1000 (thousandths of an inch) for Units 0,
// otherwise 100 (hundredths of a millimetre).
int32_t MarginFactor(int32_t units);
uint32_t PageSetupFlags(const PageSetupArguments& arguments);
dlg::PAGESETUPDLGA PageSetupRecord(const PageSetupArguments& arguments);

}  // namespace commondialog
