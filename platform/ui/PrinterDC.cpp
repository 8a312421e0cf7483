// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/PrinterDC.h"

#include "platform/core/FileWriting.h"
#include "platform/gdi/PageDC.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>

namespace platform::dialogs {

namespace {

void DrawPage(QPaintDevice& device, const QImage& page) {
    QPainter painter;
    if (!painter.begin(&device)) return;
    painter.drawImage(QRect(0, 0, page.width(), page.height()), page);
    painter.end();
}

// A PDF file is written unseen and takes its name only when complete, so that a failed or
// killed print never leaves half a file or spoils the one it replaces.
void PrintToPdfFile(const QPrinter& printer, const QImage& page) {
    PendingFile file;
    QString reason;  // a print that fails goes unreported, as a printer's own failures do
    if (!file.Open(printer.outputFileName(), &reason)) return;
    {
        QPdfWriter writer(&file.File());
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setCreator(printer.creator());
        writer.setTitle(printer.docName());
        DrawPage(writer, page);
    }
    if (!file.File().flush()) return;
    file.Commit(true, &reason);
}

}  // namespace

gdi::HDC CreatePrinterDC(std::shared_ptr<QPrinter> printer) {
    if (!printer) return nullptr;
    printer->setFullPage(true);
    const QSizeF inches = printer->pageLayout().fullRect(QPageLayout::Inch).size();
    const double area = inches.width() * inches.height();
    int dotsPerInch = kPrinterDotsPerInch;
    if (area * dotsPerInch * dotsPerInch > double(gdi::kMaxBitmapPixels))
        dotsPerInch = int(std::floor(std::sqrt(double(gdi::kMaxBitmapPixels) / area)));
    printer->setResolution(dotsPerInch);
    const int width = printer->width();
    const int height = printer->height();
    return gdi::CreatePageDC(
        width, height,
        [printer](const uint32_t* pixels, int32_t w, int32_t h, int32_t stridePixels) {
            const QImage page(reinterpret_cast<const uchar*>(pixels), w, h,
                              qsizetype(stridePixels) * 4, QImage::Format_RGB32);
            if (printer->outputFormat() == QPrinter::PdfFormat &&
                !printer->outputFileName().isEmpty())
                PrintToPdfFile(*printer, page);
            else
                DrawPage(*printer, page);
        });
}

}  // namespace platform::dialogs
