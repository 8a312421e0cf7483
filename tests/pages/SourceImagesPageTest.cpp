// SPDX-License-Identifier: GPL-3.0-or-later
// The source-images page on its own, in a plain window on the offscreen platform, with the
// preview bitmap and device context it is handed.
#include "pages/SourceImagesPage.h"

#include "imaging/cBmp.h"
#include "imaging/cMemDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/FolderChooserDialog.h"
#include "platform/ui/PictureBox.h"
#include "run/CreationRun.h"
#include "tests/pages/PageHost.h"
#include "tests/pages/PictureFiles.h"
#include "tests/support/LongPaths.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gdi = platform::gdi;
using picturefiles::WriteBlackPicture;
using picturefiles::WriteHeaderOnly;
using picturefiles::WritePicture;
using platform::MousePointer;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Reads one pixel as 0xRRGGBB. The stride counts pixels, not bytes, since it indexes 32-bit
// values. A bitmap without pixels gives 0xDEADBEEF, whose top byte is set, so it can't equal a
// masked colour. The caller must keep x and y inside the bitmap.
uint32_t PixelOf(gdi::HBITMAP bitmap, int x, int y) {
    int32_t stride = 0;
    const uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    return pixels ? pixels[qsizetype(y) * stride + x] & 0xFFFFFF : 0xDEADBEEF;
}

// The stack and the scripted interface are shared with the page, so a test acts on the controls
// and then reads the outcome from the stack, the preview's image and the interface's records.
class SourceImagesPageTest : public ::testing::Test {
protected:
    // The device context is created before the page receives it, and the page is made before the
    // window is shown. The records are cleared last, so the pointers and yields a test counts come
    // from its own actions alone.
    void SetUp() override {
        memDC.Create();
        page = std::make_unique<SourceImagesPage>(host.container(), stack, memDC, ui);
        // The count the status line shows, as the window hands it the run's.
        page->SetPictureCount(&CreationRun::PictureCount);
        QObject::connect(page.get(), &SourceImagesPage::ImagesChecked,
                         [this] { imagesChecked = true; });
        // The folder panel, as the window's start selects it in the source list.
        page->cboImageSource_Click();
        host.Show();
        ui.ClearRecords();
    }

    SourceImagesPage& Page() { return *page; }
    QLineEdit* Box() { return Page().txtDirectory(); }
    cBmp& Stack() { return *stack; }
    uint32_t PreviewPixel(int x, int y) {
        return PixelOf(Page().picDirectoryPreview()->Image(), x, y);
    }
    // Types `text` into the folder box and presses Enter in it.
    void Enter(const QString& text) {
        // Setting the text does not build the preview by itself; the Return key ends the edit.
        // keyClick sends the key to the box it is given, so the box needs no focus here.
        Box()->setText(text);
        QTest::keyClick(Box(), Qt::Key_Return);
    }

    // Members are destroyed in reverse order, so the page, declared last, goes while its
    // container, stack, device context and interface still exist. ui is a reference into host and
    // needs host built before it.
    PageHost host;
    platform::ScriptedUserInterface& ui = host.ui();
    std::shared_ptr<cBmp> stack = std::make_shared<cBmp>();
    cMemDC memDC;
    bool imagesChecked = false;  // the page reported ImagesChecked
    std::unique_ptr<SourceImagesPage> page;
};

}  // namespace

