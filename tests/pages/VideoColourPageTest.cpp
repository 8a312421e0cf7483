// SPDX-License-Identifier: GPL-3.0-or-later
// The video and colour page on its own: the depth's suggested compressor, the palette and the
// page check, with the writer it configures and a compressor catalogue of the test's own.
#include "pages/VideoColourPage.h"

#include "avi/cAVICreator.h"
#include "codecs/cVideoHandlers.h"
#include "palette/cPalette.h"
#include "platform/ui/PictureBox.h"
#include "tests/pages/PageHost.h"
#include "tests/support/FakeCompressors.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testcompressors::Code;

// The page writes into writer_, which the tests read back, and gets its compressors through
// handlers_ from compressors_, where a test sets its own entries and suggestions. The members are
// ordered so that page_ is destroyed before the objects it was handed.
class VideoColourPageTest : public ::testing::Test {
protected:
    // The page made in its container and its lists filled, as the wizard's start does.
    VideoColourPage& Start() {
        // The old page goes first, because it was made with the handlers that the next line
        // replaces. Tests change compressors_ before calling Start, as the handlers and lists are
        // built here; writer_ carries over from one call to the next.
        page_.reset();
        handlers_ = std::make_unique<cVideoHandlers>(&compressors_);
        page_ = std::make_unique<VideoColourPage>(host_.container(), writer_, *handlers_);
        page_->FillHandlerList();
        page_->FillBitsPerPixelList();
        page_->FillPaletteList();
        host_.Show();
        host_.ui().ClearRecords();
        return *page_;
    }

    PageHost host_;
    testcompressors::FakeCompressors compressors_;
    cAVICreator writer_;
    std::unique_ptr<cVideoHandlers> handlers_;
    std::unique_ptr<VideoColourPage> page_;
};

TEST_F(VideoColourPageTest, ListsTheCatalogueAndTheDepths) {
    VideoColourPage& page = Start();
    QStringList handlers;
    for (int i = 0; i < page.cboHandler()->count(); ++i) handlers << page.cboHandler()->itemText(i);
    // The order matters beyond this test: others choose a compressor by its row, 0 for DIB, 1 for
    // MJPG and 2 for FMP4, and a depth by row 0 for 8 bits or 1 for 24.
    EXPECT_EQ(handlers, (QStringList{"DIB  (Uncompressed frames)", "MJPG (Motion JPEG)",
                                     "FMP4 (MPEG-4 part 2)"}));
    EXPECT_EQ(page.cboBitsPerPixel()->count(), 2);
    EXPECT_EQ(page.cboBitsPerPixel()->itemData(0).toInt(), 8);
    EXPECT_EQ(page.cboBitsPerPixel()->itemData(1).toInt(), 24);
    EXPECT_EQ(page.cboPalette()->currentText(), "16 Colour");
    EXPECT_EQ(page.cboPalette()->count(), 4);
    for (QWidget* hidden : std::initializer_list<QWidget*>{page.lblPalette(), page.cboPalette(),
                                                           page.cmdLoadPalette(), page.picPalette()}) {
        // isVisibleTo() asks whether the control would show if its container did, so the answer
        // doesn't hinge on the window.
        EXPECT_FALSE(hidden->isVisibleTo(host_.container())) << hidden->objectName().toStdString();
    }
}

