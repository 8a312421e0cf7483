// SPDX-License-Identifier: GPL-3.0-or-later
// The common dialogs' flag words and records, the filter conversion, the font arithmetic,
// custom colours and colour translation: what cCommonDialog hands to the dialogs.
#include "dialogs/CommonDialogRecords.h"
#include "dialogs/cCommonDialog.h"

#include "platform/core/ProgramInfo.h"
#include "platform/core/ReelkinError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace commondialog;

namespace {

// Texts with zero characters written as "\0" are hard to read; "|" stands for a zero here.
QString Zeros(QString text) { return text.replace(QLatin1Char('|'), QChar(0)); }

// Passes only when the action throws a ReelkinError with this number whose source is the
// executable's base name plus ".cCommonDialog". An exception of another type is not caught here
// and fails the whole test.
void ExpectRuntimeError(const std::function<void()>& action, int32_t number) {
    try {
        action();
        // Reached only when the action returned normally. The failure is not fatal, so the calling
        // test goes on with its next check.
        ADD_FAILURE() << "no error raised";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), number);
        EXPECT_EQ(error.Source(), platform::ExecutableBaseName() + ".cCommonDialog");
    }
}

// Each colon or bar becomes one zero, nothing is trimmed, and two zeros are added at the end.
// "Times: 12h|*.t" therefore falls into the three pieces "Times", " 12h" and "*.t", the blank
// still in front of "12h".
TEST(FileDialogRecords, FilterBecomesZeroSeparatedPairsEndedByTwoZeros) {
    struct Case {
        QString filter, converted;
    };
    const Case cases[] = {
        {"All (*.*)| *.*", "All (*.*)| *.*||"},  // the default, blank kept
        {"Bitmap Files (*.BMP)|*.BMP|All Files (*.*)|*.*",
         "Bitmap Files (*.BMP)|*.BMP|All Files (*.*)|*.*||"},
        {"Times: 12h|*.t", "Times| 12h|*.t||"},  // a colon splits like "|"
        {"", "||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        // Only the expected text goes through Zeros. The filter goes in with its real bars, since
        // turning them into zeros is the conversion's own work.
        EXPECT_EQ(ConvertFilter(c.filter), Zeros(c.converted));
    }
}

// Pairs are counted from 1, and each takes two zero-separated pieces, so pair 2 begins after the
// second zero. An index below 1 or past the last pair gives an empty text, not an error.
TEST(FileDialogRecords, ChosenPairIsDescriptionZeroPattern) {
    // Two pairs, so index 3 lands on the closing zeros and must come back empty.
    const QString palettes = ConvertFilter("Palette Files (*.PAL)|*.PAL|All Files (*.*)|*.*");
    struct Case {
        QString converted;
        int32_t index;
        QString pair;
    };
    const Case cases[] = {
        {palettes, 1, "Palette Files (*.PAL)|*.PAL"},
        {palettes, 2, "All Files (*.*)|*.*"},
        {palettes, 3, ""},
        {palettes, 0, ""},
        {palettes, -1, ""},
        {Zeros("Odd|*.o|Last|x"), 2, "Last|x"},  // no zero after the pattern: to the end
        {Zeros("Odd|*.o|Last"), 2, ""},          // a description without a pattern
        {"No zero at all", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(FilterPair(c.converted, c.index), Zeros(c.pair));
    }
}

TEST(FileDialogRecords, FlagWords) {
    struct Case {
        const char* name;
        // A function and not a ready value, so that a row can change a few arguments before the
        // flag word is worked out.
        std::function<uint32_t()> flags;
        uint32_t expected;
    };
    const Case cases[] = {
        {"open defaults", [] { return FileFlags(OpenFileArguments{}); }, 0x1000},
        {"open, all Booleans",
         [] {
             OpenFileArguments a;
             // Together the three Booleans add 0x205 to the default 0x1000, which makes 0x1205.
             a.MultiSelect = a.ReadOnly = a.HideReadOnly = true;
             return FileFlags(a);
         },
         0x1000 | 0x200 | 0x1 | 0x4},
        {"open, hook and template bits cleared, others kept",
         [] {
             OpenFileArguments a;
             // Takes away the default 0x1000, so the result holds only what is left of the
             // caller's own flags.
             a.FileMustExist = false;
             // 0x68 goes in and 0x8 comes out: the bits 0x20 and 0x40 are masked off whatever the
             // caller asks for.
             a.flags = 0x20 | 0x40 | 0x8;
             return FileFlags(a);
         },
         0x8},
        {"save defaults", [] { return FileFlags(SaveFileArguments{}); }, 0x2 | 0x4},
        {"save without overwrite prompt",
         [] {
             SaveFileArguments a;
             // Drops 0x2 from the save defaults and leaves 0x4, which no argument set here
             // removes.
             a.OverWritePrompt = false;
             // Of 0x61 only 0x1 survives the mask. With the remaining default 0x4 the word is 0x5.
             a.flags = 0x60 | 0x1;
             return FileFlags(a);
         },
         0x4 | 0x1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.flags(), c.expected) << c.name;
}

TEST(FileDialogRecords, RecordHoldsBuffersOf260AndRefusesLongerNames) {
    SaveFileArguments a;
    a.Filename = "clip";
    a.InitDir = "/films";
    a.DefaultExt = "avi";
    a.FilterIndex = 2;
    // The flag word is passed in ready made and the record only carries it. 0x6 comes back
    // unchanged below.
    const auto record = FileNameRecord(a, 0x6);
    EXPECT_EQ(record.lStructSize, 76u);
    EXPECT_EQ(record.nMaxFile, 260u);
    EXPECT_EQ(record.nMaxFileTitle, 260u);
    // The name is padded with zeros to the full buffer: 4 characters and 256 zeros make 260.
    EXPECT_EQ(record.lpstrFile, "clip" + QString(256, QChar(0)));
    EXPECT_EQ(record.lpstrFileTitle, QString(260, QChar(0)));
    EXPECT_EQ(record.nFilterIndex, 2u);
    EXPECT_EQ(record.Flags, 0x6u);
    EXPECT_EQ(record.lpstrInitialDir, "/films");
    EXPECT_EQ(record.lpstrDefExt, "avi");
    EXPECT_EQ(record.hwndOwner, nullptr);

    a.Filename = QString(260, 'a');
    EXPECT_EQ(FileNameRecord(a, 0).lpstrFile, a.Filename);  // exactly full
    // One character more than the buffer holds raises an error; the name is not cut short. The
    // full 260 above pass even though no closing zero fits behind them.
    a.Filename = QString(261, 'a');
    ExpectRuntimeError([&] { FileNameRecord(a, 0); }, RuntimeError::InvalidArgument);
    // The name must be short again before the title is tried, or its own length would raise the
    // same error and the title's check would go untested.
    a.Filename.clear();
    a.FileTitle = QString(261, 't');
    ExpectRuntimeError([&] { FileNameRecord(a, 0); }, RuntimeError::InvalidArgument);
}

TEST(ColourDialogRecords, FlagWords) {
    struct Case {
        bool anyColor, fullOpen, disableFullOpen;
        uint32_t expected;
    };
    // 0x1 is in each word. AnyColor chooses between 0x100 and 0x80, FullOpen adds 0x2 and
    // DisableFullOpen adds 0x4, so the last row is 0x1 + 0x80 + 0x4 = 0x85.
    const Case cases[] = {
        {true, false, false, 0x101},
        {false, false, false, 0x81},
        {true, true, false, 0x103},
        {false, false, true, 0x85},
    };
    for (const Case& c : cases) {
        ColorArguments a;
        a.AnyColor = c.anyColor;
        a.FullOpen = c.fullOpen;
        a.DisableFullOpen = c.disableFullOpen;
        a.flags = 0x30;  // accepted and not used
        EXPECT_EQ(ColorFlags(a), c.expected);
        platform::gdi::COLORREF custom[16] = {};
        a.Color = 0x123456;
        const auto record = ColorRecord(a, custom);
        EXPECT_EQ(record.lStructSize, 36u);
        EXPECT_EQ(record.Flags, c.expected);
        EXPECT_EQ(record.rgbResult, 0x123456u);
        // The record points at the caller's own array and holds no copy, so the array has to live
        // as long as the record is in use.
        EXPECT_EQ(record.lpCustColors, custom);
    }
}

TEST(ColourDialogRecords, CustomColoursStartAsTheSystemColoursAndIgnoreOutsideIndexes) {
    cCommonDialog dialog;
    // The first access to this object, and not at index 0: reading one slot must find the table
    // already filled.
    EXPECT_EQ(dialog.CustomColor(5), int32_t(platform::gdi::GetSysColor(5)));
    for (int16_t i = 0; i < 16; ++i)
        EXPECT_EQ(dialog.CustomColor(i), int32_t(platform::gdi::GetSysColor(i))) << i;
    // -1 marks an index outside 0 to 15. Reading there raises no error.
    EXPECT_EQ(dialog.CustomColor(16), -1);
    EXPECT_EQ(dialog.CustomColor(-1), -1);

    dialog.SetCustomColor(-1, 0x123456);
    dialog.SetCustomColor(16, 0x123456);
    // A write outside the table must not land in a slot, for instance 16 wrapping round to 0. The
    // check holds as long as no system colour is itself 0x123456.
    for (int16_t i = 0; i < 16; ++i) EXPECT_NE(dialog.CustomColor(i), 0x123456) << i;
    dialog.SetCustomColor(15, 0x123456);
    EXPECT_EQ(dialog.CustomColor(15), 0x123456);

    // A write before any read still starts from the system colours.
    cCommonDialog other;
    other.SetCustomColor(0, 0xABCDEF);
    // Slot 1 was not written, so it shows whether the write to slot 0 filled the other slots
    // first.
    EXPECT_EQ(other.CustomColor(1), int32_t(platform::gdi::GetSysColor(1)));
}

TEST(FontDialogRecords, FlagWordAndPrinterContext) {
    platform::StdFont font;
    // A made-up handle. This test only compares it with what comes back.
    const auto someDC = reinterpret_cast<platform::gdi::HDC>(uintptr_t(0x40));
    struct Case {
        const char* name;
        // Empty means that the caller gave no context at all, which is different from giving a
        // null one.
        std::optional<platform::gdi::HDC> printerDC;
        int32_t color, minSize, maxSize, flags;
        uint32_t expected;
        platform::gdi::HDC expectedDC;
    };
    // 0x40 is in each word, with 0x1 for screen fonts or 0x2 for printer fonts. A colour other
    // than 0 adds 0x100 and a size limit adds 0x2000, so a smallest size of 8 gives 0x2041. A
    // printer context is enough to choose 0x42 without the caller's 0x02.
    const Case cases[] = {
        {"screen fonts", std::nullopt, 0, 0, 0, 0, 0x41, nullptr},
        {"with a colour", std::nullopt, 0xFF, 0, 0, 0, 0x141, nullptr},
        {"limited size", std::nullopt, 0, 8, 0, 0, 0x2041, nullptr},
        {"apply, template and hook cleared", std::nullopt, 0, 0, 0, 0x200 | 0x10 | 0x08, 0x41,
         nullptr},
        {"a printer's context given", someDC, 0, 0, 0, 0, 0x42, someDC},
        {"printer fonts asked for", std::nullopt, 0, 0, 0, 0x02, 0x42, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontArguments a;
        a.CurFont = &font;
        a.PrinterDC = c.printerDC;
        a.Color = c.color;
        a.MinSize = c.minSize;
        a.MaxSize = c.maxSize;
        a.flags = c.flags;
        // Changes the arguments in place: the final word replaces a.flags, and PrinterDC gets a
        // value, null if none applies. It has to run before FontRecord, which takes both from the
        // arguments.
        SettleFontFlags(a);
        EXPECT_EQ(uint32_t(a.flags), c.expected);
        // Fatal on purpose, because the next line reads the optional and must not do so when it is
        // empty.
        ASSERT_TRUE(a.PrinterDC.has_value());
        EXPECT_EQ(*a.PrinterDC, c.expectedDC);
        dlg::LOGFONTA log = LogFontOf(font);
        const auto record = FontRecord(a, &log);
        EXPECT_EQ(record.lStructSize, 60u);
        EXPECT_EQ(record.Flags, c.expected);
        EXPECT_EQ(record.hDC, c.expectedDC);
        EXPECT_EQ(record.rgbColors, uint32_t(c.color));
        EXPECT_EQ(record.nSizeMin, c.minSize);
        EXPECT_EQ(record.nSizeMax, c.maxSize);
    }
}

TEST(FontDialogRecords, HeightInPixelsAndTenthsOfAPoint) {
    struct Case {
        double points;
        int32_t lfHeight, iPointSize;
    };
    // The height is the point size times 96/72, rounded and made negative: 8.75 points are 11.67
    // pixels and give -12. The point size is kept in whole tenths, with halves going to the even
    // number.
    const Case cases[] = {
        {12, -16, 120},
        {8.25, -11, 82},  // 82.5 tenths: the half goes to the even neighbour
        {8.75, -12, 88},  // 87.5 tenths
        {10, -13, 100},   // 13.33 pixels
        {9, -12, 90},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        platform::StdFont font;
        font.Size = c.points;
        EXPECT_EQ(LogFontOf(font).lfHeight, c.lfHeight);
        FontArguments a;
        a.CurFont = &font;
        // The record can be built without a LOGFONTA, as the point size comes from CurFont.
        EXPECT_EQ(FontRecord(a, nullptr).iPointSize, c.iPointSize);
    }
}

TEST(FontDialogRecords, LogFontCarriesWeightEffectsAndABoundedName) {
    platform::StdFont font;
    font.Name = "DejaVu Sans";
    font.Weight = 700;
    font.Italic = font.Strikethrough = true;
    dlg::LOGFONTA log = LogFontOf(font);
    EXPECT_EQ(log.lfWeight, 700);
    EXPECT_EQ(log.lfItalic, 1);
    EXPECT_EQ(log.lfUnderline, 0);
    EXPECT_EQ(log.lfStrikeOut, 1);
    EXPECT_EQ(log.lfCharSet, 0);
    EXPECT_EQ(dlg::FaceName(log), "DejaVu Sans");

    struct Case {
        QString name, kept;
    };
    // The name field keeps at most 31 bytes of UTF-8, and "é" takes two. After 30 letters it would
    // need 32 and is dropped whole; after 29 it ends exactly at 31 and stays.
    const Case cases[] = {
        {QString(40, 'x'), QString(31, 'x')},  // a zero byte always ends the field
        {QString(30, 'x') + QString::fromUtf8("é"), QString(30, 'x')},  // no half character
        {QString(29, 'x') + QString::fromUtf8("é"), QString(29, 'x') + QString::fromUtf8("é")},
    };
    for (const Case& c : cases) {
        font.Name = c.name;
        log = LogFontOf(font);
        EXPECT_EQ(log.lfFaceName[31], 0);
        EXPECT_EQ(dlg::FaceName(log), c.kept);
    }
}

TEST(PrintDialogRecords, FlagWordAndPageRange) {
    struct Case {
        const char* name;
        std::function<void(PrintArguments&)> set;
        uint32_t expected;
    };
    // These two bits stay in the word in each row, whatever the Booleans say.
    constexpr uint32_t kAlways = 0x40000 | 0x100;
    // The two further bits belong to the default print-to-file settings and go away once that box
    // is both shown and enabled.
    constexpr uint32_t kDefaults = kAlways | 0x80000 | 0x100000;
    const Case cases[] = {
        {"defaults", [](PrintArguments&) {}, kDefaults},
        {"pages", [](PrintArguments& a) { a.PrintRange = 1; }, kDefaults | 0x02},
        {"selection", [](PrintArguments& a) { a.PrintRange = 2; }, kDefaults | 0x01},
        {"unknown range", [](PrintArguments& a) { a.PrintRange = 3; }, kDefaults},
        {"print to file shown and enabled, checked",
         [](PrintArguments& a) {
             // Showing and enabling the box removes 0x80000 and 0x100000, and ticking it adds
             // 0x20, so 0x40120 is left.
             a.ShowPrintToFile = true;
             a.DisablePrintToFile = false;
             a.PrintToFile = true;
         },
         kAlways | 0x20},
        {"every Boolean",
         [](PrintArguments& a) {
             // Adds 0x08, 0x04, 0x80 and 0x10, together 0x9C, to the defaults.
             a.DisablePageNumbers = a.DisableSelection = a.PreventWarning = a.Collate = true;
         },
         kDefaults | 0x08 | 0x04 | 0x80 | 0x10},
        {"flags argument not used", [](PrintArguments& a) { a.flags = 0xF000 | 0x40; }, kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintArguments a;
        c.set(a);
        EXPECT_EQ(PrintFlags(a), c.expected);
        const auto record = PrintRecord(a);
        EXPECT_EQ(record.lStructSize, 66u);
        EXPECT_EQ(record.Flags, c.expected);
        EXPECT_EQ(record.nFromPage, 1);
        EXPECT_EQ(record.nToPage, 0xFFFF);  // ToPage -1
        EXPECT_EQ(record.nMinPage, 1);
        EXPECT_EQ(record.nMaxPage, 0xFFFF);
        EXPECT_EQ(record.nCopies, 0);
    }

    // The first two lie just outside the signed 16-bit range. 40000 would fit an unsigned field
    // but is refused as well.
    for (const int32_t page : {32768, -32769, 40000}) {
        PrintArguments a;
        a.FromPage = page;
        ExpectRuntimeError([&] { PrintRecord(a); }, RuntimeError::Overflow);
        // Back to a valid page, so that only ToPage can raise the second error.
        a.FromPage = 1;
        a.ToPage = page;
        ExpectRuntimeError([&] { PrintRecord(a); }, RuntimeError::Overflow);
    }
    PrintArguments edges;
    edges.FromPage = 32767;
    // The lowest page number accepted. Its 16 bits are stored as they are and read back as 0x8000.
    edges.ToPage = -32768;
    EXPECT_EQ(PrintRecord(edges).nFromPage, 0x7FFF);
    EXPECT_EQ(PrintRecord(edges).nToPage, 0x8000);
}

TEST(PageSetupRecords, MarginsInThousandthsOfAnInchOrHundredthsOfAMillimetre) {
    struct Case {
        int32_t units, left, minTop;
        int32_t recordLeft, recordMinTop;
        uint32_t flags;
    };
    // Units 0 multiplies by 1000 and sets 0x04; other values multiply by 100 and set 0x08. So 25
    // millimetres become 2500 and 2 inches become 2000.
    const Case cases[] = {
        {0, 1, 2, 1000, 2000, 0x01 | 0x02 | 0x04},
        {1, 25, 5, 2500, 500, 0x01 | 0x02 | 0x08},
        {7, 25, 0, 2500, 0, 0x01 | 0x02 | 0x08},  // any other value: millimetres
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        PageSetupArguments a;
        a.Units = c.units;
        a.LeftMargin = c.left;
        a.MinTopMargin = c.minTop;
        const auto record = PageSetupRecord(a);
        EXPECT_EQ(record.lStructSize, 84u);
        EXPECT_EQ(record.Flags, c.flags);
        EXPECT_EQ(record.rtMargin.left, c.recordLeft);
        EXPECT_EQ(record.rtMargin.top, 0);
        EXPECT_EQ(record.rtMinMargin.top, c.recordMinTop);
        EXPECT_EQ(record.ptPaperSize.x, 0);
    }
    PageSetupArguments all;
    all.DisableMargins = all.DisableOrientation = all.DisablePaper = all.DisablePrinter = true;
    // Units keeps its default here, which brings in 0x04 for inches. The whole word is 0x337.
    EXPECT_EQ(PageSetupFlags(all), 0x01u | 0x02 | 0x04 | 0x10 | 0x100 | 0x200 | 0x20);

    PageSetupArguments huge;
    // Times 1000 this is 3,000,000,000, above the 32-bit limit of 2,147,483,647. In millimetres,
    // times 100, it would still fit, so the test rests on inches being the default.
    huge.RightMargin = 3000000;  // past 32 bits in thousandths of an inch
    ExpectRuntimeError([&] { PageSetupRecord(huge); }, RuntimeError::Overflow);
}

TEST(TranslateColor, RgbSystemColoursAndPaletteEntries) {
    using platform::gdi::PALETTEENTRY;
    const PALETTEENTRY entries[] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {255, 0, 128, 0}};
    const platform::gdi::HPALETTE palette = platform::gdi::CreatePalette(entries, 3);
    struct Case {
        int32_t colour;
        platform::gdi::HPALETTE palette;
        int32_t expected;
    };
    // The top byte chooses the kind: 0x00 is a plain colour, 0x80 a system colour index, and 0x01
    // a palette index, for which the byte below must be zero. What cannot be resolved gives -1. In
    // results red is the lowest byte, so entry 2 (255, 0, 128) reads 0x8000FF.
    const Case cases[] = {
        {0x00123456, nullptr, 0x123456},
        {int32_t(0x80000005), nullptr, int32_t(platform::gdi::GetSysColor(5))},
        {int32_t(0x80000040), nullptr, -1},           // no such system colour
        {0x01000002, palette, 0x8000FF},              // entry 2: red 255, blue 128
        {0x01000003, palette, -1},                    // past the palette's entries
        {0x01000000, nullptr, -1},                    // a palette entry without a palette
        {0x01010000, palette, -1},                    // not a palette index
        {0x03000000, nullptr, -1},
        {-1, nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cCommonDialog::TranslateColor(c.colour, c.palette), c.expected)
            << std::hex << c.colour;
    // The variable keeps the old handle value, which the next line passes in again to see that it
    // is no longer accepted.
    platform::gdi::DeleteObject(palette);
    EXPECT_EQ(cCommonDialog::TranslateColor(0x01000000, palette), -1);  // a deleted palette
}

}  // namespace
