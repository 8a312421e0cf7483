// SPDX-License-Identifier: GPL-3.0-or-later
// Start and shutdown of the wizard window: what it reads from and writes to the settings store.
#include "tests/app/WizardFixture.h"

#include "forms/ControlLayout.h"
#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace wizardtest {
namespace {

using StartTest = WizardTest;

// With nothing stored, the boxes get their defaults, the output folder is made and page 0 is
// shown.
TEST_F(StartTest, FirstStartFillsTheDefaultsAndCountsTheStart) {
    frmReelkin& window = Start();

    // The window keeps the number of this start while the store already holds the next one: 1 here
    // and 2 there.
    EXPECT_EQ(Setting("UseCounter"), "2");
    EXPECT_EQ(window.State().useCounter, 1);
    EXPECT_EQ(window.txtAVIFile()->text(), VaneAvi() + "/MyAvi.avi");
    EXPECT_EQ(window.txtName()->text(), "MyAvi");
    EXPECT_EQ(window.txtFrameDuration()->text(), "50");
    EXPECT_EQ(window.cboBitsPerPixel()->currentText(), "24 Bits/Pixel");
    EXPECT_TRUE(QDir(VaneAvi()).exists());
    EXPECT_EQ(window.txtDirectory()->text(), "");

    EXPECT_EQ(window.windowTitle(), "Reelkin v1.0");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.State().currentPage, 0);
    EXPECT_EQ(window.lblStage()->text(), "Set Main AVI Options");
    EXPECT_TRUE(window.picTab(0)->isVisible());
    EXPECT_FALSE(window.picTab(1)->isVisible());
    EXPECT_FALSE(window.cmdBack()->isEnabled());
    EXPECT_TRUE(window.cmdNext()->isEnabled());
    // The suggestion for the restored 24-bit depth is selected.
    EXPECT_EQ(window.cboHandler()->currentText(), "MJPG (Motion JPEG)");
}

// Places are compared after conversion at 15 twips to the pixel, so picWizard's left edge of 60 is
// 4 pixels.
TEST_F(StartTest, LaysTheControlsOutAtTheirPlacesInTwips) {
    frmReelkin& window = Start();
    struct Place {
        const char* name;
        int left, top, width, height;
    };
    // geometry() is relative to the parent, so controls on a page are measured from the corner of
    // that page. cmdCreate ends at 3780 + 1710 = 5490, just inside the page's width of 5535.
    const Place places[] = {{"picWizard", 60, 60, 1515, 3255},    {"lblStage", 1620, 60, 5535, 255},
                            {"picTab(0)", 1620, 360, 5535, 2955}, {"Command1", 60, 3420, 435, 435},
                            {"cmdBack", 3360, 3420, 1215, 435},   {"cmdNext", 4620, 3420, 1215, 435},
                            {"cmdCancel", 5940, 3420, 1215, 435}, {"txtAVIFile", 1080, 1080, 4095, 315},
                            {"cmdPick", 5160, 1080, 350, 315},    {"txtFrameDuration", 1080, 1620, 615, 315},
                            {"cmdCreate", 3780, 1980, 1710, 495}, {"cmdView", 3780, 1980, 855, 495},
                            {"cmdExplore", 4620, 1980, 795, 495}, {"lblSummary", 960, 180, 4455, 1815}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        auto* control = window.findChild<QWidget*>(place.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(),
                  QRect(TwipsToPixels(place.left), TwipsToPixels(place.top),
                        TwipsToPixels(place.width), TwipsToPixels(place.height)));
    }
    // Create lies over View and Explore.
    QWidget* page3 = window.picTab(3);
    // childAt returns the topmost child at a point, so this fixes the stacking order. Create spans
    // 3780 to 5490 and covers both View, from 3780 to 4635, and Explore, from 4620 to 5415.
    EXPECT_EQ(page3->childAt(window.cmdView()->geometry().center()), window.cmdCreate());
    // 7320 x 4400 twips less the fixed dialog frame.
    EXPECT_EQ(window.size(), QSize(482, 264));
    EXPECT_EQ(window.cmdNext()->text(), "&Next >");
    EXPECT_EQ(window.cmdBack()->text(), "< &Back");
    EXPECT_EQ(window.cmdCancel()->text(), "Exit");
    EXPECT_EQ(window.txtFrameDuration()->maxLength(), 4);
    // The name box exists and is filled and saved, but the user does not see it.
    EXPECT_FALSE(window.txtName()->isVisibleTo(&window));
}

