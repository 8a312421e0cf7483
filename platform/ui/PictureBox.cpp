// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/PictureBox.h"

#include "platform/ui/Twips.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
// Width of the sunken border, in pixels.
constexpr int kBorderWidth = 2;

// Alpha is dropped. The three channels of a QColor lie in 0 to 255, so the narrowing loses
// nothing.
gdi::COLORREF ToColorRef(const QColor& colour) {
    return gdi::RGB(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}

// Like GDI's FillRect, this leaves out the right and bottom edges of `area`. The brush lives for
// this one call and is deleted here, so callers own nothing.
void Fill(gdi::HDC dc, const gdi::RECT& area, gdi::COLORREF colour) {
    gdi::HBRUSH brush = gdi::CreateSolidBrush(colour);
    gdi::FillRect(dc, &area, brush);
    gdi::DeleteObject(brush);
}
}  // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent), backColour_(ToColorRef(palette().color(QPalette::Button))) {
    // Qt no longer erases the widget before a paint event, so paintEvent has to cover the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureBox::~PictureBox() { ReleaseSurface(); }

// Fits the surface first, so a handle fetched before a size or border change must not be used
// after it: fetch it afresh for each run of drawing. Null while the inner area is empty.
gdi::HDC PictureBox::hdc() const {
    FitSurface();
    return dc_;
}

gdi::HBITMAP PictureBox::Image() const {
    FitSurface();
    return bitmap_;
}

int PictureBox::InnerOffset() const { return border_ ? kBorderWidth : 0; }

// Held at zero for a widget narrower than its borders: width 3 with a border gives 3 - 4 = -1,
// hence 0.
int PictureBox::InnerWidth() const { return std::max(0, width() - 2 * InnerOffset()); }

int PictureBox::InnerHeight() const { return std::max(0, height() - 2 * InnerOffset()); }

double PictureBox::ScaleWidth() const {
    return scaleMode_ == ScaleMode::Twips ? InnerWidth() * double(kTwipsPerPixel) : InnerWidth();
}

double PictureBox::ScaleHeight() const {
    return scaleMode_ == ScaleMode::Twips ? InnerHeight() * double(kTwipsPerPixel) : InnerHeight();
}

int PictureBox::ToPixels(double units) const {
    const double pixels = scaleMode_ == ScaleMode::Twips ? units / double(kTwipsPerPixel) : units;
    // The clamp comes before rounding so that the result fits an int, with room for the 1 that
    // FillBox adds. Halves round away from zero: in Pixels mode 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(std::clamp(pixels, -1.0e9, 1.0e9)));
}

void PictureBox::SetBorder(bool border) {
    if (border_ == border) return;
    border_ = border;
    // The surface is not resized here. The repaint asks for Image(), which finds the changed inner
    // size and refits it.
    update();
}

void PictureBox::SetBackColor(gdi::COLORREF colour) {
    backColour_ = colour;
    Cls();
}

void PictureBox::Cls() {
    // hdc() has to run before surfaceSize_ is read, since it may change it.
    if (gdi::HDC dc = hdc()) Fill(dc, {0, 0, surfaceSize_.width(), surfaceSize_.height()}, backColour_);
    update();
}

void PictureBox::Refresh() { update(); }

void PictureBox::SetPicture(const QImage& picture) {
    int32_t stride = 0;
    // Image() also brings surfaceSize_ up to date for the clipping below. The picture is not
    // scaled: what exceeds the surface is cut off, and what it doesn't reach keeps its drawing.
    uint32_t* pixels = gdi::BitmapPixels32(Image(), &stride);
    if (!pixels) return;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const int w = std::min(source.width(), surfaceSize_.width());
    const int h = std::min(source.height(), surfaceSize_.height());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        // The stride counts pixels, not bytes. The mask clears the top byte, which Format_RGB32
        // sets to 0xFF.
        std::transform(row, row + w, pixels + qsizetype(y) * stride,
                       [](uint32_t argb) { return argb & 0x00FFFFFFu; });
    }
    update();
}

void PictureBox::FillBox(double x1, double y1, double x2, double y2, gdi::COLORREF colour) {
    gdi::HDC dc = hdc();
    if (!dc) return;
    const int left = ToPixels(std::min(x1, x2));
    const int top = ToPixels(std::min(y1, y2));
    // One is added because Fill leaves out the far edges: in Pixels mode x from 2 to 5 gives left
    // 2 and right 6, which paints columns 2 to 5. No repaint is requested here; Refresh() does
    // that.
    Fill(dc, {left, top, ToPixels(std::max(x1, x2)) + 1, ToPixels(std::max(y1, y2)) + 1}, colour);
}

void PictureBox::FitSurface() const {
    const QSize size(InnerWidth(), InnerHeight());
    // An empty size counts as fitted without a bitmap. A non-empty one without a bitmap, as after
    // a failed creation, is tried again on the next call.
    if (size == surfaceSize_ && (bitmap_ || size.isEmpty())) return;
    gdi::HBITMAP oldBitmap = bitmap_;
    gdi::HDC oldDC = dc_;
    bitmap_ = nullptr;
    dc_ = nullptr;
    surfaceSize_ = size;
    if (!size.isEmpty()) bitmap_ = gdi::CreateCompatibleBitmap(nullptr, size.width(), size.height());
    if (bitmap_) {
        dc_ = gdi::CreateBitmapDC(bitmap_);
        // The background goes in before the old drawing is copied over it, so that area gained by
        // growing shows the background colour.
        Fill(dc_, {0, 0, size.width(), size.height()}, backColour_);
        if (oldDC) gdi::BitBlt(dc_, 0, 0, size.width(), size.height(), oldDC, 0, 0, gdi::SRCCOPY);
    }
    if (oldDC) gdi::DeleteDC(oldDC);
    if (oldBitmap) gdi::DeleteObject(oldBitmap);
}

void PictureBox::ReleaseSurface() const {
    if (dc_) gdi::DeleteDC(dc_);
    if (bitmap_) gdi::DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    surfaceSize_ = QSize();
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitSurface();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The box paints every pixel it has (it is opaque): a style's frame leaves some of its ring
    // unpainted, where whatever lay there before (another page's picture) would show.
    if (border_) painter.fillRect(rect(), palette().color(QPalette::Window));
    int32_t stride = 0;
    if (uint32_t* pixels = gdi::BitmapPixels32(Image(), &stride)) {
        // The image wraps the surface's memory without copying it, so it must not outlive the
        // bitmap. Qt wants the stride in bytes, hence the factor 4.
        const QImage view(reinterpret_cast<const uchar*>(pixels), surfaceSize_.width(),
                          surfaceSize_.height(), qsizetype(stride) * 4, QImage::Format_RGB32);
        painter.drawImage(InnerOffset(), InnerOffset(), view);
    }
    if (border_) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        frame.lineWidth = kBorderWidth;
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    }
}

}  // namespace platform
