// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cBmp.h"

#include "platform/picture/BmpDecoder.h"
#include "platform/picture/PictureFailures.h"

#include <new>

namespace gdi = platform::gdi;

// Keeps at most one bitmap handle, with its size recorded beside it. Load, Create and Init each
// release the handle held before storing another, and Load passes its result through Init even
// when it is null. After ExtracthBmp nothing is left for the destructor to delete.
cBmp::~cBmp() { Dispose(); }

void cBmp::Load(const QString& sFile) {
    gdi::HBITMAP loaded = nullptr;
    loadFailure_.clear();
    try {
        loaded = platform::picture::LoadBmpFile(sFile, &loadFailure_);
    } catch (const std::bad_alloc&) {
        try {
            loadFailure_ = platform::picture::CannotLoad(sFile, platform::picture::NoMemory());
        } catch (const std::bad_alloc&) {
            // Not even the message fits; the empty holder still tells the caller.
        }
    }
    // The old bitmap is released only now, so during a load both can be in memory at once.
    Init(loaded);
    if (loaded != nullptr) loadFailure_.clear();
}

void cBmp::Create(int32_t lWidth, int32_t lHeight) {
    Dispose();
    gdi::HDC screen = gdi::CreateDisplayDC();
    hBmp_ = gdi::CreateCompatibleBitmap(screen, lWidth, lHeight);
    width_ = lWidth;
    height_ = lHeight;
    gdi::DeleteDC(screen);
}

void cBmp::Init(gdi::HBITMAP hBmp) {
    Dispose();
    hBmp_ = hBmp;
    // Zeroed first, so that a handle GetObject cannot describe gives size 0.
    gdi::BITMAP record{};
    gdi::GetObject(hBmp, &record);
    width_ = record.bmWidth;
    height_ = record.bmHeight;
}

gdi::HBITMAP cBmp::ExtracthBmp() {
    gdi::HBITMAP handle = hBmp_;
    hBmp_ = nullptr;
    return handle;
}

void cBmp::Dispose() {
    if (hBmp_ != nullptr) {
        gdi::DeleteObject(hBmp_);
        hBmp_ = nullptr;
    }
}