TEST_F(SourceImagesPageTest, ControlsSitWhereTheLayoutPutsThem) {
    // A null text means the control's text is not compared, while an empty string demands an empty
    // text. The rectangles are relative to each control's parent.
    struct Case {
        const char* name;
        QRect pixels;
        bool hidden;
        const char* text;
    };
    const Case cases[] = {
        {"Label1", {4, 8, 329, 17}, false, "Select the folder where the images are stored:"},
        {"cboImageSource", {68, -4, 293, 21}, true, nullptr},
        {"lblInfo(4)", {8, -8, 61, 17}, true, "Images:"},
        {"pnlImageSource(0)", {0, 32, 369, 241}, false, nullptr},
        {"pnlImageSource(1)", {0, 172, 365, 241}, true, nullptr},
        {"picStripPreview", {68, 52, 265, 177}, true, nullptr},
        {"lblDirectory", {4, 4, 61, 17}, false, "Directory:"},
        {"txtDirectory", {68, 0, 277, 21}, false, ""},
        {"cmdPickDirectory", {344, 0, 23, 21}, false, "..."},
        {"Label2", {68, 80, 261, 21}, false, ""},
        {"picDirectoryPreview", {56, 124, 293, 213}, true, nullptr},
        {"Image4", {308, 104, 54, 52}, false, nullptr},
        {"Image7", {280, 92, 48, 48}, false, nullptr},
    };
    QWidget* tab = host.container();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = tab->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.pixels);
        // isHidden() reports the control's own flag; isVisible() would also be false for a control
        // that merely sits in a hidden panel.
        EXPECT_EQ(control->isHidden(), c.hidden);
        if (!c.text) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
        if (auto* box = qobject_cast<QLineEdit*>(control)) text = box->text();
        if (auto* button = qobject_cast<QPushButton*>(control)) text = button->text();
        EXPECT_EQ(text, c.text);
    }
    EXPECT_TRUE(Page().txtDirectoryTag().isEmpty());
}

