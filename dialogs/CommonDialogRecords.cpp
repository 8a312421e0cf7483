// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/CommonDialogRecords.h"

#include "platform/core/ReelkinError.h"
#include "platform/ui/Twips.h"

#include <limits>

namespace commondialog {

namespace {

// Translates the dialogs' argument structs into the flag words and records of the Windows common
// dialog interface. For files, the caller computes FileFlags and hands the result to
// FileNameRecord; the colour, print and page setup records work out their own flags. Fonts need
// SettleFontFlags first, because FontRecord copies the flags as they stand. Values that do not fit
// a record's fields raise an error under kClassWord instead of being cut short.
const QString kClassWord = QStringLiteral(".cCommonDialog");

// `text` followed by zero characters to kMaxPath characters.
QString PathBuffer(const QString& text) {
    if (text.size() > dlg::kMaxPath)
        RaiseRuntimeError(RuntimeError::InvalidArgument, kClassWord);
    // Padding gives the text the length that nMaxFile and nMaxFileTitle announce.
    return text + QString(dlg::kMaxPath - text.size(), QChar(0));
}

// The range is that of a signed 16-bit number although the field is unsigned: 40000 raises
// Overflow, while -1 passes and becomes 65535.
uint16_t PageNumber(int32_t page) {
    if (page < std::numeric_limits<int16_t>::min() || page > std::numeric_limits<int16_t>::max())
        RaiseRuntimeError(RuntimeError::Overflow, kClassWord);
    return uint16_t(int16_t(page));
}

int32_t InRecordUnits(int32_t margin, int32_t factor) {
    // Multiplied in 64 bits so that the range check sees the true product: 3 inches give 3000, but
    // 3000000 inches give 3000000000 and raise Overflow.
    const int64_t value = int64_t(margin) * factor;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        RaiseRuntimeError(RuntimeError::Overflow, kClassWord);
    return int32_t(value);
}

}  // namespace

// A colon separates just as a bar does, so a description cannot contain one. Of the two zeros
// added, the first ends the last pattern and the second ends the list.
QString ConvertFilter(const QString& filter) {
    QString converted = filter;
    for (QChar& c : converted)
        if (c == QLatin1Char('|') || c == QLatin1Char(':')) c = QChar(0);
    return converted + QChar(0) + QChar(0);
}

// Returns description, zero and pattern, without the closing zero. In "A|a|B|b", converted to 9
// characters, pair 1 ends at position 3, so pair 2 starts at 4 and ends at 7. For pair 3 the start
// is 8, the list's final zero, and the result is empty, as it is for an index below 1.
QString FilterPair(const QString& converted, int32_t index) {
    qsizetype start = 0;
    for (int32_t pair = 1; pair <= index; ++pair) {
        // Past the last pair only the zero that ends the list is left.
        if (start >= converted.size() - 1) return {};
        const qsizetype first = converted.indexOf(QChar(0), start);
        if (first < 0) return {};
        const qsizetype second = converted.indexOf(QChar(0), first + 1);
        // Without a second zero the pattern runs to the end of the string.
        const qsizetype end = second < 0 ? converted.size() : second;
        if (pair == index) return converted.mid(start, end - start);
        start = end + 1;
    }
    return {};
}

uint32_t FileFlags(const OpenFileArguments& a) {
    // Hook and template bits are dropped because FileNameRecord fills in neither. The fields below
    // only add bits: a false FileMustExist does not clear OFN_FILEMUSTEXIST given in a.flags.
    uint32_t flags = uint32_t(a.flags) & ~(dlg::OFN_ENABLEHOOK | dlg::OFN_ENABLETEMPLATE);
    if (a.FileMustExist) flags |= dlg::OFN_FILEMUSTEXIST;
    if (a.MultiSelect) flags |= dlg::OFN_ALLOWMULTISELECT;
    if (a.ReadOnly) flags |= dlg::OFN_READONLY;
    if (a.HideReadOnly) flags |= dlg::OFN_HIDEREADONLY;
    return flags;
}

uint32_t FileFlags(const SaveFileArguments& a) {
    uint32_t flags = uint32_t(a.flags) & ~(dlg::OFN_ENABLEHOOK | dlg::OFN_ENABLETEMPLATE);
    if (a.OverWritePrompt) flags |= dlg::OFN_OVERWRITEPROMPT;
    // Saving has no field for the read-only box, so it is hidden every time.
    return flags | dlg::OFN_HIDEREADONLY;
}

// Takes the flags separately because they depend on the derived struct, which is no longer visible
// here; a.flags itself is not read.
dlg::OPENFILENAMEA FileNameRecord(const FileArguments& a, uint32_t flags) {
    dlg::OPENFILENAMEA record;
    record.lStructSize = dlg::kOpenFileNameSize;
    record.hwndOwner = a.Owner;
    record.lpstrFilter = ConvertFilter(a.Filter);
    record.nFilterIndex = uint32_t(a.FilterIndex);
    record.lpstrFile = PathBuffer(a.Filename);
    record.nMaxFile = dlg::kMaxPath;
    record.lpstrFileTitle = PathBuffer(a.FileTitle);
    record.nMaxFileTitle = dlg::kMaxPath;
    record.lpstrInitialDir = a.InitDir;
    record.lpstrTitle = a.DlgTitle;
    record.Flags = flags;
    record.lpstrDefExt = a.DefaultExt;
    return record;
}

uint32_t ColorFlags(const ColorArguments& a) {
    // CC_RGBINIT makes the dialog start from the colour that ColorRecord puts in rgbResult.
    uint32_t flags = dlg::CC_RGBINIT | (a.AnyColor ? dlg::CC_ANYCOLOR : dlg::CC_SOLIDCOLOR);
    if (a.FullOpen) flags |= dlg::CC_FULLOPEN;
    if (a.DisableFullOpen) flags |= dlg::CC_PREVENTFULLOPEN;
    return flags & ~(dlg::CC_ENABLEHOOK | dlg::CC_ENABLETEMPLATE);
}

dlg::CHOOSECOLORA ColorRecord(const ColorArguments& a, dlg::COLORREF* customColours) {
    dlg::CHOOSECOLORA record;
    record.lStructSize = dlg::kChooseColorSize;
    record.hwndOwner = a.Owner;
    record.rgbResult = dlg::COLORREF(a.Color);
    // The array stays the caller's and must outlive the record.
    record.lpCustColors = customColours;
    record.Flags = ColorFlags(a);
    return record;
}

// Rewrites a.flags and a.PrinterDC in place. Call it once per set of arguments: afterwards
// PrinterDC holds a value, which a second call would take for a given context.
void SettleFontFlags(FontArguments& a) {
    uint32_t flags = uint32_t(a.flags);
    // Qt's font dialog offers the screen's fonts only, so no printer context is made for
    // CF_PRINTERFONTS; a context the caller gives is kept and reported back.
    if (!a.PrinterDC.has_value())
        a.PrinterDC = nullptr;
    else
        flags |= dlg::CF_PRINTERFONTS;
    // Without a font source the dialog would have nothing to list, so the screen's fonts are the
    // fallback.
    if (!(flags & dlg::CF_PRINTERFONTS)) flags |= dlg::CF_SCREENFONTS;
    // Black is 0 and so does not switch the effects on by itself.
    if (a.Color != 0) flags |= dlg::CF_EFFECTS;
    if (a.MinSize != 0 || a.MaxSize != 0) flags |= dlg::CF_LIMITSIZE;
    // Makes the dialog start from the LOGFONT passed to FontRecord, which LogFontOf can fill from
    // the current font.
    flags |= dlg::CF_INITTOLOGFONTSTRUCT;
    flags &= ~(dlg::CF_APPLY | dlg::CF_ENABLETEMPLATE | dlg::CF_ENABLEHOOK);
    a.flags = int32_t(flags);
}

dlg::LOGFONTA LogFontOf(const platform::StdFont& font) {
    dlg::LOGFONTA log;
    log.lfHeight = dlg::LogFontHeight(font.Size, platform::kTwipsPerPixel);
    log.lfWeight = font.Weight;
    log.lfItalic = font.Italic ? 1 : 0;
    log.lfUnderline = font.Underline ? 1 : 0;
    log.lfStrikeOut = font.Strikethrough ? 1 : 0;
    dlg::SetFaceName(log, font.Name);
    return log;
}

dlg::CHOOSEFONTA FontRecord(const FontArguments& a, dlg::LOGFONTA* logFont) {
    dlg::CHOOSEFONTA record;
    record.lStructSize = dlg::kChooseFontSize;
    record.hwndOwner = a.Owner;
    record.hDC = a.PrinterDC.value_or(nullptr);
    record.lpLogFont = logFont;
    // CurFont may be null here; the size is then 0.
    record.iPointSize = a.CurFont != nullptr ? dlg::PointSizeTenths(a.CurFont->Size) : 0;
    record.Flags = uint32_t(a.flags);
    record.rgbColors = dlg::COLORREF(a.Color);
    record.nSizeMin = a.MinSize;
    record.nSizeMax = a.MaxSize;
    return record;
}

uint32_t PrintFlags(const PrintArguments& a) {
    // PD_RETURNDC asks for the printer context that the caller later receives in hdc and has to
    // delete.
    uint32_t flags = dlg::PD_USEDEVMODECOPIESANDCOLLATE | dlg::PD_RETURNDC;
    if (a.DisablePageNumbers) flags |= dlg::PD_NOPAGENUMS;
    if (a.DisablePrintToFile) flags |= dlg::PD_DISABLEPRINTTOFILE;
    if (a.DisableSelection) flags |= dlg::PD_NOSELECTION;
    if (a.PrintToFile) flags |= dlg::PD_PRINTTOFILE;
    if (!a.ShowPrintToFile) flags |= dlg::PD_HIDEPRINTTOFILE;
    if (a.PreventWarning) flags |= dlg::PD_NOWARNING;
    if (a.Collate) flags |= dlg::PD_COLLATE;
    // Any other value sets neither flag, which means all pages.
    if (a.PrintRange == 1)
        flags |= dlg::PD_PAGENUMS;
    else if (a.PrintRange == 2)
        flags |= dlg::PD_SELECTION;
    return flags & ~dlg::PD_HOOKS_AND_TEMPLATES;
}

dlg::PRINTDLGA PrintRecord(const PrintArguments& a) {
    dlg::PRINTDLGA record;
    record.lStructSize = dlg::kPrintDlgSize;
    record.hwndOwner = a.Owner;
    record.Flags = PrintFlags(a);
    record.nFromPage = PageNumber(a.FromPage);
    record.nToPage = PageNumber(a.ToPage);
    // The widest range a 16-bit page number allows. The default ToPage of -1 also becomes 0xFFFF,
    // so the defaults span 1 to 65535.
    record.nMinPage = 1;
    record.nMaxPage = 0xFFFF;
    return record;
}

// Records count thousandths of an inch or hundredths of a millimetre: 2 inches become 2000 and 25
// mm become 2500. PageSetupFlags must make the same test on Units, or the dialog would read the
// margins in the wrong unit.
int32_t MarginFactor(int32_t units) { return units == 0 ? 1000 : 100; }

uint32_t PageSetupFlags(const PageSetupArguments& a) {
    // Tells the dialog to use both rtMargin and rtMinMargin from the record.
    uint32_t flags = dlg::PSD_MINMARGINS | dlg::PSD_MARGINS;
    flags |= a.Units == 0 ? dlg::PSD_INTHOUSANDTHSOFINCHES : dlg::PSD_INHUNDREDTHSOFMILLIMETERS;
    if (a.DisableMargins) flags |= dlg::PSD_DISABLEMARGINS;
    if (a.DisableOrientation) flags |= dlg::PSD_DISABLEORIENTATION;
    if (a.DisablePaper) flags |= dlg::PSD_DISABLEPAPER;
    if (a.DisablePrinter) flags |= dlg::PSD_DISABLEPRINTER;
    return flags;
}

dlg::PAGESETUPDLGA PageSetupRecord(const PageSetupArguments& a) {
    const int32_t f = MarginFactor(a.Units);
    dlg::PAGESETUPDLGA record;
    record.lStructSize = dlg::kPageSetupDlgSize;
    record.hwndOwner = a.Owner;
    record.Flags = PageSetupFlags(a);
    // The rectangle's order is left, top, right, bottom, unlike the order in which the arguments
    // are declared.
    record.rtMargin = {InRecordUnits(a.LeftMargin, f), InRecordUnits(a.TopMargin, f),
                       InRecordUnits(a.RightMargin, f), InRecordUnits(a.BottomMargin, f)};
    record.rtMinMargin = {InRecordUnits(a.MinLeftMargin, f), InRecordUnits(a.MinTopMargin, f),
                          InRecordUnits(a.MinRightMargin, f), InRecordUnits(a.MinBottomMargin, f)};
    return record;
}

}  // namespace commondialog
