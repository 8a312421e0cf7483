// SPDX-License-Identifier: GPL-3.0-or-later
// The print dialog over QPrintDialog and the page-setup dialog over QPageSetupDialog.

#include "platform/ui/CommonDialogParts.h"
#include "platform/ui/PrinterDC.h"
#include "platform/ui/UserInterface.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace platform::dialogs {

// Describes the printer's present state as a device mode record. Both dialogs below call it last,
// after the user has accepted, so that it reports the choices made there; later changes to the
// printer don't reach a record already made.
std::shared_ptr<DEVMODEA> DeviceModeOf(const QPrinter& printer) {
    auto mode = std::make_shared<DEVMODEA>();
    mode->dmDeviceName = printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF")
                                                                       : printer.printerName();
    const QPageLayout layout = printer.pageLayout();
    mode->dmOrientation =
        layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmPaperSize = int16_t(layout.pageSize().windowsId());
    mode->dmCopies = int16_t(printer.copyCount());
    // The quality field carries the resolution in dots per inch.
    mode->dmPrintQuality = int16_t(printer.resolution());
    mode->dmCollate = printer.collateCopies() ? 1 : 0;
    return mode;
}

// Sets one device mode property by its exact, case-sensitive name. False means that the name is
// unknown, the value is out of range, or Qt refused the page orientation or size; the range checks
// come before the printer is touched.
bool SetPrinterProperty(QPrinter& printer, const QString& name, int32_t value) {
    if (name == QStringLiteral("Copies")) {
        if (value < 1) return false;
        printer.setCopyCount(value);
        return true;
    }
    if (name == QStringLiteral("Orientation")) {
        if (value != DMORIENT_PORTRAIT && value != DMORIENT_LANDSCAPE) return false;
        return printer.setPageOrientation(value == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
    }
    if (name == QStringLiteral("PaperSize")) {
        // The value is a Windows paper code, such as 9 for A4. Qt answers Custom for a code it has
        // no size for, and that is refused.
        const QPageSize::PageSizeId id = QPageSize::id(value);
        if (id == QPageSize::Custom) return false;
        return printer.setPageSize(QPageSize(id));
    }
    if (name == QStringLiteral("PrintQuality")) {
        if (value <= 0) return false;
        printer.setResolution(value);
        return true;
    }
    return false;
}

// Runs the print dialog from `record` and writes the choices back. Returns 1 when accepted. 0
// stands for both a cancel and a failure, and the extended error tells them apart: it stays 0
// after a cancel. Flags, hDevMode and nCopies are written only on the way to returning 1.
int32_t PrintDlgA(PRINTDLGA& record) {
    SetExtendedError(0);
    if (record.lStructSize != kPrintDlgSize) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return 0;
    }
    const uint32_t flags = record.Flags;
    // Shared, because a context made for PD_RETURNDC keeps the printer in its page callback, which
    // runs after this function has returned.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (flags & PD_PRINTTOFILE) printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setCollateCopies(flags & PD_COLLATE);
    if (record.nCopies > 0) printer->setCopyCount(record.nCopies);

    QPrintDialog dialog(printer.get(), record.hwndOwner);
    // Page limits are passed on only when they start at 1 or later and are in order, and the
    // preset range only when it lies within them. With limits 1 to 10, a range of 3 to 12 is left
    // out while the limits still apply.
    if (record.nMinPage >= 1 && record.nMinPage <= record.nMaxPage) {
        dialog.setMinMax(record.nMinPage, record.nMaxPage);
        if (record.nMinPage <= record.nFromPage && record.nFromPage <= record.nToPage &&
            record.nToPage <= record.nMaxPage)
            dialog.setFromTo(record.nFromPage, record.nToPage);
    }
    // After the page range, which turns its option on. Printing to a file is Qt's PDF
    // printer; where no other printer is installed it stays offered, or nothing could be
    // printed at all.
    const bool hideFile = flags & (PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE);
    dialog.setOption(QAbstractPrintDialog::PrintToFile,
                     !hideFile || QPrinterInfo::availablePrinterNames().isEmpty());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, !(flags & PD_NOSELECTION));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, !(flags & PD_NOPAGENUMS));
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies);
    // PD_PAGENUMS wins when both range flags are set.
    dialog.setPrintRange((flags & PD_PAGENUMS)   ? QAbstractPrintDialog::PageRange
                         : (flags & PD_SELECTION) ? QAbstractPrintDialog::Selection
                                                  : QAbstractPrintDialog::AllPages);
    if (Ui().RunModal(dialog) != QDialog::Accepted) return 0;

    // These three flags are answers as well as requests, so they are cleared and set again from
    // what the user chose. The other flags go back as they came.
    uint32_t out = flags & ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE);
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        out |= PD_PAGENUMS;
        // Qt reports page 0 when no range has been set; the record then keeps its own page
        // numbers.
        if (dialog.fromPage() > 0) {
            record.nFromPage = uint16_t(dialog.fromPage());
            record.nToPage = uint16_t(dialog.toPage());
        }
    } else if (dialog.printRange() == QAbstractPrintDialog::Selection) {
        out |= PD_SELECTION;
    }
    if (printer->outputFormat() == QPrinter::PdfFormat) out |= PD_PRINTTOFILE;
    // The context first: it settles the resolution that the device mode reports.
    if (flags & PD_RETURNDC) {
        // CreatePrinterDC takes its own share of the printer and also switches it to full-page
        // drawing.
        record.hDC = CreatePrinterDC(printer);
        if (record.hDC == nullptr) {
            SetExtendedError(PDERR_CREATEICFAILURE);
            return 0;
        }
    }
    record.Flags = out;
    record.hDevMode = DeviceModeOf(*printer);
    record.nCopies = uint16_t(printer->copyCount());
    return 1;
}

