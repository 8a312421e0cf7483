// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One device bitmap (loaded from a .bmp file, created blank, or adopted from a handle) together
// with its size. The holder owns the bitmap unless it was handed out by ExtracthBmp.

#include "platform/gdi/Gdi.h"

#include <QString>

#include <cstdint>

class cBmp {
public:
    cBmp() = default;
    ~cBmp();
    cBmp(const cBmp&) = delete;
    cBmp& operator=(const cBmp&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The bitmap handle, null when the holder is empty.
    platform::gdi::HBITMAP hBmp() const { return hBmp_; }

    // The picture of a .bmp file at its own size; a file that does not load leaves the holder
    // empty with Width and Height 0, and LoadFailure says why. Never raises.
    void Load(const QString& sFile);
    // Why the last Load left the holder empty: a description that names the file ("The picture
    // ... cannot be loaded (it is cut short at byte 60 of the 118 its picture needs)."); empty
    // after a Load that succeeded.
    const QString& LoadFailure() const { return loadFailure_; }
    // A new bitmap of the display's format; its pixels are not set. Width and Height take the
    // given values even when the bitmap could not be made.
    void Create(int32_t lWidth, int32_t lHeight);
    // Adopts a bitmap handle; Width and Height become its size (0 for a null or dead handle).
    void Init(platform::gdi::HBITMAP hBmp);
    // Hands the bitmap to the caller, who then owns it; Width and Height keep their values.
    platform::gdi::HBITMAP ExtracthBmp();
    // Deletes the bitmap held, if any; Width and Height keep their values.
    void Dispose();

private:
    platform::gdi::HBITMAP hBmp_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    QString loadFailure_;
};
