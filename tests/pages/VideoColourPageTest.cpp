// SPDX-License-Identifier: GPL-3.0-or-later
// The video and colour page: the depth's suggested compressor, the palette and the page check.
#include "tests/app/WizardFixture.h"

#include "avi/cAVICreator.h"
#include "pages/VideoColourPage.h"
#include "palette/cPalette.h"
#include "platform/ui/PictureBox.h"

#include <QLabel>

namespace wizardtest {
namespace {

class VideoColourPageTest : public WizardTest {
protected:
    frmReelkin& StartOnPage1() {
        frmReelkin& window = Start();
        NextFromPage0("clip", "50");
        EXPECT_EQ(window.State().currentPage, 1);
        ui_.ClearRecords();
        return window;
    }
    VideoColourPage& Page() { return Window().videoPage(); }
};

TEST_F(VideoColourPageTest, ListsTheCatalogueAndTheDepths) {
    frmReelkin& window = Start();
    QStringList handlers;
    for (int i = 0; i < window.cboHandler()->count(); ++i) handlers << window.cboHandler()->itemText(i);
    EXPECT_EQ(handlers, (QStringList{"DIB  (Uncompressed frames)", "MJPG (Motion JPEG)",
                                     "FMP4 (MPEG-4 part 2)"}));
    EXPECT_EQ(window.cboBitsPerPixel()->count(), 2);
    EXPECT_EQ(window.cboBitsPerPixel()->itemData(0).toInt(), 8);
    EXPECT_EQ(window.cboBitsPerPixel()->itemData(1).toInt(), 24);
    EXPECT_EQ(Page().cboPalette()->currentText(), "16 Colour");
    EXPECT_EQ(Page().cboPalette()->count(), 4);
    for (QWidget* hidden : std::initializer_list<QWidget*>{Page().lblPalette(), Page().cboPalette(),
                                                           Page().cmdLoadPalette(), Page().picPalette()}) {
        EXPECT_FALSE(hidden->isVisibleTo(window.picTab(1))) << hidden->objectName().toStdString();
    }
}

TEST_F(VideoColourPageTest, ChoosingADepthSelectsItsSuggestedCompressor) {
    struct Case {
        const char* what;
        int32_t suggestedFor8, suggestedFor24;
        int depth;
        int expectedHandler;
    };
    const Case cases[] = {{"8 bits", Code("DIB "), Code("MJPG"), 0, 0},
                          {"24 bits", Code("DIB "), Code("MJPG"), 1, 1},
                          {"24 bits, none located", Code("DIB "), 0, 1, -1},
                          {"24 bits, located but not listed", Code("DIB "), Code("XVID"), 1, -1},
                          {"8 bits, none located", 0, Code("MJPG"), 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        compressors_.suggestedFor8 = c.suggestedFor8;
        compressors_.suggestedFor24 = c.suggestedFor24;
        frmReelkin& window = StartOnPage1();
        // A compressor picked by hand is replaced by the suggestion.
        window.cboBitsPerPixel()->setCurrentIndex(1 - c.depth);
        window.cboHandler()->setCurrentIndex(2);
        window.cboBitsPerPixel()->setCurrentIndex(c.depth);
        EXPECT_EQ(window.cboHandler()->currentIndex(), c.expectedHandler);
    }
}

TEST_F(VideoColourPageTest, TheHiddenPaletteControlsFollowTheDepth) {
    frmReelkin& window = StartOnPage1();
    const std::shared_ptr<cPalette> palette = window.aviWriter().Palette();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->Count(), 16);
    platform::PictureBox* preview = Page().picPalette();
    int32_t stride = 0;
    const auto pixel = [&](int x, int y) {
        return platform::gdi::BitmapPixels32(preview->Image(), &stride)[y * stride + x];
    };
    const uint32_t background = pixel(preview->InnerWidth() - 1, preview->InnerHeight() - 1);
    // One row of 16 boxes, each 270 twips (18 pixels) wide, in the palette's colours.
    const auto expectRowOfColours = [&] {
        for (int i = 0; i < 16; ++i) {
            const uint32_t expected = uint32_t(palette->Red(i)) << 16 |
                                      uint32_t(palette->Green(i)) << 8 | palette->Blue(i);
            EXPECT_EQ(pixel(i * 18 + 9, 0), expected) << "colour " << i;
        }
        EXPECT_EQ(pixel(9, 10), background);
    };

    window.cboBitsPerPixel()->setCurrentIndex(0);
    expectRowOfColours();
    EXPECT_TRUE(Page().cboPalette()->isEnabled());
    EXPECT_FALSE(Page().cmdLoadPalette()->isEnabled());
    const QColor enabledText = Page().lblPalette()->palette().color(QPalette::WindowText);

    window.cboBitsPerPixel()->setCurrentIndex(1);
    EXPECT_FALSE(Page().cboPalette()->isEnabled());
    EXPECT_EQ(pixel(9, 0), background);
    EXPECT_NE(Page().lblPalette()->palette().color(QPalette::WindowText), enabledText);

    // The palette handed over is the writer's for the rest of the run, not a copy.
    window.cboBitsPerPixel()->setCurrentIndex(0);
    EXPECT_EQ(window.aviWriter().Palette(), palette);
}

TEST_F(VideoColourPageTest, TheCheckReportsAMissingChoice) {
    struct Case {
        int handler, depth;
        QString message;
        const char* focus;
    };
    const Case cases[] = {{-1, 1, "Must choose a video handler to write with.", "cboHandler"},
                          {-1, -1, "Must choose a video handler to write with.", "cboHandler"},
                          {2, -1, "Must choose a colour depth for the AVI.", "cboBitsPerPixel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        frmReelkin& window = StartOnPage1();
        window.cboBitsPerPixel()->setCurrentIndex(c.depth);
        window.cboHandler()->setCurrentIndex(c.handler);
        window.cmdNext()->click();
        ASSERT_EQ(ui_.Messages().size(), 1u);
        EXPECT_EQ(ui_.Messages().front().text, c.message);
        EXPECT_EQ(window.focusWidget()->objectName(), c.focus);
        EXPECT_EQ(window.State().currentPage, 1);
        EXPECT_EQ(window.aviWriter().bitsPerPixel(), 0);
        EXPECT_EQ(window.aviWriter().VideoHandlerFourCC(), 0);
    }
}

TEST_F(VideoColourPageTest, APassingCheckWritesTheDepthAndTheCompressor) {
    frmReelkin& window = StartOnPage1();
    window.cboBitsPerPixel()->setCurrentIndex(0);
    window.cboHandler()->setCurrentIndex(2);
    window.cmdNext()->click();
    EXPECT_TRUE(ui_.Messages().empty());
    EXPECT_EQ(window.State().currentPage, 2);
    EXPECT_EQ(window.aviWriter().bitsPerPixel(), 8);
    EXPECT_EQ(window.aviWriter().VideoHandlerFourCC(), Code("FMP4"));
}

TEST_F(VideoColourPageTest, AnEmptyCatalogueKeepsThePage) {
    compressors_.entries.clear();
    frmReelkin& window = StartOnPage1();
    EXPECT_EQ(window.cboHandler()->count(), 0);
    window.cmdNext()->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Must choose a video handler to write with."});
    EXPECT_EQ(window.State().currentPage, 1);
}

}  // namespace
}  // namespace wizardtest