TEST_F(StartTest, UsesAStoredPositionOnlyWhenItLiesOnTheScreen) {
    // Settings hold twips, so the screen's pixels are multiplied by 15 to get the first values
    // that lie off it.
    const QSize screenTwips = QGuiApplication::primaryScreen()->size() * 15;
    struct Case {
        QString top, left;
        bool used;
    };
    // Both values must be numbers above 0 and below the screen's size: 1 is used, 0 is not, and
    // neither is the full width or height. One bad value rejects the pair.
    const Case cases[] = {{"0", "150", false},
                          {"150", "0", false},
                          {"1", "1", true},
                          {"300", "450", true},
                          {"150", QString::number(screenTwips.width()), false},
                          {QString::number(screenTwips.height()), "150", false},
                          {"abc", "150", false},
                          {"150", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(("Top " + c.top + ", Left " + c.left).toStdString());
        StoreSetting("Top", c.top);
        StoreSetting("Left", c.left);
        frmReelkin& window = Start();
        // toInt() gives 0 for "abc" and for an empty text, which does no harm because this point
        // is compared only in the cases marked as used.
        const QPoint stored(TwipsToPixels(c.left.toInt()), TwipsToPixels(c.top.toInt()));
        // availableGeometry leaves out the space taken by panels, so the centre can differ from
        // that of the whole screen.
        const QPoint centred = QGuiApplication::primaryScreen()->availableGeometry().center() -
                               window.rect().center();
        EXPECT_EQ(window.pos(), c.used ? stored : centred);
    }
}

TEST_F(StartTest, ChoosesThePictureFolder) {
    const QString commandFolder = testenv::MakeFolder("from command line");
    const QString storedFolder = testenv::MakeFolder("stored");
    const QString camera = testenv::MakeFolder("camera");
    const QString missing = testenv::Sandbox() + "/missing";
    struct Case {
        const char* what;
        QString commandLine, imageFolder, cameraPath, expected;
    };
    // The sources are asked in order: command line, stored folder, camera path. The first one that
    // is not empty decides, and if its folder is missing the box stays empty instead of the next
    // source being tried. Quotes are taken as part of the name, so a quoted path finds no folder.
    const Case cases[] = {
        {"command line wins", commandFolder, storedFolder, camera, commandFolder},
        {"quoted command line is no folder", '"' + commandFolder + '"', storedFolder, camera, ""},
        {"missing command-line folder", missing, storedFolder, camera, ""},
        {"stored folder", "", storedFolder, camera, storedFolder},
        {"missing stored folder, camera not asked", "", missing, camera, ""},
        {"camera's pictures", "", "", camera, camera + "/VaneAutoPics"},
        {"camera folder missing", "", "", missing, ""},
        {"nothing anywhere", "", "", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreSetting("ImageFolder", c.imageFolder);
        // Stored in every case, even when empty, so that the path of the previous case does not
        // carry over.
        platform::SaveSetting("Mirrowen", "Snapvane", "Path", c.cameraPath);
        EXPECT_EQ(Start(c.commandLine).txtDirectory()->text(), c.expected);
    }
}

// Three starts with a stored path: file present, file absent, folder absent. Only the folder
// decides whether the path is kept.
TEST_F(StartTest, KeepsAStoredOutputFileWhileItsFolderExists) {
    const QString existing = testenv::MakeFolder("films") + "/clip.avi";
    QFile(existing).open(QIODevice::WriteOnly);
    StoreSetting("TargetPath", existing);
    EXPECT_EQ(Start().txtAVIFile()->text(), existing);

    // A file that is not there (a run stopped, or never made) in a folder that is.
    StoreSetting("TargetPath", testenv::Sandbox() + "/films/gone.avi");
    EXPECT_EQ(Start().txtAVIFile()->text(), testenv::Sandbox() + "/films/gone.avi");

    // A folder that is gone: the default, never an empty box.
    StoreSetting("TargetPath", testenv::Sandbox() + "/gone/clip.avi");
    EXPECT_EQ(Start().txtAVIFile()->text(), VaneAvi() + "/MyAvi.avi");
}

// Choosing a depth also suggests a compressor, so the stored compressor has to win over that
// suggestion. With "2" and "1" the 24-bit depth suggests entry 1, MJPG, and the result is still 2.
TEST_F(StartTest, RestoresTheCompressorAndTheDepth) {
    struct Case {
        const char* handler;
        const char* depth;
        int expectedHandler;
        int expectedDepth;
    };
    // Index 0 is 8 bits and 1 is 24 bits. For the compressor, -1 is a valid value meaning none,
    // while a number past the end is ignored.
    const Case cases[] = {
        {"2", "0", 2, 0},    // depth as selected by the start: the stored compressor stays
        {"2", "1", 2, 1},    // depth changed, but the stored compressor takes 24 bits: it stays
        {"-1", "0", -1, 0},  // no compressor chosen
        {"x", "0", 0, 0},    // not a number: ignored (the suggestion for 8 bits stays)
        {"9", "0", 0, 0},    // beyond the list: ignored
        {"1", "5", 1, 0},    // depth beyond the list: ignored
        {"1", "y", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Handler ") + c.handler + ", BitsPerPixel " + c.depth);
        StoreSetting("Handler", c.handler);
        StoreSetting("BitsPerPixel", c.depth);
        frmReelkin& window = Start();
        EXPECT_EQ(window.cboHandler()->currentIndex(), c.expectedHandler);
        EXPECT_EQ(window.cboBitsPerPixel()->currentIndex(), c.expectedDepth);
    }
}

TEST_F(StartTest, CountsEveryStart) {
    // The number at the front of the text is read, so "41 starts" counts as 41. A text without one
    // gives 0, unlike a missing value, which gives 1.
    StoreSetting("UseCounter", "41 starts");
    EXPECT_EQ(Start().State().useCounter, 41);
    EXPECT_EQ(Setting("UseCounter"), "42");
    StoreSetting("UseCounter", "many");
    EXPECT_EQ(Start().State().useCounter, 0);
    EXPECT_EQ(Setting("UseCounter"), "1");
}

// The count's write, which waits for the disk, does not hold up the window's first paint; it
// follows it, and a window that is never painted writes it as it goes.
TEST_F(StartTest, TheCountReachesTheFileOnceTheWindowIsOnScreen) {
    // Reads the file itself and not the settings store, to see what has reached the disk. Whole
    // lines are compared, so "UseCounter=20" would not match.
    const auto countInFile = [] {
        QFile file(testenv::ConfigFolder() + "/Mirrowen.ini");
        return file.open(QIODevice::ReadOnly) &&
               QString::fromUtf8(file.readAll()).split('\n').contains("UseCounter=2");
    };
    frmReelkin& window = Start();
    EXPECT_FALSE(countInFile());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // repaint() paints at once, and handling the posted events then lets work deferred until after
    // that paint run.
    window.repaint();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(countInFile());

    // Without the file the next start is a first start again, so 2 is again the expected count.
    QFile::remove(testenv::ConfigFolder() + "/Mirrowen.ini");
    Start();
    // Destroys the window before any event has painted it, which leaves its end as the only
    // occasion for the write.
    window_.reset();
    EXPECT_TRUE(countInFile());
}

// Each way of closing the window writes the boxes as they stand, checked or not.
TEST_F(StartTest, WritesTheSettingsWhenTheWindowCloses) {
    const QString folder = testenv::MakeFolder("pictures");
    const std::vector<std::pair<const char*, std::function<void(frmReelkin&)>>> ways{
        {"Exit", [](frmReelkin& w) { w.cmdCancel()->click(); }},
        {"Esc on page 0", [](frmReelkin& w) { QTest::keyClick(w.txtAVIFile(), Qt::Key_Escape); }},
        {"Esc on page 1",
         [](frmReelkin& w) {
             w.cmdNext()->click();
             QTest::keyClick(w.cboHandler(), Qt::Key_Escape);
         }},
        {"close box", [](frmReelkin& w) { w.close(); }}};
    // The same values are set for each way of closing, so a way that skipped the saving would show
    // up under its name.
    for (const auto& [how, close] : ways) {
        SCOPED_TRACE(how);
        frmReelkin& window = Start();
        QApplication::setActiveWindow(&window);  // shortcuts work in the active window
        // 300 pixels from the left are 4500 twips and 200 from the top are 3000, the values
        // expected below.
        window.move(300, 200);
        window.txtAVIFile()->setText(folder + "/out.avi");
        window.txtName()->setText("Holiday");
        window.txtFrameDuration()->setText("abc");
        window.cboHandler()->setCurrentIndex(2);
        window.txtDirectory()->setText(folder + "/nowhere");
        // Page 0 refuses "abc", so the way that leaves from page 1 needs a valid duration to get
        // there.
        if (std::string(how) == "Esc on page 1") window.txtFrameDuration()->setText("40");
        close(window);

        // The window is still read after closing, which relies on closing only hiding it and not
        // deleting it.
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(Setting("Top"), "3000");
        EXPECT_EQ(Setting("Left"), "4500");
        EXPECT_EQ(Setting("TargetPath"), folder + "/out.avi");
        EXPECT_EQ(Setting("AviName"), "Holiday");
        EXPECT_EQ(Setting("FPS"), std::string(how) == "Esc on page 1" ? QString("40") : "abc");
        EXPECT_EQ(Setting("BitsPerPixel"), "1");
        EXPECT_EQ(Setting("Handler"), "2");
        EXPECT_EQ(Setting("ImageFolder"), folder + "/nowhere");
    }
}

// The refused text is saved as it stands and shown again, not replaced by the default of 50.
TEST_F(StartTest, TextsThatFailedACheckComeBackAtTheNextStart) {
    frmReelkin& first = Start();
    first.txtFrameDuration()->setText("abc");
    first.cmdNext()->click();
    first.close();
    EXPECT_EQ(Start().txtFrameDuration()->text(), "abc");
}

// The window is 482 pixels wide, so a copy to x = 640 falls wholly past its right edge. Nothing is
// compared afterwards; the test passes when the copies do no damage that ends the process.
TEST_F(StartTest, TheWindowSurfaceTakesPaintingBeyondItsEdge) {
    frmReelkin& window = Start();
    ASSERT_NE(window.hdc(), nullptr);
    platform::gdi::HBITMAP picture = platform::gdi::CreateCompatibleBitmap(nullptr, 64, 48);
    platform::gdi::HDC source = platform::gdi::CreateCompatibleDC(nullptr);
    platform::gdi::SelectObject(source, picture);
    for (int i = 0; i < 100; ++i) {
        platform::gdi::BitBlt(window.hdc(), 640, 0, 64, 48, source, 0, 0, platform::gdi::SRCCOPY);
    }
    // The context goes first, because GDI does not delete a bitmap while it is selected into one.
    platform::gdi::DeleteDC(source);
    platform::gdi::DeleteObject(picture);
}

}  // namespace
}  // namespace wizardtest
