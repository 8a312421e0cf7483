// SPDX-License-Identifier: GPL-3.0-or-later
// The frame size and fit of the video page in the real window: the lists and their Next check,
// what the settings file keeps of them, the summary's line, and runs through the window checked
// on the frames ffmpeg decodes.
#include "app/frmReelkin.h"
#include "avi/cAVICreator.h"
#include "pages/PreviewStack.h"
#include "pages/SourceImagesPage.h"
#include "pages/VideoColourPage.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/PictureBox.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/FitFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/app/WizardFixture.h"
#include "tests/platform/picture/JpegFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace wizardtest {
namespace {

using namespace fitfixture;

// Three camera pictures of quadrants, stored lying (64 x 32) and to be turned a quarter
// clockwise by their Exif orientation.
void WriteLyingCameraPictures(const QString& folder) {
    // The encoder asks for one channel at a time, so the colour is worked out afresh for each call
    // and c picks the part: 0 is red, 1 is green and any other value gives blue.
    const auto sample = [](int x, int y, int c) {
        const QRgb colour = Quadrant(x, y, 64, 32);
        return uint8_t(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
    };
    // The pixels are encoded once and shared by the three files. Orientation 6 in the added Exif
    // data asks for a quarter turn clockwise, so a reader that obeys it shows 32 x 64 instead of
    // the stored 64 x 32.
    const QByteArray lying = jpegfixture::Encode({64, 32, 3, false, false, 95}, sample);
    for (const char* name : {"/1.jpg", "/2.jpg", "/3.jpg"})
        runfixtures::WriteFile(folder + name,
                               jpegfixture::WithApp1(lying, jpegfixture::ExifPayload(6, true)));
}

// A file that cannot be opened gives the same empty array as an empty file. Two failed reads would
// compare equal, so a caller must check that one side is not empty before comparing.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The list line of the uncompressed handler.
int UncompressedLine(frmReelkin& window) {
    // Only the start of the text is compared, so whatever the list adds after it does not matter.
    for (int i = 0; i < window.cboHandler()->count(); ++i)
        if (window.cboHandler()->itemText(i).startsWith("Uncompressed (Full frames")) return i;
    // Passed on to setCurrentIndex, -1 leaves the list with no line chosen.
    return -1;
}

class FrameChoicesTest : public WizardTest {
protected:
    // Page 0 passed, on page 1 with the given frame size text and fit line.
    void OnVideoPage(const QString& sizeText, int fitLine) {
        // A fresh window is started on each call, so a test that loops over cases has to drop the
        // old one at the end of each pass.
        Start();
        NextFromPage0(testenv::MakeFolder("films") + "/clip.avi", "50");
        // In a helper a failed ASSERT returns from the helper only; the calling test still goes on
        // with its next line.
        ASSERT_EQ(Window().State().currentPage, 1);
        // The text goes into the edit field as if typed and need not match a line of the list,
        // which lets the tests enter malformed sizes.
        Window().videoPage().cboFrameSize()->setEditText(sizeText);
        Window().videoPage().cboFit()->setCurrentIndex(fitLine);
        // Messages recorded up to here are dropped, so that a test can count exactly those that
        // its own click on Next brings up.
        ui_.ClearRecords();
    }
};

TEST_F(FrameChoicesTest, TheListsStartAtTodaysBehaviourBelowTheDepth) {
    frmReelkin& window = Start();
    QComboBox* size = window.findChild<QComboBox*>("cboFrameSize");
    QComboBox* fit = window.findChild<QComboBox*>("cboFit");
    ASSERT_NE(size, nullptr);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(size->accessibleName(), "Frame size");
    EXPECT_EQ(fit->accessibleName(), "Fit");
    // An editable list holds a separate line edit, so that inner field is checked for an
    // accessible name of its own as well as the list around it.
    ASSERT_NE(size->lineEdit(), nullptr);
    EXPECT_EQ(size->lineEdit()->accessibleName(), "Frame size");
    EXPECT_TRUE(size->isEditable());
    QStringList sizes, fits;
    for (int i = 0; i < size->count(); ++i) sizes << size->itemText(i);
    for (int i = 0; i < fit->count(); ++i) fits << fit->itemText(i);
    EXPECT_EQ(sizes, (QStringList{"First picture's size", "640 x 480", "1280 x 720",
                                  "1920 x 1080", "3840 x 2160"}));
    // This has to be an ASSERT, since the lines below index the list up to 2 and would read past
    // the end of a shorter one.
    ASSERT_EQ(fits.size(), 3);
    EXPECT_TRUE(fits[0].startsWith("None")) << fits[0].toStdString();
    EXPECT_TRUE(fits[1].startsWith("Contain"));
    EXPECT_TRUE(fits[2].startsWith("Cover"));
    EXPECT_EQ(size->currentIndex(), 0);
    EXPECT_EQ(fit->currentIndex(), 0);

    // Inside the page, below the depth list, clear of each other and of the decorations.
    QWidget* page = window.picTab(1);
    // A widget's geometry is given relative to its parent, so the rectangles compared below are
    // measured from the same origin when the controls share the page as their parent.
    const QRect depth = window.cboBitsPerPixel()->geometry();
    for (QWidget* control : {static_cast<QWidget*>(size), static_cast<QWidget*>(fit)}) {
        EXPECT_EQ(control->parentWidget(), page);
        EXPECT_TRUE(page->rect().contains(control->geometry())) << control->objectName().toStdString();
        // QRect::bottom() is the last row inside the rectangle, y + height - 1, so a control that
        // starts anywhere beyond it shares no row with the depth list.
        EXPECT_GT(control->y(), depth.bottom());
        EXPECT_EQ(control->x(), depth.x());
        for (const char* picture : {"Image3", "Image8"}) {
            EXPECT_FALSE(control->geometry().intersects(
                window.findChild<QWidget*>(picture)->geometry()))
                << control->objectName().toStdString() << " over " << picture;
        }
    }
    EXPECT_FALSE(size->geometry().intersects(fit->geometry()));
    // Their labels take the focus to them.
    EXPECT_EQ(window.findChild<QLabel*>("lblFrameSize")->buddy(), size);
    EXPECT_EQ(window.findChild<QLabel*>("lblFit")->buddy(), fit);
}

TEST_F(FrameChoicesTest, NextTakesAListedOrTypedSizeAndRefusesAnyOther) {
    const struct {
        const char* typed;
        QSize size;  // empty: refused
    } cases[] = {
        {"First picture's size", QSize()},
        {"1280 x 720", QSize(1280, 720)},
        {"800x600", QSize(800, 600)},
        {" 1080 X 1920 ", QSize(1080, 1920)},
        {"640 x", QSize()},
        {"0 x 480", QSize()},
        {"-640 x 480", QSize()},
        {"wide", QSize()},
        {"1.5 x 2", QSize()},
        {"100000 x 100000", QSize()},  // over the picture limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        OnVideoPage(c.typed, 2);
        Window().cmdNext()->click();
        // An empty QSize in the table has two meanings: for this one text it is the accepted
        // answer "take the first picture's size", for the other texts it marks a refusal. The text
        // itself therefore decides which branch is checked.
        const bool first = QString(c.typed) == "First picture's size";
        if (first || !c.size.isEmpty()) {
            EXPECT_EQ(Window().State().currentPage, 2);
            EXPECT_TRUE(ui_.Messages().empty());
            // The comparison is exact: for the first picture's size the page must return a default
            // QSize(), which is -1 x -1 and differs from 0 x 0.
            EXPECT_EQ(Window().videoPage().FrameSize(), c.size);
            EXPECT_EQ(Window().videoPage().Fit(), FrameFit::Mode::Cover);
        } else {
            // A refusal keeps the wizard on page 1, shows exactly one message that quotes the text
            // as typed, and leaves the focus on the field to be corrected.
            EXPECT_EQ(Window().State().currentPage, 1);
            ASSERT_EQ(ui_.Messages().size(), 1u);
            EXPECT_TRUE(ui_.Messages()[0].text.startsWith("The frame size "))
                << ui_.Messages()[0].text.toStdString();
            EXPECT_TRUE(ui_.Messages()[0].text.contains(QString(c.typed)));
            EXPECT_EQ(Window().focusWidget(), Window().videoPage().cboFrameSize());
        }
        window_.reset();
    }
}

TEST_F(FrameChoicesTest, TheSummaryTellsTheSizeAndTheFit) {
    const QString pictures = testenv::MakeFolder("pics");
    runfixtures::WritePictures(pictures, {"a.bmp"});
    Start(pictures);
    NextFromPage0(testenv::MakeFolder("films") + "/clip.avi", "50");
    Window().videoPage().cboFrameSize()->setEditText("1920 x 1080");
    Window().videoPage().cboFit()->setCurrentIndex(1);
    // The first click goes from the video page to the folder page, the second from there to the
    // summary on page 3.
    Window().cmdNext()->click();
    Window().cmdNext()->click();
    ASSERT_EQ(Window().State().currentPage, 3);
    // The line breaks and the start of the next entry belong to the expected text, so this also
    // fixes the line's place directly before the image source and allows nothing after the fit.
    EXPECT_TRUE(Window().lblSummary()->text().contains(
        "\r\nFrame size: 1920 x 1080, fit: contain\r\nImage source: "))
        << Window().lblSummary()->text().toStdString();
}

TEST_F(FrameChoicesTest, TheChoicesComeBackAtTheNextStart) {
    const struct {
        const char* typed;
        int fit;
        const char* storedSize;
        const char* storedFit;
        const char* shownAgain;
    } cases[] = {
        {"First picture's size", 0, "", "none", "First picture's size"},
        {"1280 x 720", 2, "1280x720", "cover", "1280 x 720"},
        {"801 x 601", 1, "801x601", "contain", "801 x 601"},
        // What does not name a size is kept as the first picture's.
        {"huge", 1, "", "contain", "First picture's size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Start();
        Window().videoPage().cboFrameSize()->setEditText(c.typed);
        Window().videoPage().cboFit()->setCurrentIndex(c.fit);
        // Cancel is pressed without going through Next, so the size has not passed the page's
        // check. That is how "huge" gets as far as the saving code, which has to turn it into an
        // empty entry.
        Window().cmdCancel()->click();
        window_.reset();
        // The file keeps a size without spaces, 1280x720, while the list shows 1280 x 720. Empty
        // text stands for the first picture's size.
        EXPECT_EQ(Setting("FrameSize"), c.storedSize);
        EXPECT_EQ(Setting("Fit"), c.storedFit);

        Start();
        EXPECT_EQ(Window().videoPage().cboFrameSize()->currentText(), c.shownAgain);
        // The two choices are kept independently: after "huge" the size falls back to the first
        // line, yet the fit comes back as contain.
        EXPECT_EQ(Window().videoPage().cboFit()->currentIndex(), c.fit);
        window_.reset();
    }
}

TEST_F(FrameChoicesTest, StoredValuesThatNameNoChoiceMeanTheDefaults) {
    const struct {
        const char* size;
        const char* fit;
    } cases[] = {{"", ""},          {"huge", "fill"},     {"0x0", "CONTAIN"},
                 {"1920x", "cover!"}, {"99999x99999", "2"}, {"x", " "}};
    // Both values of each pair are unusable. CONTAIN shows that case counts, "2" that a line
    // number is no name for a fit, and 99999x99999 that a well-formed size can still be turned
    // down.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " / " + c.fit);
        StoreSetting("FrameSize", c.size);
        StoreSetting("Fit", c.fit);
        Start();
        // Index and text are checked separately because the field of an editable list can show
        // text that differs from its current line.
        EXPECT_EQ(Window().videoPage().cboFrameSize()->currentIndex(), 0);
        EXPECT_EQ(Window().videoPage().cboFrameSize()->currentText(), "First picture's size");
        EXPECT_EQ(Window().videoPage().cboFit()->currentIndex(), 0);
        window_.reset();
    }
    // Spaces around a stored value are forgiven, as a person typing them would expect.
    StoreSetting("FrameSize", " 1920x1080 ");
    StoreSetting("Fit", " cover ");
    Start();
    EXPECT_EQ(Window().videoPage().cboFrameSize()->currentText(), "1920 x 1080");
    EXPECT_EQ(Window().videoPage().cboFit()->currentIndex(), 2);
}

// The colour of pixel (x, y) of a picture box's drawing.
QRgb DrawnPixel(const platform::PictureBox& box, int x, int y) {
    // The stride counts whole pixels, not bytes, as it indexes 32-bit values. Nothing checks x and
    // y against the bitmap, so callers must stay inside it.
    int32_t stride = 0;
    const uint32_t* pixels = platform::gdi::BitmapPixels32(box.Image(), &stride);
    // The top byte is forced to opaque because QRgb values are compared in all 32 bits. A box
    // without a drawing gives (1, 2, 3), which fails a check for an expected colour but passes a
    // "not black" one, so the latter cannot stand alone.
    return pixels ? QRgb(0xFF000000u | pixels[qsizetype(y) * stride + x]) : qRgb(1, 2, 3);
}

TEST_F(FrameChoicesTest, TheFolderPageShowsTheFirstFrameAsItWillBePlaced) {
    const QString folder = testenv::MakeFolder("mixed");
    // The names put the wide picture first; its 400 x 200 is the frame size wherever the first
    // picture's size is chosen below.
    ASSERT_TRUE(Quadrants(400, 200).save(folder + "/1-wide.bmp", "BMP"));
    ASSERT_TRUE(Quadrants(150, 300).save(folder + "/2-tall.bmp", "BMP"));
    frmReelkin& window = Start(folder);
    SourceImagesPage& page = window.sourcePage();
    platform::PictureBox& box = *page.picFramePreview();
    // One window serves all the walks. The first starts on page 0 and has to pass it; later ones
    // step back from page 2 to page 1 only, so the preview must follow choices changed after it
    // was already shown.
    const auto walkToTheFolderPage = [&](const QString& size, int fit) {
        while (window.State().currentPage > 1) window.cmdBack()->click();
        if (window.State().currentPage == 0)
            NextFromPage0(testenv::MakeFolder("films") + "/clip.avi", "50");
        window.videoPage().cboFrameSize()->setEditText(size);
        window.videoPage().cboFit()->setCurrentIndex(fit);
        window.cmdNext()->click();
        ASSERT_EQ(window.State().currentPage, 2);
    };
    const auto centreQuadrants = [&](QSize shown) {
        // The right half begins at column cx, so cx - 3 and cx + 2 are each the third pixel from
        // the middle. That distance and the tolerance of 60 leave room for colours blended where
        // scaled quadrants meet.
        const int cx = shown.width() / 2, cy = shown.height() / 2;
        EXPECT_TRUE(Near(DrawnPixel(box, cx - 3, cy - 3), kRed, 60));
        EXPECT_TRUE(Near(DrawnPixel(box, cx + 2, cy - 3), kGreen, 60));
        EXPECT_TRUE(Near(DrawnPixel(box, cx - 3, cy + 2), kBlue, 60));
        EXPECT_TRUE(Near(DrawnPixel(box, cx + 2, cy + 2), kWhite, 60));
    };

    // Today's frames need no preview: the page is as it always was.
    walkToTheFolderPage("First picture's size", 0);
    // isVisibleTo asks whether the box would show if the window did, so the answer does not depend
    // on the window being on screen.
    EXPECT_FALSE(box.isVisibleTo(&window));

    // Contain in a square frame: the wide picture between black bars a quarter high.
    walkToTheFolderPage("320 x 320", 1);
    ASSERT_TRUE(box.isVisibleTo(&window));
    // The drawn size is worked out from the frame and the box, since a preview keeps the frame's
    // proportions and need not fill the box.
    QSize shown = FitPreview(320, 320, box.ScaleWidth(), box.ScaleHeight());
    // The bars take a quarter of the height each, as 400 x 200 becomes 320 x 160 in a 320 x 320
    // frame. At 40 rows or more a bar has at least 10, so the rows sampled below lie well within
    // it.
    ASSERT_GE(shown.height(), 40);
    centreQuadrants(shown);
    for (int x = 0; x < shown.width(); ++x) {
        EXPECT_EQ(DrawnPixel(box, x, 1), kBlack) << x;
        EXPECT_EQ(DrawnPixel(box, x, shown.height() - 2), kBlack) << x;
    }
    EXPECT_NE(DrawnPixel(box, shown.width() / 2, shown.height() / 4 + 2), kBlack);
    // Beyond the frame the box keeps its background.
    EXPECT_NE(DrawnPixel(box, shown.width() + 2, shown.height() / 2), kBlack);

    // Cover at the first picture's size fills the frame: no black anywhere.
    walkToTheFolderPage("First picture's size", 2);
    // The frame now has the first picture's own 400 x 200, so the expected preview is twice as
    // wide as high.
    shown = FitPreview(400, 200, box.ScaleWidth(), box.ScaleHeight());
    centreQuadrants(shown);
    for (int x = 0; x < shown.width(); ++x) {
        EXPECT_NE(DrawnPixel(box, x, 0), kBlack) << x;
        EXPECT_NE(DrawnPixel(box, x, shown.height() - 1), kBlack) << x;
    }

    // None in a larger frame: the picture unscaled at the top left, black to the right and below.
    walkToTheFolderPage("800 x 400", 0);
    ASSERT_TRUE(box.isVisibleTo(&window));
    // The 400 x 200 picture covers exactly the top left quarter of an 800 x 400 frame. Its white
    // bottom right quadrant therefore ends at the middle of the preview, and the far corner is
    // black.
    shown = FitPreview(800, 400, box.ScaleWidth(), box.ScaleHeight());
    EXPECT_TRUE(Near(DrawnPixel(box, 2, 2), kRed, 60));
    EXPECT_EQ(DrawnPixel(box, shown.width() - 2, shown.height() - 2), kBlack);
    EXPECT_TRUE(Near(DrawnPixel(box, shown.width() / 2 - 3, shown.height() / 2 - 3), kWhite, 60));
}

TEST_F(FrameChoicesTest, TheFolderPagePreviewStandsACameraPictureUpright) {
    const QString folder = testenv::MakeFolder("camera");
    WriteLyingCameraPictures(folder);
    frmReelkin& window = Start(folder);
    NextFromPage0(testenv::MakeFolder("films") + "/clip.avi", "50");
    window.videoPage().cboFit()->setCurrentIndex(1);
    window.cmdNext()->click();
    ASSERT_EQ(window.State().currentPage, 2);
    platform::PictureBox& box = *window.sourcePage().picFramePreview();
    // The expected shape is that of the turned picture, 32 x 64; a preview that ignored the
    // orientation would be wider than high.
    const QSize shown = FitPreview(32, 64, box.ScaleWidth(), box.ScaleHeight());
    ASSERT_GT(shown.height(), shown.width());
    // Turned a quarter clockwise, the stored bottom-left (blue) is at the top left.
    EXPECT_TRUE(Near(DrawnPixel(box, 2, 2), kBlue, 60));
    // The same turn brings the stored top right, green, to the bottom right.
    EXPECT_TRUE(Near(DrawnPixel(box, shown.width() - 3, shown.height() - 3), kGreen, 60));
}

TEST_F(FrameChoicesTest, AFirstPictureThatCannotBeLoadedLeavesThePreviewEmpty) {
    const struct {
        const char* what;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"a pipe named like a picture",
         [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a bitmap cut short",
         [](const QString& path) {
             // The first 200 bytes keep the bitmap's headers, which promise 64 x 64 pixels, but
             // not all the pixel data, so the fault shows only once the pixels are read.
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             ASSERT_TRUE(Quadrants(64, 64).save(&buffer, "BMP"));
             runfixtures::WriteFile(path, bytes.left(200));
         }},
        {"no picture at all", [](const QString& path) { runfixtures::WriteFile(path, "text"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testenv::MakeFolder("strange");
        // The cases share one folder and one file name, so what the last case left is removed
        // first. QDir::System is needed for the listing to include the pipe; left in place, it
        // would stand in the way of the next case's file.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System))
            QFile::remove(folder + "/" + name);
        c.make(folder + "/first.bmp");
        frmReelkin& window = Start(folder);
        NextFromPage0(testenv::MakeFolder("films") + "/clip.avi", "50");
        window.videoPage().cboFit()->setCurrentIndex(1);
        window.cmdNext()->click();
        ASSERT_EQ(window.State().currentPage, 2);
        const platform::PictureBox& box = *window.sourcePage().picFramePreview();
        EXPECT_TRUE(box.isVisibleTo(&window));
        // A COLORREF keeps red in its lowest byte and blue in its third, the reverse of QRgb. For
        // example 0x00C8D0D4 becomes red D4, green D0, blue C8.
        const platform::gdi::COLORREF back = box.BackColor();
        const QRgb background = qRgb(int(back & 0xFF), int((back >> 8) & 0xFF), int((back >> 16) & 0xFF));
        // The box must hold a drawing in its background colour: with no bitmap at all DrawnPixel
        // would return its odd colour and fail here.
        for (int x = 0; x < 20; ++x) EXPECT_EQ(DrawnPixel(box, x, 5), background) << x;
        EXPECT_TRUE(ui_.Messages().empty());
        window_.reset();
    }
}

// The wizard on `folder`, its frame choices set on page 1, walked to page 3 and run with the
// uncompressed handler; the AVI's path.
QString CreateThroughTheWindow(const QString& folder, const QString& sizeText, int fitLine) {
    // Declared before the window so that it is destroyed after it and is there to take messages
    // for the window's whole life.
    platform::ScriptedUserInterface ui;
    frmReelkin window(folder);
    window.Load();
    const QString output = testenv::MakeFolder("out") + "/clip.avi";
    // An old file is removed first, so that the frames and bytes read afterwards can only come
    // from this run.
    QFile::remove(output);
    window.txtAVIFile()->setText(output);
    window.ChangePage(+1);
    window.cboHandler()->setCurrentIndex(UncompressedLine(window));
    window.videoPage().cboFrameSize()->setEditText(sizeText);
    window.videoPage().cboFit()->setCurrentIndex(fitLine);
    window.ChangePage(+1);
    window.ChangePage(+1);
    // ASSERT cannot be used in a function that returns a value, so failures are only recorded here
    // and the path is returned even when the run made no file. Callers find that out when they
    // check the frames or bytes.
    EXPECT_EQ(window.State().currentPage, 3);
    window.cmdCreate_Click();
    EXPECT_FALSE(ui.Messages().empty());
    // Calling back() on an empty list is undefined, hence the second test after the EXPECT, which
    // does not stop the function.
    if (!ui.Messages().empty()) {
        EXPECT_EQ(ui.Messages().back().text, runwindow::kSuccess);
    }
    return output;
}

TEST(FrameChoicesRun, ContainAndCoverPlaceMixedSizesInTheFrame) {
    const QString folder = testenv::MakeFolder("mixed");
    ASSERT_TRUE(Quadrants(400, 200).save(folder + "/1-wide.bmp", "BMP"));
    ASSERT_TRUE(Quadrants(150, 300).save(folder + "/2-tall.bmp", "BMP"));
    const QRgb quadrants[4] = {kRed, kGreen, kBlue, kWhite};
    // Colours are compared exactly, as the uncompressed handler loses nothing. The samples are the
    // second pixel on each side of the middle, clear of the seam where scaling may blend two
    // quadrants.
    const auto quadrantsAtTheCentre = [&](const QImage& frame) {
        const int cx = frame.width() / 2, cy = frame.height() / 2;
        const QRgb seen[4] = {frame.pixel(cx - 2, cy - 2), frame.pixel(cx + 1, cy - 2),
                              frame.pixel(cx - 2, cy + 1), frame.pixel(cx + 1, cy + 1)};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(seen[k], quadrants[k]) << "quadrant " << k;
    };

    const QList<QImage> contained =
        runfixtures::DecodedFrames(CreateThroughTheWindow(folder, "320 x 320", 1));
    ASSERT_EQ(contained.size(), 2);
    for (const QImage& frame : contained) {
        ASSERT_EQ(frame.size(), QSize(320, 320));
        quadrantsAtTheCentre(frame);
    }
    // With true the extent is measured over rows, with false over columns. The wide picture
    // becomes 320 x 160, so it fills rows 80 to 239, as (320 - 160) / 2 = 80.
    EXPECT_EQ(PictureExtent(contained[0], true), std::make_pair(80, 239));
    EXPECT_EQ(PictureExtent(contained[0], false), std::make_pair(0, 319));
    // The tall picture is enlarged from 150 x 300 to 160 x 320, which leaves 80 black columns on
    // either side.
    EXPECT_EQ(PictureExtent(contained[1], false), std::make_pair(80, 239));
    EXPECT_EQ(PictureExtent(contained[1], true), std::make_pair(0, 319));

    // Cover at the first picture's size: the tall picture fills the wide frame, cropped top
    // and bottom.
    const QList<QImage> covered =
        runfixtures::DecodedFrames(CreateThroughTheWindow(folder, "First picture's size", 2));
    ASSERT_EQ(covered.size(), 2);
    for (const QImage& frame : covered) {
        ASSERT_EQ(frame.size(), QSize(400, 200));
        quadrantsAtTheCentre(frame);
        // Covering scales 150 x 300 to 400 x 800, of which the middle 200 rows are kept and 300
        // cut off above and below. The centre stays in place, and no edge row or column is black.
        EXPECT_EQ(PictureExtent(frame, true), std::make_pair(0, 199));
        EXPECT_EQ(PictureExtent(frame, false), std::make_pair(0, 399));
    }
}

TEST(FrameChoicesRun, ContainStandsACameraPictureUpright) {
    const QString folder = testenv::MakeFolder("camera");
    WriteLyingCameraPictures(folder);
    const QList<QImage> frames =
        runfixtures::DecodedFrames(CreateThroughTheWindow(folder, "First picture's size", 1));
    ASSERT_EQ(frames.size(), 3);
    // The frame size too must come from the turned picture, not from the stored 64 x 32.
    ASSERT_EQ(frames[0].size(), QSize(32, 64));
    // Turned a quarter clockwise, the stored bottom-left (blue) is at the top left.
    EXPECT_TRUE(Near(frames[0].pixel(8, 8), kBlue, 40));
    // Each quadrant of the upright frame is 16 x 32, so both sampled points lie 8 pixels from the
    // nearest seam; the tolerance of 40 allows for the loss of JPEG coding.
    EXPECT_TRUE(Near(frames[0].pixel(24, 56), kGreen, 40));
}

TEST(FrameChoicesRun, TheDefaultsWriteTheSameFileAsTheCommandLineWithoutSizeOrFit) {
    // Mixed sizes, so that today's cropping and padding at the top left takes part.
    const QString folder = testenv::MakeFolder("defaults");
    // This picture sets the frame to 64 x 48. The second is then cut by 16 columns and padded by
    // 18 rows, the third padded by 24 columns and cut by 12 rows.
    ASSERT_TRUE(Quadrants(64, 48).save(folder + "/1.bmp", "BMP"));
    ASSERT_TRUE(Quadrants(80, 30).save(folder + "/2.bmp", "BMP"));
    ASSERT_TRUE(Quadrants(40, 60).save(folder + "/3.bmp", "BMP"));
    const QByteArray window = Bytes(CreateThroughTheWindow(folder, "First picture's size", 0));
    // Without this check, two unreadable files would pass the comparison at the end.
    ASSERT_FALSE(window.isEmpty());

    const QString output = testenv::MakeFolder("cli") + "/clip.avi";
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No size or fit is passed. The helper never sets the window's duration, so equal files also
    // require its starting value to agree with the 50 given here.
    cli.start(REELKIN_CLI_PROGRAM, {"-c", "DIB ", "-d", "50", "-o", output, folder});
    // The wait is limited to two minutes and also returns false when the program could not be
    // started.
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both video files.
    EXPECT_TRUE(Bytes(output) == window) << "the window's defaults changed the file";
}

}  // namespace
}  // namespace wizardtest
