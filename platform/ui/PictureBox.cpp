#include "platform/ui/PictureBox.h"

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
constexpr double kTwipsPerPixel = 15.0;

gdi::COLORREF ToColorRef(const QColor& colour) {
    return gdi::RGB(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}
}  // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent), backColour_(ToColorRef(palette().color(QPalette::Button))) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    MakeSurface();
}

PictureBox::~PictureBox() { ReleaseSurface(); }

int PictureBox::InnerOffset() const { return border_ ? kBorderWidth : 0; }

int PictureBox::InnerWidth() const {
    return std::max(0, width() - (border_ ? 2 * kBorderWidth : 0));
}

int PictureBox::InnerHeight() const {
    return std::max(0, height() - (border_ ? 2 * kBorderWidth : 0));
}

double PictureBox::ScaleWidth() const {
    return scaleMode_ == ScaleMode::Twips ? InnerWidth() * kTwipsPerPixel : InnerWidth();
}

double PictureBox::ScaleHeight() const {
    return scaleMode_ == ScaleMode::Twips ? InnerHeight() * kTwipsPerPixel : InnerHeight();
}

int PictureBox::ToPixels(double units) const {
    const double pixels = scaleMode_ == ScaleMode::Twips ? units / kTwipsPerPixel : units;
    return int(std::lround(std::clamp(pixels, -1.0e9, 1.0e9)));
}

void PictureBox::SetBorder(bool border) {
    if (border_ == border) return;
    border_ = border;
    MakeSurface();
    update();
}

void PictureBox::SetBackColor(gdi::COLORREF colour) {
    backColour_ = colour;
    Cls();
}

void PictureBox::Cls() {
    if (!dc_) return;
    const gdi::RECT all{0, 0, InnerWidth(), InnerHeight()};
    gdi::HBRUSH brush = gdi::CreateSolidBrush(backColour_);
    gdi::FillRect(dc_, &all, brush);
    gdi::DeleteObject(brush);
    update();
}

void PictureBox::Refresh() { update(); }

void PictureBox::SetPicture(const QImage& picture) {
    int32_t stride = 0;
    uint32_t* pixels = bitmap_ ? gdi::BitmapPixels32(bitmap_, &stride) : nullptr;
    if (!pixels) return;
    // A hidden box gets no resize events, so its bitmap may not have the box's size yet.
    gdi::BITMAP info{};
    if (!gdi::GetObject(bitmap_, &info)) return;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const int w = std::min(source.width(), int(info.bmWidth));
    const int h = std::min(source.height(), int(info.bmHeight));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        std::transform(row, row + w, pixels + qsizetype(y) * stride,
                       [](uint32_t argb) { return argb & 0x00FFFFFFu; });
    }
    update();
}

void PictureBox::FillBox(double x1, double y1, double x2, double y2, gdi::COLORREF colour) {
    if (!dc_) return;
    const int left = ToPixels(std::min(x1, x2));
    const int top = ToPixels(std::min(y1, y2));
    const gdi::RECT box{left, top, ToPixels(std::max(x1, x2)) + 1, ToPixels(std::max(y1, y2)) + 1};
    gdi::HBRUSH brush = gdi::CreateSolidBrush(colour);
    gdi::FillRect(dc_, &box, brush);
    gdi::DeleteObject(brush);
}

void PictureBox::MakeSurface() {
    // The kept drawing survives a resize where the new area overlaps the old.
    gdi::HBITMAP oldBitmap = bitmap_;
    gdi::HDC oldDC = dc_;
    bitmap_ = nullptr;
    dc_ = nullptr;
    const int w = InnerWidth();
    const int h = InnerHeight();
    if (w > 0 && h > 0) bitmap_ = gdi::CreateCompatibleBitmap(nullptr, w, h);
    if (bitmap_) {
        dc_ = gdi::CreateBitmapDC(bitmap_);
        Cls();
        if (oldDC) gdi::BitBlt(dc_, 0, 0, w, h, oldDC, 0, 0, gdi::SRCCOPY);
    }
    if (oldDC) gdi::DeleteDC(oldDC);
    if (oldBitmap) gdi::DeleteObject(oldBitmap);
}

void PictureBox::ReleaseSurface() {
    if (dc_) gdi::DeleteDC(dc_);
    if (bitmap_) gdi::DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    gdi::BITMAP info{};
    const bool fits = bitmap_ && gdi::GetObject(bitmap_, &info) &&
                      info.bmWidth == InnerWidth() && info.bmHeight == InnerHeight();
    if (!fits) MakeSurface();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int offset = InnerOffset();
    int32_t stride = 0;
    if (uint32_t* pixels = bitmap_ ? gdi::BitmapPixels32(bitmap_, &stride) : nullptr) {
        const QImage view(reinterpret_cast<const uchar*>(pixels), InnerWidth(), InnerHeight(),
                          qsizetype(stride) * 4, QImage::Format_RGB32);
        painter.drawImage(offset, offset, view);
    } else {
        painter.fillRect(rect(), QColor(int(backColour_ & 0xFF), int((backColour_ >> 8) & 0xFF),
                                        int((backColour_ >> 16) & 0xFF)));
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
