// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The arguments of cCommonDialog's dialogs. Each dialog takes one of these by reference: the
// fields carry the inputs in and, where marked "out", are rewritten with the results. The
// defaults are those of the optional arguments. A window is a QWidget; no owner is nullptr.

#include "platform/gdi/Gdi.h"
#include "platform/ui/StdFont.h"

#include <QString>

#include <cstdint>
#include <optional>

class QPrinter;
class QWidget;

namespace commondialog {

// What the open and save dialogs share.
struct FileArguments {
    QString Filename;   // in: the name shown first; out: the chosen path
    QString FileTitle;  // out: the chosen file's name without its folder
    QString Filter = QStringLiteral("All (*.*)| *.*");  // in: "description|pattern|..."; out: the chosen pair
    int32_t FilterIndex = 1;  // in: the pair shown first (from 1); out: the pair chosen
    QString InitDir;
    QString DlgTitle;
    QString DefaultExt;  // added to a name typed without an extension
    QWidget* Owner = nullptr;
    int32_t flags = 0;  // in: further OFN_ flags; out: the flags the dialog reports
};

struct OpenFileArguments : FileArguments {
    bool FileMustExist = true;
    bool MultiSelect = false;
    bool ReadOnly = false;  // in: the read-only box starts checked; out: set when it ends checked
    bool HideReadOnly = false;
};

struct SaveFileArguments : FileArguments {
    bool OverWritePrompt = true;
};

struct ColorArguments {
    int32_t Color = 0;  // in: the colour shown first; out: the chosen one, -1 when not confirmed
    bool AnyColor = true;
    bool FullOpen = false;
    bool DisableFullOpen = false;
    QWidget* Owner = nullptr;
    int32_t flags = 0;  // accepted and not used
};

struct FontArguments {
    platform::StdFont* CurFont = nullptr;  // read, and rewritten on success
    // In: a printer's context whose fonts to offer; not given, none (or the current printer's
    // with CF_PRINTERFONTS). Out: the context used.
    std::optional<platform::gdi::HDC> PrinterDC;
    QWidget* Owner = nullptr;
    int32_t Color = 0;  // out on success
    int32_t MinSize = 0;
    int32_t MaxSize = 0;
    int32_t flags = 0;  // in: CF_ flags; out: the flags the dialog reports
};

struct PrintArguments {
    platform::gdi::HDC hdc = nullptr;  // out: the printer's context, which the caller deletes
    int32_t PrintRange = 0;  // in and out: 0 all, 1 pages, 2 selection
    bool DisablePageNumbers = false;
    int32_t FromPage = 1;  // in and out
    int32_t ToPage = -1;   // in and out
    bool DisableSelection = false;
    int16_t Copies = 0;  // out
    bool ShowPrintToFile = false;
    bool DisablePrintToFile = true;
    bool PrintToFile = false;  // in and out
    bool Collate = false;      // in and out
    bool PreventWarning = false;
    QWidget* Owner = nullptr;
    QPrinter* Printer = nullptr;  // given: takes the chosen copies, orientation, paper, quality
    int32_t flags = 0;  // accepted and not used
};

struct PageSetupArguments {
    QWidget* Owner = nullptr;
    bool DisableMargins = false;
    bool DisableOrientation = false;
    bool DisablePaper = false;
    bool DisablePrinter = false;
    // In and out, in whole inches (Units 0) or millimetres.
    int32_t LeftMargin = 0, MinLeftMargin = 0, RightMargin = 0, MinRightMargin = 0;
    int32_t TopMargin = 0, MinTopMargin = 0, BottomMargin = 0, MinBottomMargin = 0;
    int32_t PaperSize = 1;      // out
    int32_t Orientation = 1;    // out
    int32_t PrintQuality = -1;  // out
    int32_t Units = 0;          // 0 inches, anything else millimetres
    QPrinter* Printer = nullptr;
    int32_t flags = 0;  // accepted and not used
};

}  // namespace commondialog
