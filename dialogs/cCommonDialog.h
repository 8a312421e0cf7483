// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's common dialogs as plain calls: open and save a file, the display title of a
// path, choose a colour (with sixteen custom colours kept between calls on one object), a font,
// a printer and its page setup, and the translation of colour values. Each dialog takes its
// arguments by reference (CommonDialogArguments.h), rewrites the outputs, and returns true when
// the user confirmed; a cancel is no error. APIReturn and ExtendedError describe the last call.

#include "dialogs/CommonDialogArguments.h"
#include "platform/gdi/Gdi.h"

#include <array>
#include <cstdint>

class cCommonDialog {
public:
    using FileArguments = commondialog::FileArguments;
    using OpenFileArguments = commondialog::OpenFileArguments;
    using SaveFileArguments = commondialog::SaveFileArguments;
    using ColorArguments = commondialog::ColorArguments;
    using FontArguments = commondialog::FontArguments;
    using PrintArguments = commondialog::PrintArguments;
    using PageSetupArguments = commondialog::PageSetupArguments;

    // What the last dialog call returned (1 when the user confirmed, otherwise 0).
    int32_t APIReturn() const { return apiReturn_; }
    // The dialogs' extended error after the last call that returned 0; 0 for a plain cancel.
    int32_t ExtendedError() const { return extendedError_; }

    bool VBGetOpenFileName(OpenFileArguments& arguments);
    bool VBGetSaveFileName(SaveFileArguments& arguments);
    // The title the dialogs show for `sFile`; empty when it has none.
    QString VBGetFileTitle(const QString& sFile) const;

    bool VBChooseColor(ColorArguments& arguments);
    // Custom colour `i` (0 to 15); -1 outside that range.
    int32_t CustomColor(int16_t i);
    // Sets custom colour `i`; outside 0 to 15 nothing happens.
    void SetCustomColor(int16_t i, int32_t iValue);

    // Raises error 91 when arguments.CurFont is not set.
    bool VBChooseFont(FontArguments& arguments);
    bool VBPrintDlg(PrintArguments& arguments);
    bool VBPageSetupDlg(PageSetupArguments& arguments);

    // An OLE colour (RGB value, system colour 0x8000000n, or palette entry 0x0100iiii of hPal)
    // as a COLORREF; -1 when it cannot be translated.
    static int32_t TranslateColor(int32_t oClr, platform::gdi::HPALETTE hPal = nullptr);

private:
    void FillCustomColours();
    void ClearResult() { apiReturn_ = extendedError_ = 0; }
    // Keeps a dialog's result as APIReturn, and the extended error unless it confirmed.
    void Record(int32_t result);

    int32_t apiReturn_ = 0;
    int32_t extendedError_ = 0;
    std::array<platform::gdi::COLORREF, 16> customColours_{};
    bool customColoursReady_ = false;
};