// Runs the page setup dialog and writes margins, paper size and device mode back in the unit the
// record asks for. Returns 0 on a wrong structure size, with the extended error set, or on a
// cancel, with it clear; in both cases the record is unchanged.
int32_t PageSetupDlgA(PAGESETUPDLGA& record) {
    SetExtendedError(0);
    if (record.lStructSize != kPageSetupDlgSize) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return 0;
    }
    const bool inches = !(record.Flags & PSD_INHUNDREDTHSOFMILLIMETERS);
    const QPageLayout::Unit unit = inches ? QPageLayout::Inch : QPageLayout::Millimeter;
    // Record units in one Qt unit: thousandths of an inch, or hundredths of a millimetre. A margin
    // of 2540 in the metric case is 2540 / 100 = 25.4 mm.
    const double perUnit = inches ? 1000.0 : 100.0;
    QPrinter printer(QPrinter::HighResolution);
    if (record.Flags & PSD_MARGINS) {
        const gdi::RECT& m = record.rtMargin;
        printer.setPageMargins(
            QMarginsF(m.left / perUnit, m.top / perUnit, m.right / perUnit, m.bottom / perUnit),
            unit);
    }
    QPageSetupDialog dialog(&printer, record.hwndOwner);
    if (Ui().RunModal(dialog) != QDialog::Accepted) return 0;

    const QPageLayout layout = printer.pageLayout();
    const auto inRecordUnits = [perUnit](double value) {
        // Rounded rather than cut off, because a product may fall just short of a whole number:
        // 0.29 * 100 comes out slightly below 29 and would be truncated to 28.
        return int32_t(std::nearbyint(value * perUnit));
    };
    const QMarginsF margins = layout.margins(unit);
    gdi::RECT chosen{inRecordUnits(margins.left()), inRecordUnits(margins.top()),
                     inRecordUnits(margins.right()), inRecordUnits(margins.bottom())};
    // The least margins are applied to the result only, not shown in the dialog: with a minimum of
    // 500, a chosen 250 is returned as 500.
    if (record.Flags & PSD_MINMARGINS) {
        const gdi::RECT& least = record.rtMinMargin;
        chosen = {std::max(chosen.left, least.left), std::max(chosen.top, least.top),
                  std::max(chosen.right, least.right), std::max(chosen.bottom, least.bottom)};
    }
    record.rtMargin = chosen;
    // The full rectangle follows the orientation, so landscape paper comes back wider than it is
    // high.
    const QSizeF paper = layout.fullRect(unit).size();
    record.ptPaperSize = {inRecordUnits(paper.width()), inRecordUnits(paper.height())};
    record.hDevMode = DeviceModeOf(printer);
    return 1;
}

}  // namespace platform::dialogs
