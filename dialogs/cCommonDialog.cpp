// SPDX-License-Identifier: GPL-3.0-or-later
// cCommonDialog: the results of the last call, custom colours and colour translation.

#include "dialogs/cCommonDialog.h"

#include "platform/ui/CommonDialogs.h"

namespace gdi = platform::gdi;

// Keeps what the dialog methods share: the result of the last recorded call and the custom
// colours. The colours start as system colours on first use, whether reading, setting or choosing
// comes first, and the flag then protects later changes from being overwritten.
void cCommonDialog::Record(int32_t result) {
    apiReturn_ = result;
    if (result != 1) extendedError_ = int32_t(platform::dialogs::CommDlgExtendedError());
}

void cCommonDialog::FillCustomColours() {
    if (customColoursReady_) return;
    for (size_t i = 0; i < customColours_.size(); ++i)
        customColours_[i] = gdi::GetSysColor(int32_t(i));
    customColoursReady_ = true;
}

int32_t cCommonDialog::CustomColor(int16_t i) {
    FillCustomColours();
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    if (i < 0 || size_t(i) >= customColours_.size()) return -1;
    return int32_t(customColours_[size_t(i)]);
}

void cCommonDialog::SetCustomColor(int16_t i, int32_t iValue) {
    FillCustomColours();
    if (i < 0 || size_t(i) >= customColours_.size()) return;
    customColours_[size_t(i)] = gdi::COLORREF(iValue);
}

int32_t cCommonDialog::TranslateColor(int32_t oClr, gdi::HPALETTE hPal) {
    gdi::COLORREF colour = 0;
    if (!gdi::OleTranslateColor(oClr, hPal, &colour)) return -1;
    return int32_t(colour);
}
