// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cMemDC.h"

#include "platform/core/ReelkinError.h"

namespace gdi = platform::gdi;

namespace {

[[noreturn]] void RaiseNothingSelected() {
    RaiseError(cMemDC::ErrorNothingSelected, QStringLiteral(".cMemDC"));
}

}  // namespace

cMemDC::~cMemDC() { Dispose(); }

// Disposing first lets Create be called again without leaking the earlier context. The display
// context serves only as the model for the new one and can go at once.
void cMemDC::Create() {
    Dispose();
    gdi::HDC screen = gdi::CreateDisplayDC();
    hdc_ = gdi::CreateCompatibleDC(screen);
    gdi::DeleteDC(screen);
}

void cMemDC::Dispose() {
    // The bitmap is taken out before its context is deleted. With both handles null afterwards, a
    // second Dispose, such as the destructor's, does nothing.
    UnselectObject();
    if (hdc_ != nullptr) {
        gdi::DeleteDC(hdc_);
        hdc_ = nullptr;
    }
}

void cMemDC::SelectObject(std::shared_ptr<cBmp> cb) {
    UnselectObject();
    previous_ = gdi::SelectObject(hdc_, cb ? cb->hBmp() : nullptr);
    selected_ = std::move(cb);
}

void cMemDC::UnselectObject() {
    if (previous_ == nullptr) return;
    // The earlier bitmap goes back first, because dropping selected_ may destroy the cBmp, and GDI
    // does not delete a bitmap still selected into a context.
    gdi::SelectObject(hdc_, previous_);
    previous_ = nullptr;
    selected_.reset();
}

void cMemDC::Fill(int32_t oColor) {
    if (!selected_) RaiseNothingSelected();
    const gdi::RECT rect{0, 0, selected_->Width(), selected_->Height()};
    gdi::COLORREF colour = 0xFFFFFFFF;
    if (!gdi::OleTranslateColor(oColor, nullptr, &colour)) colour = 0xFFFFFFFF;
    gdi::HBRUSH brush = gdi::CreateSolidBrush(colour);
    gdi::FillRect(hdc_, &rect, brush);
    // The brush belongs to this call and would leak on every fill if it were not deleted.
    gdi::DeleteObject(brush);
}

void cMemDC::PaintPicture(gdi::HDC lHDCTo, int32_t x, int32_t y, int32_t lWidth, int32_t lHeight,
                          int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight) {
    if (!selected_) RaiseNothingSelected();
    // Each size is defaulted on its own: for a 100 x 80 bitmap, lWidth 200 with the rest left out
    // stretches 100 x 80 to 200 x 80.
    if (lWidth < 0) lWidth = selected_->Width();
    if (srcWidth < 0) srcWidth = selected_->Width();
    if (lHeight < 0) lHeight = selected_->Height();
    if (srcHeight < 0) srcHeight = selected_->Height();
    if (lWidth == srcWidth && lHeight == srcHeight)
        gdi::BitBlt(lHDCTo, x, y, lWidth, lHeight, hdc_, srcX, srcY, gdi::SRCCOPY);
    else
        gdi::StretchBlt(lHDCTo, x, y, lWidth, lHeight, hdc_, srcX, srcY, srcWidth, srcHeight,
                        gdi::SRCCOPY);
}
