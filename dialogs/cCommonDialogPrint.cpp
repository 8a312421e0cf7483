// SPDX-License-Identifier: GPL-3.0-or-later
// cCommonDialog: the print and page-setup dialogs.

#include "dialogs/cCommonDialog.h"
#include "dialogs/CommonDialogRecords.h"

#include <cmath>

using namespace commondialog;

namespace {

// Hands the dialog's printer settings to the caller's printer object; what it refuses is
// left as it was.
void SetPrinterObject(QPrinter* printer, const dlg::DEVMODEA& mode, int32_t copies) {
    if (printer == nullptr) return;
    dlg::SetPrinterProperty(*printer, QStringLiteral("Copies"), copies);
    dlg::SetPrinterProperty(*printer, QStringLiteral("Orientation"), mode.dmOrientation);
    dlg::SetPrinterProperty(*printer, QStringLiteral("PaperSize"), mode.dmPaperSize);
    dlg::SetPrinterProperty(*printer, QStringLiteral("PrintQuality"), mode.dmPrintQuality);
}

// A record margin in whole units; halves go to the even neighbour.
int32_t WholeUnits(int32_t value, int32_t factor) {
    // Dividing as double keeps the fraction for rounding. Under the default rounding mode with
    // factor 1000, 2500 gives 2 and 3500 gives 4.
    return int32_t(std::nearbyint(double(value) / factor));
}

}  // namespace

// The arguments receive the answer only after a confirmation; a cancel returns before any output
// is copied.
bool cCommonDialog::VBPrintDlg(PrintArguments& a) {
    ClearResult();
    dlg::PRINTDLGA record = PrintRecord(a);
    Record(dlg::PrintDlgA(record));
    if (apiReturn_ != 1) return false;

    a.hdc = record.hDC;
    // The page-range bit is tested first and wins if both bits are set; 0 means that neither is.
    a.PrintRange = (record.Flags & dlg::PD_PAGENUMS)   ? 1
                   : (record.Flags & dlg::PD_SELECTION) ? 2
                                                        : 0;
    a.FromPage = int16_t(record.nFromPage);
    a.ToPage = int16_t(record.nToPage);
    a.PrintToFile = (record.Flags & dlg::PD_PRINTTOFILE) != 0;
    // The dialog may return no device mode, so a default one stands in and the reads below need no
    // null test.
    const dlg::DEVMODEA mode = record.hDevMode ? *record.hDevMode : dlg::DEVMODEA{};
    a.Copies = mode.dmCopies;
    a.Collate = mode.dmCollate == 1;
    // Runs last because it passes on the copy count just taken from the device mode; a null
    // Printer is accepted and skipped.
    SetPrinterObject(a.Printer, mode, a.Copies);
    return true;
}

bool cCommonDialog::VBPageSetupDlg(PageSetupArguments& a) {
    ClearResult();
    dlg::PAGESETUPDLGA record = PageSetupRecord(a);
    // Only the low 16 bits decide, so a result of 0x10000 would count as not confirmed.
    if (uint16_t(dlg::PageSetupDlgA(record)) == 0) return false;

    // The record holds margins in fine units, so one factor, chosen by Units, scales all eight
    // values back. With Units 0, a left margin of 1250 thousandths becomes 1 inch.
    const int32_t f = MarginFactor(a.Units);
    a.LeftMargin = WholeUnits(record.rtMargin.left, f);
    a.TopMargin = WholeUnits(record.rtMargin.top, f);
    a.RightMargin = WholeUnits(record.rtMargin.right, f);
    a.BottomMargin = WholeUnits(record.rtMargin.bottom, f);
    a.MinLeftMargin = WholeUnits(record.rtMinMargin.left, f);
    a.MinTopMargin = WholeUnits(record.rtMinMargin.top, f);
    a.MinRightMargin = WholeUnits(record.rtMinMargin.right, f);
    a.MinBottomMargin = WholeUnits(record.rtMinMargin.bottom, f);
    const dlg::DEVMODEA mode = record.hDevMode ? *record.hDevMode : dlg::DEVMODEA{};
    a.PaperSize = mode.dmPaperSize;
    a.Orientation = mode.dmOrientation;
    a.PrintQuality = mode.dmPrintQuality;
    // The copy count comes straight from the device mode, as no copies output is written here.
    SetPrinterObject(a.Printer, mode, mode.dmCopies);
    return true;
}
