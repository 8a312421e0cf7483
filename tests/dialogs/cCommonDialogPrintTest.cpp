// SPDX-License-Identifier: GPL-3.0-or-later
// cCommonDialog's print and page-setup dialogs, scripted on the real QPrintDialog and
// QPageSetupDialog, and the printer context they hand back: pictures drawn on it are printed to
// a PDF file, which poppler's pdftoppm renders for checking.
#include "dialogs/cCommonDialog.h"

#include "imaging/cBmp.h"
#include "imaging/cDIBSection256.h"
#include "imaging/cMemDC.h"
#include "platform/ui/CommonDialogs.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tests/support/TestEnvironment.h"
#include "tests/dialogs/ScriptedDialog.h"

#include <QDir>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace gdi = platform::gdi;

namespace {

// A page rendered by pdftoppm as a binary PPM, read here without Qt.
struct RenderedPage {
    // Both stay 0 when rendering fails, so a caller must check the size before it calls At.
    int width = 0, height = 0;
    // Three bytes for each pixel, red first, in rows from the top with no padding between them.
    QByteArray rgb;
    // The colour at (x, y) as 0xRRGGBB.
    uint32_t At(int x, int y) const {
        // The point must lie on the page. In a page 1240 wide, (187, 318) is pixel 318 * 1240 +
        // 187 = 394507, which starts at byte 1183521.
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.constData()) + (size_t(y) * width + x) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Runs pdftoppm on the PDF and reads the PPM it writes. A file that cannot be opened, has the
// wrong signature or is too short gives an empty page, which the callers' size checks then report.
// The option -singlefile keeps a page number out of the output name, so the name is known
// beforehand.
RenderedPage Render(const QString& pdf, int dotsPerInch) {
    const QString base = testenv::TempFolder() + "/page";
    QProcess::execute("pdftoppm", {"-r", QString::number(dotsPerInch), "-singlefile", pdf, base});
    QFile file(base + ".ppm");
    RenderedPage page;
    if (!file.open(QIODevice::ReadOnly)) return page;
    const QByteArray data = file.readAll();
    // "P6\n<width> <height>\n255\n" and the pixels.
    const QList<QByteArray> header = data.left(64).split('\n');
    if (header.size() < 3 || header[0] != "P6") return page;
    const QList<QByteArray> size = header[1].split(' ');
    page.width = size.value(0).toInt();
    page.height = size.value(1).toInt();
    // The 3 stands for the newlines removed by the split. For "P6", "1240 1754" and "255" the
    // pixels start at 2 + 9 + 3 + 3 = 17.
    const qsizetype start = header[0].size() + header[1].size() + header[2].size() + 3;
    page.rgb = data.mid(start);
    // Dropping a page with too few bytes keeps At from reading past the end of the data.
    if (page.rgb.size() < qsizetype(page.width) * page.height * 3) page = {};
    return page;
}

// Each channel within `tolerance` (the PDF may hold the page as a JPEG).
bool Near(uint32_t a, uint32_t b, int tolerance = 12) {
    // Channels are compared one by one, since a small change in red is a huge one in the whole
    // number. 0xFF8000 and 0xF88A05 differ by 7, 10 and 5, so they pass at 12.
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// A scripted user chooses a PDF printer, the test draws on the context that VBPrintDlg hands back,
// and gdi::DeleteDC ends the job. The caller owns that context, so a test looks at the PDF file
// after deleting it. With no script queued a dialog is cancelled.
class PrintTest : public ::testing::Test {
protected:
    platform::ScriptedUserInterface ui;
    cCommonDialog dialog;
    QString pdf = testenv::Sandbox() + "/printed.pdf";

    // The user picks the PDF printer, A4, and `more`.
    void QueuePdfPrinter(std::function<void(QPrintDialog&)> more = {}) {
        // `more` is captured by value because the script runs after this function has returned.
        // `pdf` is read through `this` when the dialog opens, so it must hold the wanted path by
        // then.
        ui.QueueDialog(On<QPrintDialog>([this, more](QPrintDialog& d) {
            d.printer()->setOutputFormat(QPrinter::PdfFormat);
            d.printer()->setOutputFileName(pdf);
            d.printer()->setPageSize(QPageSize(QPageSize::A4));
            // Runs last, so a test can override the choices above.
            if (more) more(d);
            return int(QDialog::Accepted);
        }));
    }
};

TEST_F(PrintTest, PicturesDrawnOnThePrinterContextArePrintedWhereTheyWereDrawn) {
    QueuePdfPrinter();
    cCommonDialog::PrintArguments a;
    ASSERT_TRUE(dialog.VBPrintDlg(a));
    ASSERT_NE(a.hdc, nullptr);
    // The context draws on a bitmap as large as the page: 210 mm / 25.4 * 300 is about 2480
    // pixels, and 297 mm gives about 3508.
    gdi::BITMAP page{};
    ASSERT_TRUE(gdi::GetObject(gdi::CurrentBitmap(a.hdc), &page));
    EXPECT_NEAR(page.bmWidth, 2480, 1);  // A4 at 300 dots per inch
    EXPECT_NEAR(page.bmHeight, 3508, 1);

    // A bitmap of four colours, 300 x 150: drawn at its size one inch in and two inches down,
    // and stretched to twice its size beside it.
    auto picture = std::make_shared<cBmp>();
    picture->Create(300, 150);
    int32_t stride = 0;
    // The stride is used as a count of 32-bit pixels, not bytes, and row 0 is the top of the
    // picture.
    uint32_t* pixels = gdi::BitmapPixels32(picture->hBmp(), &stride);
    ASSERT_NE(pixels, nullptr);
    // Four quadrants, red and green above blue and yellow, show a flipped or mirrored picture at
    // once. These pixels are 0xRRGGBB, unlike the colour passed to SetColor below, which has red
    // in the low byte.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            pixels[y * stride + x] = y < 75 ? (x < 150 ? 0xFF0000 : 0x00FF00)
                                            : (x < 150 ? 0x0000FF : 0xFFFF00);
    cMemDC memory;
    memory.Create();
    memory.SelectObject(picture);
    memory.PaintPicture(a.hdc, 300, 600);
    memory.PaintPicture(a.hdc, 900, 600, 600, 300);
    // An 8-bit section of one orange table entry, 200 x 100, three inches down.
    cDIBSection256 section;
    ASSERT_TRUE(section.Create(200, 100));
    section.SetColor(7, 0x0080FF);  // red 255, green 128
    // Every pixel byte becomes table index 7. The size is taken from the scan line length, so any
    // padding at the end of a row is filled too.
    std::memset(section.DIBSectionBitsPtr(), 7, size_t(section.BytesPerScanLine()) * 100);
    section.PaintPicture(a.hdc, 300, 900);
    memory.UnselectObject();

    EXPECT_FALSE(QFile::exists(pdf));  // the page goes out when the context is deleted
    ASSERT_TRUE(gdi::DeleteDC(a.hdc));
    ASSERT_TRUE(QFile::exists(pdf));

    const RenderedPage rendered = Render(pdf, 150);  // half the context's resolution
    // These must stop the test on failure, because the probes below would otherwise read outside
    // an empty page.
    ASSERT_NEAR(rendered.width, 1240, 1);
    ASSERT_NEAR(rendered.height, 1754, 1);
    struct Probe {
        int x, y;  // in the context's pixels
        uint32_t colour;
    };
    // Coloured probes sit well inside a painted area, away from blurred edges: (375, 637) is the
    // middle of the red quadrant, which spans 300 to 450 and 600 to 675. The white ones check that
    // nothing spills over: x = 280 and 620 lie on either side of the first picture, x = 1520 is
    // just right of the stretched one and y = 1020 just below the section.
    const Probe probes[] = {
        {375, 637, 0xFF0000}, {525, 637, 0x00FF00}, {375, 712, 0x0000FF}, {525, 712, 0xFFFF00},
        {1050, 675, 0xFF0000}, {1350, 675, 0x00FF00}, {1050, 825, 0x0000FF}, {1350, 825, 0xFFFF00},
        {400, 950, 0xFF8000},
        {100, 100, 0xFFFFFF}, {280, 620, 0xFFFFFF}, {620, 620, 0xFFFFFF}, {1520, 700, 0xFFFFFF},
        {400, 1020, 0xFFFFFF}, {1240, 3000, 0xFFFFFF},
    };
    for (const Probe& p : probes) {
        // The page is rendered at 150 dots per inch and drawn at 300, so (375, 637) is looked up
        // at (187, 318).
        const uint32_t seen = rendered.At(p.x / 2, p.y / 2);
        EXPECT_TRUE(Near(seen, p.colour))
            << p.x << "," << p.y << ": " << std::hex << seen << " for " << p.colour;
    }
}

TEST_F(PrintTest, AContextNothingWasDrawnOnPrintsNothing) {
    QueuePdfPrinter();
    cCommonDialog::PrintArguments a;
    ASSERT_TRUE(dialog.VBPrintDlg(a));
    // Deleting the context succeeds here as well; the missing file is the sign that no page went
    // out.
    ASSERT_TRUE(gdi::DeleteDC(a.hdc));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintTest, APdfFileGoesInPlaceWholeOrNotAtAll) {
    const QString folder = testenv::MakeFolder("out");
    struct Case {
        const char* name;
        QString target;
        bool written;
    };
    const Case cases[] = {
        {"replaces an older file", folder + "/printed.pdf", true},
        {"a folder that is not there", folder + "/missing/printed.pdf", false},
    };
    {
        // Seeds the file that the first row must replace. Its content lacks the PDF signature, so
        // an old file left in place would fail the check.
        QFile old(folder + "/printed.pdf");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdf = c.target;
        QueuePdfPrinter();
        cCommonDialog::PrintArguments a;
        ASSERT_TRUE(dialog.VBPrintDlg(a));
        // Something has to be drawn, since an untouched context prints nothing and the first row
        // would then fail.
        const gdi::RECT corner{0, 0, 10, 10};
        const gdi::HBRUSH black = gdi::CreateSolidBrush(0);
        gdi::FillRect(a.hdc, &corner, black);
        gdi::DeleteObject(black);
        // Deletion reports success even when the target folder is missing, so the result has to be
        // judged by the file itself.
        EXPECT_TRUE(gdi::DeleteDC(a.hdc));
        QFile file(c.target);
        EXPECT_EQ(file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-", c.written);
        // Hidden entries are listed too, so a temporary file left behind would be found. The
        // second row expects the same list because the first row's PDF is still there.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"printed.pdf"});
    }
}

TEST_F(PrintTest, RangeCopiesAndFileComeBackFromTheDialog) {
    struct Case {
        const char* name;
        // 0 is all pages and 1 a page range; 2 comes back for a selection.
        int32_t rangeIn;
        std::function<void(QPrintDialog&)> user;
        // Unless a page range is chosen, the pages come back as 1 and -1.
        int32_t rangeOut, from, to;
        int16_t copies;
        bool collate;
    };
    const Case cases[] = {
        {"all pages, unchanged", 0, {}, 0, 1, -1, 1, false},
        {"pages 2 to 5", 0,
         [](QPrintDialog& d) {
             d.setPrintRange(QAbstractPrintDialog::PageRange);
             d.setFromTo(2, 5);
         },
         1, 2, 5, 1, false},
        {"selection chosen", 1,
         [](QPrintDialog& d) { d.setPrintRange(QAbstractPrintDialog::Selection); }, 2, 1, -1, 1,
         false},
        {"three collated copies", 0,
         [](QPrintDialog& d) {
             d.printer()->setCopyCount(3);
             d.printer()->setCollateCopies(true);
         },
         0, 1, -1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter object;
        // The nine copies and the portrait page match no row's result, so they show whether the
        // dialog's settings reached the caller's printer.
        object.setCopyCount(9);
        object.setPageOrientation(QPageLayout::Portrait);
        QueuePdfPrinter([&](QPrintDialog& d) {
            EXPECT_EQ(d.printRange(), c.rangeIn == 1 ? QAbstractPrintDialog::PageRange
                                                     : QAbstractPrintDialog::AllPages);
            d.printer()->setPageOrientation(QPageLayout::Landscape);
            if (c.user) c.user(d);
        });
        cCommonDialog::PrintArguments a;
        a.PrintRange = c.rangeIn;
        a.Printer = &object;
        ASSERT_TRUE(dialog.VBPrintDlg(a));
        EXPECT_EQ(a.PrintRange, c.rangeOut);
        EXPECT_EQ(a.FromPage, c.from);
        EXPECT_EQ(a.ToPage, c.to);
        EXPECT_EQ(a.Copies, c.copies);
        EXPECT_EQ(a.Collate, c.collate);
        // True in every row because the script sends the output to a file.
        EXPECT_TRUE(a.PrintToFile);
        EXPECT_EQ(object.copyCount(), c.copies);
        EXPECT_EQ(object.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(object.pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(object.resolution(), 300);  // the printer context's
        // Each pass gets a context of its own and has to delete it. Nothing was drawn, so no PDF
        // is written.
        gdi::DeleteDC(a.hdc);
    }
}

TEST_F(PrintTest, OptionsFollowTheArguments) {
    ui.QueueDialog(On<QPrintDialog>([](QPrintDialog& d) {
        // The Disable arguments are the reverse of Qt's options: true there means that the option
        // is off here.
        EXPECT_FALSE(d.testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(d.testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_TRUE(d.testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_TRUE(d.printer()->collateCopies());
        return int(QDialog::Rejected);
    }));
    cCommonDialog::PrintArguments a;
    a.DisablePageNumbers = a.DisableSelection = true;
    a.ShowPrintToFile = true;
    a.DisablePrintToFile = false;
    a.Collate = true;
    EXPECT_FALSE(dialog.VBPrintDlg(a));
    // A cancel with no script would return false as well, so the count is needed to show that the
    // dialog really opened.
    EXPECT_EQ(ui.DialogCount(), 1);
}

TEST_F(PrintTest, CancelChangesNoOutput) {
    // The fields get values that a successful call with all pages would replace, so a write made
    // despite the cancel would show.
    cCommonDialog::PrintArguments a;
    a.PrintRange = 1;
    a.FromPage = 3;
    a.ToPage = 4;
    a.Collate = true;
    EXPECT_FALSE(dialog.VBPrintDlg(a));
    EXPECT_EQ(a.hdc, nullptr);
    EXPECT_EQ(a.PrintRange, 1);
    EXPECT_EQ(a.FromPage, 3);
    EXPECT_EQ(a.ToPage, 4);
    EXPECT_TRUE(a.Collate);
    EXPECT_EQ(a.Copies, 0);
    EXPECT_EQ(dialog.APIReturn(), 0);
    EXPECT_EQ(dialog.ExtendedError(), 0);
}

TEST_F(PrintTest, PageSetupMarginsInWholeUnitsPaperAndOrientation) {
    struct Case {
        const char* name;
        int32_t units;
        QMarginsF chosen;  // what the user sets, in the dialog's unit
        // Whole results of rounding and of the least margin. Halves go to the even number, so 1.5
        // and 2.5 inches both give 2, while 12.5 mm gives 12 and 13.5 mm gives 14. In the last row
        // the left margin of 5 is raised to its minimum of 10; the other sides have no minimum set
        // and stay at 5.
        int32_t left, top, right, bottom;
    };
    const Case cases[] = {
        {"inches", 0, {1, 2, 1.5, 2.5}, 1, 2, 2, 2},  // halves to the even neighbour
        {"millimetres", 1, {12.5, 13.5, 20, 30.4}, 12, 14, 20, 30},
        {"below the least margin", 1, {5, 5, 5, 5}, 10, 5, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPageLayout::Unit unit = c.units == 0 ? QPageLayout::Inch : QPageLayout::Millimeter;
        ui.QueueDialog(On<QPageSetupDialog>([&](QPageSetupDialog& d) {
            const QMarginsF given = d.printer()->pageLayout().margins(unit);
            EXPECT_NEAR(given.left(), c.units == 0 ? 1 : 25, 1e-6);  // LeftMargin passed in
            d.printer()->setPageSize(QPageSize(QPageSize::A5));
            d.printer()->setPageOrientation(QPageLayout::Landscape);
            // Set after the paper and orientation, so that the margins are applied to the final
            // page.
            d.printer()->setPageMargins(c.chosen, unit);
            return int(QDialog::Accepted);
        }));
        cCommonDialog::PageSetupArguments a;
        a.Units = c.units;
        a.LeftMargin = c.units == 0 ? 1 : 25;
        // A minimum is an input: it limits LeftMargin and comes back unchanged.
        a.MinLeftMargin = c.units == 0 ? 0 : 10;
        ASSERT_TRUE(dialog.VBPageSetupDlg(a));
        EXPECT_EQ(a.LeftMargin, c.left);
        EXPECT_EQ(a.TopMargin, c.top);
        EXPECT_EQ(a.RightMargin, c.right);
        EXPECT_EQ(a.BottomMargin, c.bottom);
        EXPECT_EQ(a.MinLeftMargin, c.units == 0 ? 0 : 10);
        EXPECT_EQ(a.PaperSize, 11);  // A5
        EXPECT_EQ(a.Orientation, 2);
        // Just the sign is checked, because the resolution depends on the printer in use.
        EXPECT_GT(a.PrintQuality, 0);
        EXPECT_EQ(dialog.APIReturn(), 0);  // this dialog leaves both at 0
    }

    // No script is queued, so the dialog is cancelled and the margin must come back as it was
    // passed.
    cCommonDialog::PageSetupArguments cancelled;
    cancelled.LeftMargin = 3;
    EXPECT_FALSE(dialog.VBPageSetupDlg(cancelled));
    EXPECT_EQ(cancelled.LeftMargin, 3);
    EXPECT_EQ(cancelled.PaperSize, 1);
    EXPECT_EQ(cancelled.PrintQuality, -1);
}

}  // namespace