TEST_F(SourceImagesPageTest, TheCheckAsksForAnExistingFolder) {
    const QString empty = testenv::MakeFolder(QStringLiteral("empty"));
    const QString jpegs = testenv::MakeFolder(QStringLiteral("jpegs"));
    WritePicture(jpegs + "/a.jpg", 4, 4, kRed);
    struct Case {
        QString text;
        bool passes;
    };
    // The check looks at the folder, not its contents: an empty one and one without bitmaps both
    // pass, with or without a trailing slash. A path to a file fails just as a missing folder
    // does.
    const Case cases[] = {
        {empty, true},
        {empty + "/", true},
        {jpegs, true},
        {empty + "/missing", false},
        {jpegs + "/a.jpg", false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Box()->setText(c.text);
        // Both start empty on each pass, so a failing case proves that the check fills them. It
        // hands the message back instead of showing it, hence no message box at the end.
        QString message;
        QWidget* control = nullptr;
        EXPECT_EQ(Page().CheckSourcePage(message, control), c.passes);
        EXPECT_EQ(message, c.passes ? QString() : "Choose a valid directory containing images.");
        EXPECT_EQ(control, c.passes ? nullptr : Box());
    }
    EXPECT_TRUE(ui.Messages().empty());
}

// A folder whose path the system refuses as too long is named as such, not as missing.
TEST_F(SourceImagesPageTest, TheCheckSaysWhenAFolderNameIsTooLong) {
    const testenv::FolderBeyondPathMax deep(testenv::Sandbox());
    ASSERT_FALSE(deep.path().isEmpty());
    for (const QString& path : {deep.path(), testenv::NameBeyondNameMax(testenv::Sandbox())}) {
        Box()->setText(path);
        QString message;
        QWidget* control = nullptr;
        EXPECT_FALSE(Page().CheckSourcePage(message, control));
        EXPECT_EQ(message, "The folder's name is too long for the system. Choose a valid "
                           "directory containing images.");
        EXPECT_EQ(control, Box());
    }
}

TEST_F(SourceImagesPageTest, CheckItShowsTheBusyStateAndStacksTheBitmapsInNameOrder) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pics"));
    // Plain string order would put img10 before img2; natural order compares the numbers and gives
    // 2, 3, 10. Distinct colours make the bands recognisable: red in rows 0 to 3, green in 4 to 8,
    // blue in 9 to 11.
    WritePicture(folder + "/img10.bmp", 6, 3, kBlue);
    WritePicture(folder + "/img2.BMP", 10, 4, kRed);
    WritePicture(folder + "/img3.bmp", 8, 5, kGreen);
    // WritePicture writes BMP data whatever the name, so this file is left out for its suffix, not
    // its content. Its 50 pixels would widen the stack if it were taken in.
    WritePicture(folder + "/photo.jpg", 50, 50, kWhite);  // not a bitmap
    QDir(folder).mkdir(QStringLiteral("folder.bmp"));     // not a file
    QFile garbage(folder + "/broken.bmp");                // does not load: no room
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture at all");
    garbage.close();
    // Counted but not stacked: the status line's 5 pictures are the three good bitmaps, broken.bmp
    // and this one, while the stack's 12 rows come from the good ones alone.
    WriteHeaderOnly(folder + "/img4.bmp", 30, 30);  // cut short: no room either

    QString statusDuringScan;
    // The label is read at the first yield, while CheckIt is still running, because the count has
    // replaced the waiting text by the time it returns.
    ui.OnYield([&](int count) {
        if (count == 1) statusDuringScan = Page().Label2()->text();
    });
    Box()->setText(folder);
    Page().CheckIt();

    EXPECT_EQ(statusDuringScan, "Checking images...Please wait...");
    // Then the count of pictures a run takes (the one .jpg takes no part).
    EXPECT_EQ(Page().Label2()->text(), "5 pictures");
    EXPECT_EQ(ui.YieldCount(), 2);
    EXPECT_EQ(ui.Pointers(),
              (std::vector<MousePointer>{MousePointer::Hourglass, MousePointer::Default}));
    EXPECT_TRUE(imagesChecked);
    EXPECT_EQ(Page().txtDirectoryTag(), folder);
    EXPECT_TRUE(ui.Messages().empty());

    // 10 wide (the widest), 4 + 5 + 3 high, in natural name order.
    ASSERT_EQ(Stack().Width(), 10);
    ASSERT_EQ(Stack().Height(), 12);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 9, 0), kRed);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 7, 4), kGreen);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 0, 8), kGreen);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 5, 9), kBlue);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 0, 11), kBlue);

    // The small stack is painted at its own size into the hidden preview box.
    EXPECT_TRUE(Page().picDirectoryPreview()->isHidden());
    EXPECT_EQ(PreviewPixel(0, 0), kRed);
    EXPECT_EQ(PreviewPixel(9, 3), kRed);
    EXPECT_EQ(PreviewPixel(0, 11), kBlue);
    // The background has red in its low byte and the pixels have red in bits 16 to 23, so the
    // outer bytes change places: 0x112233 becomes 0x332211.
    const uint32_t background = Page().picDirectoryPreview()->BackColor();
    const uint32_t backgroundRgb =
        ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
    // Column 10 and row 12 are the first ones past the 10 x 12 stack, so this also shows that it
    // was not stretched to fill the box.
    EXPECT_EQ(PreviewPixel(10, 0), backgroundRgb);
    EXPECT_EQ(PreviewPixel(0, 12), backgroundRgb);
}

TEST_F(SourceImagesPageTest, FoldersWithoutBitmapsGiveABlankPreview) {
    const QString jpegs = testenv::MakeFolder(QStringLiteral("jpegs"));
    WritePicture(jpegs + "/a.jpg", 4, 4, kRed);
    const QString folder = testenv::MakeFolder(QStringLiteral("pics"));
    WritePicture(folder + "/a.bmp", 4, 4, kRed);
    const uint32_t blank = PixelOf(Page().picDirectoryPreview()->Image(), 0, 0);

    // Each pass first paints the red picture, so a blank pixel afterwards means the old preview
    // was erased. CheckIt clears the stack even for a missing folder, whereas pressing Enter on
    // such a text keeps the old one.
    for (const QString& text :
         {jpegs, testenv::MakeFolder(QStringLiteral("empty")), folder + "/no such folder"}) {
        SCOPED_TRACE(text.toStdString());
        Box()->setText(folder);
        Page().CheckIt();
        ASSERT_EQ(PreviewPixel(0, 0), kRed);

        Box()->setText(text);
        Page().CheckIt();
        EXPECT_EQ(Stack().Width(), 0);
        EXPECT_EQ(Stack().Height(), 0);
        EXPECT_EQ(PreviewPixel(0, 0), blank);
        EXPECT_TRUE(ui.Messages().empty());
    }
}

