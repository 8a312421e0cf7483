#include "platform/ui/PrinterDC.h"

#include "platform/gdi/PageDC.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace platform::dialogs {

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
            QPainter painter;
            if (!painter.begin(printer.get())) return;
            painter.drawImage(QRect(0, 0, w, h), page);
            painter.end();
        });
}

}  // namespace platform::dialogs
