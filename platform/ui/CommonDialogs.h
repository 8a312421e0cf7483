// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The common dialogs: open and save, colour, font, print and page setup. Each call takes the
// classic record, shows the matching Qt dialog through the user interface in force (so tests
// script it), and writes the user's answer back into the record. A call returns 1 when the user
// confirmed, 0 otherwise; CommDlgExtendedError then tells a cancel (0) from a failure.
//
// The records keep the classic fields and sizes; where a field held an address, it holds the
// data itself (a text, a shared block) or a typed handle, and a window is a QWidget.

#include "platform/gdi/Gdi.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <memory>

class QPrinter;
class QWidget;

namespace platform::dialogs {

using gdi::COLORREF;

// --- Extended errors -----------------------------------------------------------------------
constexpr uint32_t CDERR_STRUCTSIZE = 0x0001;
constexpr uint32_t PDERR_CREATEICFAILURE = 0x100A;
constexpr uint32_t CFERR_MAXLESSTHANMIN = 0x2002;
constexpr uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

// The extended error of the last dialog call on this thread: 0 after a confirm or a cancel.
uint32_t CommDlgExtendedError();

// The text of a zero-ended buffer: everything before its first zero character.
inline QString TextBeforeZero(const QString& buffer) {
    const qsizetype zero = buffer.indexOf(QChar(0));
    return zero < 0 ? buffer : buffer.left(zero);
}

// --- Open and save -------------------------------------------------------------------------
constexpr uint32_t OFN_READONLY = 0x1;
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_HIDEREADONLY = 0x4;
constexpr uint32_t OFN_ENABLEHOOK = 0x20;
constexpr uint32_t OFN_ENABLETEMPLATE = 0x40;
constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;

constexpr uint32_t kOpenFileNameSize = 76;
constexpr int32_t kMaxPath = 260;

struct OPENFILENAMEA {
    uint32_t lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    uint32_t hInstance = 0;
    // Description and pattern pairs, each text ended by a zero character, the list by a second.
    QString lpstrFilter;
    uint32_t lpstrCustomFilter = 0;
    uint32_t nMaxCustFilter = 0;
    uint32_t nFilterIndex = 0;
    // The name shown first, and the chosen path: nMaxFile characters, the text ended by zeros.
    QString lpstrFile;
    uint32_t nMaxFile = 0;
    // The chosen file's name without its folder, likewise in nMaxFileTitle characters.
    QString lpstrFileTitle;
    uint32_t nMaxFileTitle = 0;
    QString lpstrInitialDir;  // empty: none
    QString lpstrTitle;       // empty: the dialog's own title
    uint32_t Flags = 0;
    uint16_t nFileOffset = 0;
    uint16_t nFileExtension = 0;
    QString lpstrDefExt;  // empty: none
    uint32_t lCustData = 0;
    uint32_t lpfnHook = 0;
    uint32_t lpTemplateName = 0;
};

int32_t GetOpenFileNameA(OPENFILENAMEA& record);
int32_t GetSaveFileNameA(OPENFILENAMEA& record);
// The title the dialogs show for `file` (its name without the folder) into a buffer of
// `bufferSize` characters. 0 on success; a negative value for a name that has no title (empty,
// a folder, wildcards); the size needed when the buffer is too small.
int32_t GetFileTitleA(const QString& file, QString& title, int32_t bufferSize);

// --- Colour ----------------------------------------------------------------------------------
constexpr uint32_t CC_RGBINIT = 0x01;
constexpr uint32_t CC_FULLOPEN = 0x02;
constexpr uint32_t CC_PREVENTFULLOPEN = 0x04;
constexpr uint32_t CC_ENABLEHOOK = 0x10;
constexpr uint32_t CC_ENABLETEMPLATE = 0x20;
constexpr uint32_t CC_SOLIDCOLOR = 0x80;
constexpr uint32_t CC_ANYCOLOR = 0x100;

constexpr uint32_t kChooseColorSize = 36;
constexpr int kCustomColourCount = 16;

struct CHOOSECOLORA {
    uint32_t lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    uint32_t hInstance = 0;
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr;  // kCustomColourCount colours, read and rewritten
    uint32_t Flags = 0;
    uint32_t lCustData = 0;
    uint32_t lpfnHook = 0;
    uint32_t lpTemplateName = 0;
};

int32_t ChooseColorA(CHOOSECOLORA& record);

// --- Font ------------------------------------------------------------------------------------
constexpr uint32_t CF_SCREENFONTS = 0x01;
constexpr uint32_t CF_PRINTERFONTS = 0x02;
constexpr uint32_t CF_ENABLEHOOK = 0x08;
constexpr uint32_t CF_ENABLETEMPLATE = 0x10;
constexpr uint32_t CF_INITTOLOGFONTSTRUCT = 0x40;
constexpr uint32_t CF_EFFECTS = 0x100;
constexpr uint32_t CF_APPLY = 0x200;
constexpr uint32_t CF_LIMITSIZE = 0x2000;
constexpr uint32_t CF_FIXEDPITCHONLY = 0x4000;
constexpr uint32_t CF_SCALABLEONLY = 0x20000;
constexpr uint16_t BOLD_FONTTYPE = 0x100;
constexpr uint16_t ITALIC_FONTTYPE = 0x200;
constexpr uint16_t REGULAR_FONTTYPE = 0x400;
constexpr uint16_t SCREEN_FONTTYPE = 0x2000;

constexpr uint32_t kChooseFontSize = 60;
constexpr int kFaceNameBytes = 32;

struct LOGFONTA {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[kFaceNameBytes] = {};  // UTF-8, zero-padded
};
static_assert(sizeof(LOGFONTA) == 60);

struct CHOOSEFONTA {
    uint32_t lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    gdi::HDC hDC = nullptr;
    LOGFONTA* lpLogFont = nullptr;
    int32_t iPointSize = 0;  // tenths of a point
    uint32_t Flags = 0;
    COLORREF rgbColors = 0;
    uint32_t lCustData = 0;
    uint32_t lpfnHook = 0;
    uint32_t lpTemplateName = 0;
    uint32_t hInstance = 0;
    uint32_t lpszStyle = 0;
    uint16_t nFontType = 0;
    int32_t nSizeMin = 0;
    int32_t nSizeMax = 0;
};

int32_t ChooseFontA(CHOOSEFONTA& record);

// Writes a face name into lfFaceName as UTF-8, cut at a character boundary so that a zero byte
// always ends it (a longer name loses its end).
void SetFaceName(LOGFONTA& font, const QString& name);
// The face name held in lfFaceName, up to its first zero byte.
QString FaceName(const LOGFONTA& font);

// A font's character height in screen pixels as LOGFONTA holds it (negative), for a size in
// points on a screen of `twipsPerPixel` twips per pixel; halves round to even.
inline int32_t LogFontHeight(double points, int twipsPerPixel) {
    return -int32_t(std::nearbyint(points * 20.0 / twipsPerPixel));
}
// A size in points as tenths of a point, rounded (halves to even).
inline int32_t PointSizeTenths(double points) { return int32_t(std::nearbyint(points * 10.0)); }

// --- Printers ----------------------------------------------------------------------------------
// The device-mode fields the dialogs report.
struct DEVMODEA {
    QString dmDeviceName;
    int16_t dmOrientation = 0;   // 1 portrait, 2 landscape
    int16_t dmPaperSize = 0;     // the classic paper numbers (9 is A4)
    int16_t dmCopies = 0;
    int16_t dmPrintQuality = 0;  // dots per inch
    int16_t dmCollate = 0;       // 1 collate
};
constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;

// --- Print -----------------------------------------------------------------------------------
constexpr uint32_t PD_SELECTION = 0x01;
constexpr uint32_t PD_PAGENUMS = 0x02;
constexpr uint32_t PD_NOSELECTION = 0x04;
constexpr uint32_t PD_NOPAGENUMS = 0x08;
constexpr uint32_t PD_COLLATE = 0x10;
constexpr uint32_t PD_PRINTTOFILE = 0x20;
constexpr uint32_t PD_NOWARNING = 0x80;
constexpr uint32_t PD_RETURNDC = 0x100;
constexpr uint32_t PD_HOOKS_AND_TEMPLATES = 0xF000;
constexpr uint32_t PD_USEDEVMODECOPIESANDCOLLATE = 0x40000;
constexpr uint32_t PD_DISABLEPRINTTOFILE = 0x80000;
constexpr uint32_t PD_HIDEPRINTTOFILE = 0x100000;

constexpr uint32_t kPrintDlgSize = 66;

struct PRINTDLGA {
    uint32_t lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    std::shared_ptr<DEVMODEA> hDevMode;
    uint32_t hDevNames = 0;
    // With PD_RETURNDC: the chosen printer's device context (PrinterDC.h); the caller deletes it.
    gdi::HDC hDC = nullptr;
    uint32_t Flags = 0;
    uint16_t nFromPage = 0;
    uint16_t nToPage = 0;
    uint16_t nMinPage = 0;
    uint16_t nMaxPage = 0;
    uint16_t nCopies = 0;
};

int32_t PrintDlgA(PRINTDLGA& record);

// --- Page setup ----------------------------------------------------------------------------------
constexpr uint32_t PSD_MINMARGINS = 0x01;
constexpr uint32_t PSD_MARGINS = 0x02;
constexpr uint32_t PSD_INTHOUSANDTHSOFINCHES = 0x04;
constexpr uint32_t PSD_INHUNDREDTHSOFMILLIMETERS = 0x08;
constexpr uint32_t PSD_DISABLEMARGINS = 0x10;
constexpr uint32_t PSD_DISABLEPRINTER = 0x20;
constexpr uint32_t PSD_DISABLEORIENTATION = 0x100;
constexpr uint32_t PSD_DISABLEPAPER = 0x200;

constexpr uint32_t kPageSetupDlgSize = 84;

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct PAGESETUPDLGA {
    uint32_t lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    std::shared_ptr<DEVMODEA> hDevMode;
    uint32_t hDevNames = 0;
    uint32_t Flags = 0;
    POINT ptPaperSize;
    gdi::RECT rtMinMargin{};
    gdi::RECT rtMargin{};
};

int32_t PageSetupDlgA(PAGESETUPDLGA& record);

// The device mode of a printer's present settings.
std::shared_ptr<DEVMODEA> DeviceModeOf(const QPrinter& printer);

// Sets a property of a printer object by name: "Copies", "Orientation" (DMORIENT_),
// "PaperSize" (the classic paper numbers), "PrintQuality" (dots per inch). False when the
// printer refuses the name or the value.
bool SetPrinterProperty(QPrinter& printer, const QString& name, int32_t value);

}  // namespace platform::dialogs
