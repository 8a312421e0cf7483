// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A memory device context compatible with the screen. It selects one cBmp at a time (keeping
// it alive while selected), fills it with a colour and paints it onto another device context.

#include "imaging/cBmp.h"
#include "platform/core/ReelkinError.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>

class cMemDC {
public:
    static constexpr ErrorNumber ErrorNothingSelected{7,
                                                      "Cannot fill DC as no bitmap is selected."};

    cMemDC() = default;
    ~cMemDC();
    cMemDC(const cMemDC&) = delete;
    cMemDC& operator=(const cMemDC&) = delete;

    void Create();
    void Dispose();
    // Unselects the current cBmp, then selects `cb`'s bitmap into the DC.
    void SelectObject(std::shared_ptr<cBmp> cb);
    // Puts the DC's earlier bitmap back and drops the selected cBmp; nothing when none is.
    void UnselectObject();
    // Fills the whole selected bitmap with an OLE colour (a system colour 0x8000000n or an RGB
    // value). Raises ErrorNothingSelected when no cBmp is selected.
    void Fill(int32_t oColor);
    // Paints the selected bitmap onto `lHDCTo`; a negative width or height stands for the
    // bitmap's own. Equal sizes copy, others stretch. Raises ErrorNothingSelected when no cBmp
    // is selected.
    void PaintPicture(platform::gdi::HDC lHDCTo, int32_t x = 0, int32_t y = 0,
                      int32_t lWidth = -1, int32_t lHeight = -1, int32_t srcX = 0,
                      int32_t srcY = 0, int32_t srcWidth = -1, int32_t srcHeight = -1);
    platform::gdi::HDC hdc() const { return hdc_; }

private:
    platform::gdi::HDC hdc_ = nullptr;
    platform::gdi::HBITMAP previous_ = nullptr;
    std::shared_ptr<cBmp> selected_;
};