TEST_F(SourceImagesPageTest, EditingTheFolderRebuildsOnlyForAnotherExistingFolder) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral("Pics"));
    // The two folders differ only in letter case and so need a file system that tells them apart.
    QDir(base).mkpath(QStringLiteral("pics"));
    WritePicture(base + "/Pics/a.bmp", 5, 5, kRed);
    WritePicture(base + "/pics/a.bmp", 7, 7, kGreen);

    Enter(base + "/Pics");
    ASSERT_EQ(Stack().Height(), 5);
    EXPECT_EQ(Page().txtDirectoryTag(), base + "/Pics");

    // Another picture appears; Enter on the same text does not look again.
    WritePicture(base + "/Pics/b.bmp", 5, 2, kBlue);
    // Built afresh, the stack would be 5 + 2 = 7 rows high; 5 shows that the folder was not read
    // again.
    Enter(base + "/Pics");
    EXPECT_EQ(Stack().Height(), 5);

    // A text that names no folder changes nothing, not even the Tag.
    Enter(base + "/Pictures");
    EXPECT_EQ(Stack().Height(), 5);
    EXPECT_EQ(Page().txtDirectoryTag(), base + "/Pics");

    // Letter case counts: "pics" is another text than "Pics".
    Enter(base + "/pics");
    // A rebuilt Pics would now be 7 rows high as well (5 + 2), so the green pixel is what proves
    // that the other folder was read.
    EXPECT_EQ(Stack().Height(), 7);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 0, 0), kGreen);

    // A trailing separator is another text for the same folder, listed the same way.
    WritePicture(base + "/pics/b.bmp", 7, 1, kBlue);
    Enter(base + "/pics/");
    EXPECT_EQ(Page().txtDirectoryTag(), base + "/pics/");
    EXPECT_EQ(Stack().Height(), 8);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 0, 0), kGreen);
    EXPECT_EQ(PixelOf(Stack().hBmp(), 0, 7), kBlue);

    // Editing builds the preview without the busy state and without setting imagesChecked.
    EXPECT_TRUE(ui.Pointers().empty());
    EXPECT_EQ(ui.YieldCount(), 0);
    EXPECT_FALSE(imagesChecked);
}

TEST_F(SourceImagesPageTest, LeavingTheFolderBoxRebuildsTheChangedFolder) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pics"));
    WritePicture(folder + "/a.bmp", 3, 3, kRed);
    // Focus events reach a widget only in an active window, so without these calls the box would
    // not notice the focus leaving and the edit would not end.
    host.window().activateWindow();
    QApplication::setActiveWindow(&host.window());
    Box()->setFocus();
    Box()->setText(folder);
    host.elsewhere()->setFocus();
    EXPECT_EQ(Page().txtDirectoryTag(), folder);
    EXPECT_EQ(Stack().Height(), 3);
}

