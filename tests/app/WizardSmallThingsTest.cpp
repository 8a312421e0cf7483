// SPDX-License-Identifier: GPL-3.0-or-later
// Small things a person meets in the wizard: what the progress box shows before a run, the
// labels and counts in words, Enter for Next, "~" in the folder box, the folder's picture count.
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/WizardFixture.h"

#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace wizardtest {
namespace {

using SmallThingsTest = WizardTest;

// Empty files with these names in `folder`: enough for a listing.
void MakeFiles(const QString& folder, const QStringList& names) {
    for (const QString& name : names) QFile(folder + "/" + name).open(QIODevice::WriteOnly);
}

// The control drawn over a colour no style would use, at `scale` device pixels per pixel:
// pixels still of that colour were never painted, and show whatever lay beneath on a screen.
QImage DrawnOverMagenta(QWidget* control, qreal scale) {
    QImage image(control->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(255, 0, 255));
    control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int PixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

TEST_F(SmallThingsTest, TheEmptyProgressBoxIsAllItsOwnAtBothScales) {
    const QString pictures = testenv::MakeFolder("pictures");
    runfixtures::WritePictures(pictures, {"1.bmp"});
    frmReelkin& window = Start(pictures);
    window.txtAVIFile()->setText("clip");
    // A page that refuses Next would keep the walk where it is.
    for (int page = window.State().currentPage; page < 3; ++page) window.ChangePage(+1);
    ASSERT_EQ(window.State().currentPage, 3);
    EXPECT_EQ(window.lblPercent()->width(), 0);
    EXPECT_LE(window.lblPercent()->geometry().bottom(),
              window.picPercent()->InnerOffset() + window.picPercent()->InnerHeight() - 1);
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const QImage drawn = DrawnOverMagenta(window.picPercent(), scale);
        EXPECT_EQ(PixelsOf(drawn, qRgb(255, 0, 255)), 0) << "pixels the box leaves unpainted";
        EXPECT_EQ(PixelsOf(drawn, qRgb(128, 128, 255)), 0) << "pixels of the empty bar";
    }
}

TEST_F(SmallThingsTest, LabelsAndCountsInWords) {
    frmReelkin& window = Start();
    EXPECT_EQ(window.lblInfo(3)->text(), "&Handler:");
    EXPECT_EQ(window.lblInfo(2)->text(), "Bits/pixel:");
    window.Command1()->click();
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_TRUE(ui_.Messages()[0].text.endsWith("You have used this tool 1 time."))
        << ui_.Messages()[0].text.toStdString();
    ui_.ClearRecords();
    Start().Command1()->click();
    EXPECT_TRUE(ui_.Messages()[0].text.endsWith("You have used this tool 2 times."));
}

TEST_F(SmallThingsTest, EnterPressesNextExceptOnAButtonOrAList) {
    const QString pictures = testenv::MakeFolder("pictures");
    MakeFiles(pictures, {"1.bmp"});
    frmReelkin& window = Start(pictures);
    QApplication::setActiveWindow(&window);
    window.txtAVIFile()->setText("clip");
    struct Step {
        const char* where;
        QWidget* (*control)(frmReelkin&);
        int pageAfter;
    };
    const Step steps[] = {
        {"on \"...\"", [](frmReelkin& w) -> QWidget* { return w.cmdPick(); }, 0},
        {"in the duration box", [](frmReelkin& w) -> QWidget* { return w.txtFrameDuration(); }, 1},
        {"in the compressor list", [](frmReelkin& w) -> QWidget* { return w.cboHandler(); }, 1},
        {"on Back", [](frmReelkin& w) -> QWidget* { return w.cmdBack(); }, 1},
        {"on the page itself", [](frmReelkin& w) -> QWidget* { return w.picTab(1); }, 2},
        {"in the folder box", [](frmReelkin& w) -> QWidget* { return w.txtDirectory(); }, 3},
        {"on the last page, where Next is off", [](frmReelkin& w) -> QWidget* { return w.picTab(3); }, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.where);
        QWidget* control = step.control(window);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_EQ(window.State().currentPage, step.pageAfter);
    }
    // The keypad's Enter too, and not with a modifier.
    window.ChangePage(-1);
    window.txtDirectory()->setFocus();
    QTest::keyClick(window.txtDirectory(), Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(window.State().currentPage, 2);
    QTest::keyClick(window.txtDirectory(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window.State().currentPage, 3);
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(SmallThingsTest, TildeInTheFolderBoxIsTheHomeFolder) {
    const QString home = QDir::homePath();
    QDir().mkpath(home + "/Pictures/trip");
    MakeFiles(home + "/Pictures/trip", {"a.bmp", "b.bmp"});
    MakeFiles(home, {"c.bmp"});
    frmReelkin& window = Start();
    window.txtAVIFile()->setText("clip");
    window.ChangePage(+1);
    window.ChangePage(+1);
    ASSERT_EQ(window.State().currentPage, 2);

    // Enter in the box checks the folder (and, as on every page, goes on).
    window.txtDirectory()->setFocus();
    window.txtDirectory()->setText("~/Pictures/trip");
    QTest::keyClick(window.txtDirectory(), Qt::Key_Return);
    EXPECT_EQ(window.txtDirectory()->text(), home + "/Pictures/trip");
    EXPECT_EQ(window.State().currentPage, 3);
    EXPECT_TRUE(window.lblSummary()->text().endsWith("\t" + home + "/Pictures/trip"));

    // Next with "~" alone.
    window.ChangePage(-1);
    window.txtDirectory()->setText("~");
    window.cmdNext()->click();
    EXPECT_EQ(window.txtDirectory()->text(), home);
    EXPECT_EQ(window.State().currentPage, 3);

    // A "~" inside a name is a name.
    window.ChangePage(-1);
    window.txtDirectory()->setText(home + "/~nothing");
    window.cmdNext()->click();
    EXPECT_EQ(window.txtDirectory()->text(), home + "/~nothing");
    EXPECT_EQ(window.State().currentPage, 2);
}

TEST_F(SmallThingsTest, TheFolderPageCountsThePicturesOnceChecked) {
    struct Case {
        const char* what;
        QStringList files;
        QString shown;
    };
    const Case cases[] = {
        {"bitmaps and three JPEGs", {"1.bmp", "2.BMP", "a.jpg", "b.jpeg", "c.JPG", "x.txt"}, "5 pictures"},
        {"two JPEGs do not take part", {"1.bmp", "a.jpg", "b.jpg"}, "1 picture"},
        {"every PNG, TIFF and WebP takes part", {"a.png", "b.TIF", "c.tiff", "d.webp", "e.jpg"}, "4 pictures"},
        {"nothing", {"notes.txt"}, "0 pictures"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testenv::MakeFolder("pictures");
        MakeFiles(folder, c.files);
        frmReelkin& window = Start(folder);
        auto* status = window.findChild<QLabel*>("Label2");
        window.txtAVIFile()->setText("clip");
        window.ChangePage(+1);
        window.ChangePage(+1);  // entering the page checks the folder
        EXPECT_EQ(status->text(), c.shown);
        EXPECT_EQ(status->toolTip(), "The pictures counted: .bmp, .png, .tif, .tiff or .webp pictures, or "
                                     "three or more .jpg pictures.");

        // Another folder typed: the count goes until that folder is checked.
        const QString other = testenv::MakeFolder("other");
        MakeFiles(other, {"only.bmp"});
        window.txtDirectory()->setFocus();
        QTest::keyClicks(window.txtDirectory(), "/");
        EXPECT_EQ(status->text(), "");
        window.txtDirectory()->setText(other);
        window.cmdNext()->setFocus();  // leaving the box checks it
        EXPECT_EQ(status->text(), "1 picture");
    }
}

}  // namespace
}  // namespace wizardtest