TEST_F(VideoColourPageTest, ChoosingADepthSelectsItsSuggestedCompressor) {
    struct Case {
        const char* what;
        int32_t suggestedFor8, suggestedFor24;
        int depth;
        int expectedHandler;
    };
    // The last two columns are rows of the depth and compressor lists. A suggestion of 0 means
    // none was located; that, or a code absent from the list such as XVID, must leave no
    // compressor selected, row -1.
    const Case cases[] = {{"8 bits", Code("DIB "), Code("MJPG"), 0, 0},
                          {"24 bits", Code("DIB "), Code("MJPG"), 1, 1},
                          {"24 bits, none located", Code("DIB "), 0, 1, -1},
                          {"24 bits, located but not listed", Code("DIB "), Code("XVID"), 1, -1},
                          {"8 bits, none located", 0, Code("MJPG"), 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        compressors_.suggestedFor8 = c.suggestedFor8;
        compressors_.suggestedFor24 = c.suggestedFor24;
        VideoColourPage& page = Start();
        // A compressor picked by hand is replaced by the suggestion.
        page.cboBitsPerPixel()->setCurrentIndex(1 - c.depth);
        page.cboHandler()->setCurrentIndex(2);
        // The other depth was selected first because a combo box signals a change only when its
        // row changes. Row 2 is no case's expected result, so a pick left standing would show.
        page.cboBitsPerPixel()->setCurrentIndex(c.depth);
        EXPECT_EQ(page.cboHandler()->currentIndex(), c.expectedHandler);
    }
}

TEST_F(VideoColourPageTest, TheHiddenPaletteControlsFollowTheDepth) {
    VideoColourPage& page = Start();
    const std::shared_ptr<cPalette> palette = writer_.Palette();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->Count(), 16);
    platform::PictureBox* preview = page.picPalette();
    int32_t stride = 0;
    // The call on the left of the brackets fills stride before the index reads it; a rewrite must
    // keep that order.
    const auto pixel = [&](int x, int y) {
        return platform::gdi::BitmapPixels32(preview->Image(), &stride)[y * stride + x];
    };
    // Taken before the test chooses a depth, from the corner below the row of colours.
    const uint32_t background = pixel(preview->InnerWidth() - 1, preview->InnerHeight() - 1);
    // One row of 16 boxes, each 270 twips (18 pixels) wide, in the palette's colours.
    const auto expectRowOfColours = [&] {
        for (int i = 0; i < 16; ++i) {
            // Each box is probed at its middle column, for instance 15 * 18 + 9 = 279 for the last
            // colour. Red goes to bits 16 to 23 to match the pixel.
            const uint32_t expected = uint32_t(palette->Red(i)) << 16 |
                                      uint32_t(palette->Green(i)) << 8 | palette->Blue(i);
            EXPECT_EQ(pixel(i * 18 + 9, 0), expected) << "colour " << i;
        }
        EXPECT_EQ(pixel(9, 10), background);
    };

    page.cboBitsPerPixel()->setCurrentIndex(0);
    expectRowOfColours();
    EXPECT_TRUE(page.cboPalette()->isEnabled());
    EXPECT_FALSE(page.cmdLoadPalette()->isEnabled());
    const QColor enabledText = page.lblPalette()->palette().color(QPalette::WindowText);

    page.cboBitsPerPixel()->setCurrentIndex(1);
    EXPECT_FALSE(page.cboPalette()->isEnabled());
    EXPECT_EQ(pixel(9, 0), background);
    EXPECT_NE(page.lblPalette()->palette().color(QPalette::WindowText), enabledText);

    // The palette handed over is the writer's for the rest of the run, not a copy.
    page.cboBitsPerPixel()->setCurrentIndex(0);
    EXPECT_EQ(writer_.Palette(), palette);
}

TEST_F(VideoColourPageTest, TheCheckNamesAMissingChoiceAndLeavesTheWriterAlone) {
    struct Case {
        int handler, depth;
        QString message;
        const char* control;
    };
    const Case cases[] = {{-1, 1, "Must choose a video handler to write with.", "cboHandler"},
                          {-1, -1, "Must choose a video handler to write with.", "cboHandler"},
                          {2, -1, "Must choose a colour depth for the AVI.", "cboBitsPerPixel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        VideoColourPage& page = Start();
        // The depth comes first, because choosing it selects the suggested compressor and would
        // overwrite the one set for the case. With both missing, the compressor is the one named.
        page.cboBitsPerPixel()->setCurrentIndex(c.depth);
        page.cboHandler()->setCurrentIndex(c.handler);
        QString message;
        QWidget* control = nullptr;
        EXPECT_FALSE(page.CheckVideoPage(message, control));
        EXPECT_EQ(message, c.message);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName(), c.control);
        EXPECT_TRUE(host_.ui().Messages().empty());
        // writer_ serves the whole loop, so a write by an earlier case would show here as well.
        EXPECT_EQ(writer_.bitsPerPixel(), 0);
        EXPECT_EQ(writer_.VideoHandlerFourCC(), 0);
    }
}

TEST_F(VideoColourPageTest, APassingCheckWritesTheDepthAndTheCompressor) {
    VideoColourPage& page = Start();
    page.cboBitsPerPixel()->setCurrentIndex(0);
    page.cboHandler()->setCurrentIndex(2);
    QString message;
    QWidget* control = nullptr;
    EXPECT_TRUE(page.CheckVideoPage(message, control));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(control, nullptr);
    // The depth written is the row's data, 8, not its row number, 0.
    EXPECT_EQ(writer_.bitsPerPixel(), 8);
    EXPECT_EQ(writer_.VideoHandlerFourCC(), Code("FMP4"));
}

TEST_F(VideoColourPageTest, AnEmptyCatalogueFailsTheCheck) {
    // Cleared before Start so that the list is filled from an empty catalogue. No row can then be
    // selected, and the check stops at the compressor whatever the depth.
    compressors_.entries.clear();
    VideoColourPage& page = Start();
    EXPECT_EQ(page.cboHandler()->count(), 0);
    QString message;
    QWidget* control = nullptr;
    EXPECT_FALSE(page.CheckVideoPage(message, control));
    EXPECT_EQ(message, "Must choose a video handler to write with.");
}

}  // namespace