TEST_F(SourceImagesPageTest, BrowsingForTheFolder) {
    const QString base = testenv::MakeFolder(QStringLiteral("base"));
    QDir(base).mkpath(QStringLiteral("one"));
    QDir(base).mkpath(QStringLiteral("two"));
    WritePicture(base + "/one/a.bmp", 2, 2, kRed);
    WritePicture(base + "/two/a.bmp", 3, 3, kBlue);
    Box()->setText(base + "/one");

    // Cancelled: nothing changes.
    QString initialSelection;
    // The queued function plays the user when the page opens its dialog, so it has to be queued
    // before the click. The cast to a reference throws if some other dialog comes up.
    ui.QueueDialog([&](QDialog& d) {
        auto& chooser = dynamic_cast<platform::FolderChooserDialog&>(d);
        chooser.show();
        initialSelection = chooser.SelectedPath();
        chooser.reject();
        return chooser.result();
    });
    Page().cmdPickDirectory()->click();
    EXPECT_EQ(initialSelection, base + "/one");
    EXPECT_EQ(Box()->text(), base + "/one");
    EXPECT_TRUE(Page().txtDirectoryTag().isEmpty());
    EXPECT_TRUE(ui.Pointers().empty());
    EXPECT_FALSE(imagesChecked);

    // Another folder chosen: it goes into the box and is checked.
    auto choose = [&](const QString& path) {
        ui.QueueDialog([path](QDialog& d) {
            auto& chooser = dynamic_cast<platform::FolderChooserDialog&>(d);
            chooser.show();
            chooser.SetSelection(path);
            chooser.OkButton()->click();
            return chooser.result();
        });
        Page().cmdPickDirectory()->click();
    };
    choose(base + "/two");
    EXPECT_EQ(Box()->text(), base + "/two");
    EXPECT_EQ(Stack().Height(), 3);
    EXPECT_TRUE(imagesChecked);

    // The folder already shown, chosen again: checked again.
    WritePicture(base + "/two/b.bmp", 3, 1, kBlue);
    // imagesChecked stays true from the first choice, so the pointers recorded from here on and
    // the new height, 3 + 1 = 4, are the evidence. Unlike Enter on an unchanged text, choosing the
    // same folder reads it again.
    ui.ClearRecords();
    choose(base + "/two");
    EXPECT_EQ(ui.Pointers(),
              (std::vector<MousePointer>{MousePointer::Hourglass, MousePointer::Default}));
    EXPECT_EQ(Stack().Height(), 4);
}

TEST_F(SourceImagesPageTest, AFolderTooLargeToStackIsPreviewedWithinTheBudget) {
    // 300 pictures of 4000 x 3000: 14 GB as one stack. Their headers tell the sizes; shown in
    // the box they make a line too thin to see, so none of them is read.
    const QString folder = testenv::MakeFolder(QStringLiteral("many"));
    for (int i = 0; i < 300; ++i)
        WriteBlackPicture(folder + QStringLiteral("/frame%1.bmp").arg(i), 4000, 3000);
    Enter(folder);
    EXPECT_EQ(Page().txtDirectoryTag(), folder);
    EXPECT_EQ(Page().StackPlan().fullWidth, 4000);
    EXPECT_EQ(Page().StackPlan().fullHeight, 900000);
    // Four bytes per pixel, multiplied in 64 bits because a stack of the full size, 4000 x 900000
    // x 4 bytes, would overflow a 32-bit product.
    EXPECT_LE(int64_t(Stack().Width()) * Stack().Height() * 4, kPreviewStackBudgetBytes);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(SourceImagesPageTest, AStackOverTheBudgetIsShownAsTheFullOneWouldBe) {
    // Three pictures of 2400 x 2400 (69 MB as one stack) shown in 59 x 177 pixels: three bands
    // of 59 rows.
    const QString folder = testenv::MakeFolder(QStringLiteral("large"));
    WritePicture(folder + "/1.bmp", 2400, 2400, kRed);
    WritePicture(folder + "/2.bmp", 2400, 2400, kGreen);
    WritePicture(folder + "/3.bmp", 2400, 2400, kBlue);
    Enter(folder);
    // The full stack is 2400 x 7200. Fitted to the box's width it is 265 x 795, still too tall;
    // fitted to the height it has 265 x 177 / 795 = 59 columns.
    ASSERT_FALSE(Page().StackPlan().AtFullSize());
    EXPECT_EQ(Stack().Width(), 59);
    EXPECT_EQ(Stack().Height(), 177);
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    // The bands are rows 0 to 58, 59 to 117 and 118 to 176. The probes near an inner border stay
    // one row away from it, so they don't depend on how scaling treats the edge rows.
    const Probe probes[] = {{0, 0, kRed},      {57, 57, kRed},  {0, 60, kGreen},
                            {57, 116, kGreen}, {0, 119, kBlue}, {58, 176, kBlue}};
    for (const Probe& p : probes) EXPECT_EQ(PreviewPixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    EXPECT_NE(PreviewPixel(59, 0), kRed);
    EXPECT_NE(PreviewPixel(0, 177), kBlue);
}
