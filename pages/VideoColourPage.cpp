// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/VideoColourPage.h"

#include "avi/cAVICreator.h"
#include "codecs/cVideoHandlers.h"
#include "forms/Decorations.h"
#include "forms/ControlLayout.h"
#include "palette/cPalette.h"
#include "platform/ui/PictureBox.h"
#include "run/FrameChoices.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
// Fills the lists of the video page, keeps dependent controls in step with the chosen depth, and
// passes the checked choices on. Choosing a depth selects its suggested handler and enables or
// disables the palette controls; a palette choice goes straight to the AVI writer and is drawn
// from there. The handler list shows the handlers in their own order, so a list index is always
// one less than the handler's number. Frame size and fit stay in the lists until CheckVideoPage
// accepts the page, and FrameSummary reports only those accepted values, while the settings
// methods read the lists as they stand.
constexpr int32_t kColourWindowText = int32_t(0x80000008u);
constexpr int32_t kColourButtonShadow = int32_t(0x80000010u);
// The position of "Custom" in FillPaletteList, counted from 0; reordering that list means changing
// this too.
constexpr int kCustomPalette = 3;
constexpr double kPaletteBoxHeight = 16;  // twips, for palettes of up to 16 colours

// The frame size list: the first picture's size, then the common video sizes; any other size is
// typed into its box.
const QString kFirstPictureSize = QStringLiteral("First picture's size");
constexpr QSize kListedFrameSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};

// A size as the list shows it.
QString ShownSize(QSize size) {
    // The size is read back from the box's text by FrameSizeFromText, so this form, for example
    // "1280 x 720", has to remain one that it accepts.
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// `mode` travels as the list line's data and `text` is only for display, so the wording can change
// without affecting stored settings, which use FitName.
struct FitLine {
    FrameFit::Mode mode;
    const char* text;
};
// The list shows these in this order and starts on the first, so None has to stay at the top to be
// the default.
const FitLine kFitLines[] = {
    {FrameFit::Mode::None, "None (top left, cropped or padded)"},
    {FrameFit::Mode::Contain, "Contain (whole picture, black borders)"},
    {FrameFit::Mode::Cover, "Cover (fills the frame, edges cropped)"},
};

// Takes an OLE colour code, in which the high bit marks an index into the system colours, and
// resolves it to the actual colour. `colour` starts at 0 so that it has a defined value whatever
// the call does.
QColor SystemColour(int32_t oleColour) {
    platform::gdi::COLORREF colour = 0;
    platform::gdi::OleTranslateColor(oleColour, nullptr, &colour);
    return ColourFromColorRef(colour);
}

// A length in twips as a whole number (halves to even), as the runtime converts it.
int32_t WholeTwips(double twips) { return int32_t(std::nearbyint(twips)); }
}  // namespace

VideoColourPage::VideoColourPage(QWidget* container, cAVICreator& writer,
                                 cVideoHandlers& handlers)
    : QObject(container), writer_(writer), handlers_(handlers) {
    CreateControls(container);
}

VideoColourPage::~VideoColourPage() = default;

void VideoColourPage::CreateControls(QWidget* picTab1) {
    auto* handlerLabel = MakeControl<QLabel>(picTab1, QStringLiteral("lblInfo(3)"), 60, 240, 915, 255);
    handlerLabel->setText(QStringLiteral("&Handler:"));
    cboHandler_ = MakeControl<QComboBox>(picTab1, QStringLiteral("cboHandler"), 1080, 180, 4455, 315);
    handlerLabel->setBuddy(cboHandler_);

    auto* depthLabel = MakeControl<QLabel>(picTab1, QStringLiteral("lblInfo(2)"), 60, 780, 915, 255);
    depthLabel->setText(QStringLiteral("Bits/pixel:"));
    cboBitsPerPixel_ =
        MakeControl<QComboBox>(picTab1, QStringLiteral("cboBitsPerPixel"), 1080, 720, 4455, 315);

    // The palette controls exist, and follow the depth, but are never shown.
    lblPalette_ = MakeControl<QLabel>(picTab1, QStringLiteral("lblPalette"), 60, 1320, 915, 255);
    lblPalette_->setText(QStringLiteral("Palette:"));
    // This row has the same position as the frame size row below, so showing the palette controls
    // would put them on top of it.
    lblPalette_->hide();
    cboPalette_ = MakeControl<QComboBox>(picTab1, QStringLiteral("cboPalette"), 1080, 1260, 4455, 315);
    cboPalette_->hide();
    cboPalette_->setEnabled(false);
    cmdLoadPalette_ =
        MakeControl<QPushButton>(picTab1, QStringLiteral("cmdLoadPalette"), 1080, 3000, 975, 375);
    cmdLoadPalette_->setText(QStringLiteral("&Load..."));
    cmdLoadPalette_->hide();
    cmdLoadPalette_->setEnabled(false);
    picPalette_ =
        MakeControl<platform::PictureBox>(picTab1, QStringLiteral("picPalette"), 360, 2760, 4335, 1335);
    // PaintPalettePreview computes its boxes in twips, so the box has to measure and draw in
    // twips.
    picPalette_->SetScaleMode(platform::PictureBox::ScaleMode::Twips);
    picPalette_->hide();
    picPalette_->setEnabled(false);

    // Below the depth, at the same spacing, and narrower: clear of the pictures at the right.
    auto* sizeLabel = MakeControl<QLabel>(picTab1, QStringLiteral("lblFrameSize"), 60, 1320, 915, 255);
    sizeLabel->setText(QStringLiteral("Frame &size:"));
    cboFrameSize_ = MakeControl<QComboBox>(picTab1, QStringLiteral("cboFrameSize"), 1080, 1260, 2895, 315);
    cboFrameSize_->setEditable(true);
    // A typed size stays in the edit field only; pressing Enter does not add it to the list, which
    // would otherwise gain a line without size data.
    cboFrameSize_->setInsertPolicy(QComboBox::NoInsert);
    sizeLabel->setBuddy(cboFrameSize_);
    auto* fitLabel = MakeControl<QLabel>(picTab1, QStringLiteral("lblFit"), 60, 1860, 915, 255);
    fitLabel->setText(QStringLiteral("F&it:"));
    cboFit_ = MakeControl<QComboBox>(picTab1, QStringLiteral("cboFit"), 1080, 1800, 2895, 315);
    fitLabel->setBuddy(cboFit_);
    // The frame lists are filled here, with the controls; the handler, depth and palette lists
    // wait for their own Fill calls.
    FillFrameLists();

    auto* image3 = MakeControl<QLabel>(picTab1, QStringLiteral("Image3"), 4500, 1860, 930, 1005);
    artwork::DecorateWhenShown(image3, artwork::Motif::Palette);
    auto* image8 = MakeControl<QLabel>(picTab1, QStringLiteral("Image8"), 4020, 1980, 795, 960);
    artwork::DecorateWhenShown(image8, artwork::Motif::Monitor);
    // The two pictures overlap: this one spans 4020 to 4815 across and Image3 starts at 4500.
    // Lowering it keeps Image3 in front.
    image8->lower();

    connect(cboBitsPerPixel_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that nothing is selected, and there is no depth to act on.
        if (index >= 0) cboBitsPerPixel_Click();
    });
    connect(cboPalette_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) cboPalette_Click();
    });
}

void VideoColourPage::FillHandlerList() {
    QStringList lines;
    // Handlers are numbered from 1 and list lines from 0. No handler may be skipped or sorted
    // here, because RestoreHandler and CheckVideoPage find the handler as the list index plus one.
    for (int32_t i = 1; i <= handlers_.HandlerCount(); ++i) {
        const auto handler = handlers_.Handler(i);
        lines << handler->Name() + QStringLiteral(" (") + handler->Description() +
                     QStringLiteral(")");
    }
    FillList(cboHandler_, lines);
}

void VideoColourPage::FillBitsPerPixelList() {
    FillList(cboBitsPerPixel_, {QStringLiteral("8 Bits/Pixel"), QStringLiteral("24 Bits/Pixel")},
             {8, 24});
    // Selecting a depth also selects a handler, so the handler list should be filled before this
    // one; in an empty list no line can be selected.
    cboBitsPerPixel_->setCurrentIndex(0);
}

void VideoColourPage::FillPaletteList() {
    FillList(cboPalette_, {QStringLiteral("16 Colour"), QStringLiteral("Halftone"),
                           QStringLiteral("Websafe"), QStringLiteral("Custom")});
    cboPalette_->setCurrentIndex(0);
}

void VideoColourPage::FillFrameLists() {
    QStringList sizes{kFirstPictureSize};
    // The first line carries a default QSize, which counts as empty and stands for the first
    // picture's size. RestoreFrameChoices finds this line by searching for that same value.
    QList<QVariant> sizeData{QSize()};
    for (const QSize size : kListedFrameSizes) {
        sizes << ShownSize(size);
        sizeData << size;
    }
    FillList(cboFrameSize_, sizes, sizeData);
    cboFrameSize_->setCurrentIndex(0);
    QStringList fits;
    QList<QVariant> fitData;
    for (const FitLine& line : kFitLines) {
        fits << QString::fromLatin1(line.text);
        fitData << int(line.mode);
    }
    FillList(cboFit_, fits, fitData);
    cboFit_->setCurrentIndex(0);
}

// Uses the values kept by the last successful check, so a change made in the lists since then does
// not show here.
QString VideoColourPage::FrameSummary() const {
    const QString size = frameSize_.isEmpty() ? kFirstPictureSize : ShownSize(frameSize_);
    return QStringLiteral("Frame size: ") + size + QStringLiteral(", fit: ") + FitName(fit_);
}

QString VideoColourPage::FrameSizeSetting() const {
    // The text is read and not the line's data, because typing into an editable box does not
    // change the selected line, whose data could belong to another size.
    const QString text = cboFrameSize_->currentText();
    if (text == kFirstPictureSize) return QString();
    QString ignored;
    // A text that cannot be read as a size is written as the empty size, and the reason is dropped
    // since nobody is being asked to correct it here.
    return FrameSizeToText(FrameSizeFromText(text, &ignored).value_or(QSize()));
}

QString VideoColourPage::FitSetting() const {
    return FitName(FrameFit::Mode(cboFit_->currentData().toInt()));
}

void VideoColourPage::RestoreFrameChoices(const QString& frameSize, const QString& fit) {
    QString ignored;
    // Blank and unreadable texts both become the default QSize, which then matches the first line
    // of the list.
    const QSize size = frameSize.trimmed().isEmpty()
                           ? QSize()
                           : FrameSizeFromText(frameSize, &ignored).value_or(QSize());
    const int listed = cboFrameSize_->findData(size);
    if (listed >= 0) {
        cboFrameSize_->setCurrentIndex(listed);
    } else {
        // Selecting -1 empties the edit field, so it must come before the text is set. A stored
        // 800 by 600 is not listed and ends up as "800 x 600" typed in the box.
        cboFrameSize_->setCurrentIndex(-1);
        cboFrameSize_->setEditText(ShownSize(size));
    }
    const int fitLine = cboFit_->findData(int(FitFromName(fit).value_or(FrameFit::Mode::None)));
    // findData gives -1 when no line matches; the first line is taken then.
    cboFit_->setCurrentIndex(std::max(fitLine, 0));
}

void VideoColourPage::cboBitsPerPixel_Click() {
    // Any change of depth replaces the handler selected so far, even one that the user picked.
    SelectSuggestedHandler();

    const bool eightBits = cboBitsPerPixel_->currentIndex() == 0;
    QPalette colours = lblPalette_->palette();
    colours.setColor(QPalette::WindowText,
                     SystemColour(eightBits ? kColourWindowText : kColourButtonShadow));
    lblPalette_->setPalette(colours);
    cboPalette_->setEnabled(eightBits);
    // Loading needs both an 8-bit depth and the custom palette line.
    cmdLoadPalette_->setEnabled(eightBits && cboPalette_->currentIndex() == kCustomPalette);
    if (eightBits) {
        PaintPalettePreview();
    } else {
        picPalette_->Cls();
    }
}

// Call this after the depth has been restored, because choosing a depth overwrites the handler. An
// index outside the list, such as one stored when more handlers were present, changes nothing.
void VideoColourPage::RestoreHandler(int listIndex) {
    if (listIndex < 0 || listIndex >= handlers_.HandlerCount()) return;
    const int32_t code = handlers_.Handler(listIndex + 1)->FourCC();
    if (handlers_.CompressesDepth(code, cboBitsPerPixel_->currentData().toInt())) {
        cboHandler_->setCurrentIndex(listIndex);
    } else {
        SelectSuggestedHandler();
    }
}

void VideoColourPage::SelectSuggestedHandler() {
    const int32_t depth = cboBitsPerPixel_->currentData().toInt();
    // IndexForFourCC counts from 1, so subtracting 1 gives the list line. A result of 0 becomes
    // -1, which leaves nothing selected, and CheckVideoPage then refuses the page.
    cboHandler_->setCurrentIndex(
        handlers_.IndexForFourCC(handlers_.SuggestedVideoHandlerFourCC(depth)) - 1);
}

void VideoColourPage::cboPalette_Click() {
    auto palette = std::make_shared<cPalette>();
    palette->Create16Colour();
    // The writer must have the palette before the repaint, because PaintPalettePreview draws what
    // the writer holds.
    writer_.SetPalette(palette);
    cmdLoadPalette_->setEnabled(false);
    PaintPalettePreview();
}

void VideoColourPage::PaintPalettePreview() {
    picPalette_->Cls();
    // Without a palette the box is just left cleared and refreshed.
    if (const std::shared_ptr<cPalette> palette = writer_.Palette()) {
        const double innerWidth = picPalette_->ScaleWidth();
        // Sixteen boxes go in a row and the division drops the remainder: an inner width of 4335
        // gives boxes of 270, which take up 4320.
        const int32_t boxWidth = WholeTwips(innerWidth) / 16;
        const int32_t count = palette->Count();
        const int32_t rows = count / 16;
        // More than 16 colours share the height of the box: 256 colours make 16 rows, and a height
        // of 1335 gives 83 for each.
        const double boxHeight = count <= 16 || rows == 0
                                     ? kPaletteBoxHeight
                                     : double(WholeTwips(picPalette_->ScaleHeight()) / rows);
        double x = 0;
        double y = 0;
        for (int32_t i = 0; i < count; ++i) {
            picPalette_->FillBox(x, y, x + boxWidth, y + boxHeight,
                                 platform::gdi::RGB(palette->Red(i), palette->Green(i),
                                                    palette->Blue(i)));
            x += boxWidth;
            // Starts a new row when another box would not fit. With the widths above, x is 4320
            // after the sixteenth box, and 4320 + 270 exceeds 4335.
            if (x + boxWidth > innerWidth) {
                x = 0;
                y += boxHeight;
            }
        }
    }
    picPalette_->Refresh();
}

// Tests everything before it stores anything, so a refused page leaves the writer and the kept
// frame choices as they were. `control` is set to the list that needs correcting.
bool VideoColourPage::CheckVideoPage(QString& message, QWidget*& control) {
    if (cboHandler_->currentIndex() < 0) {
        message = QStringLiteral("Must choose a video handler to write with.");
        control = cboHandler_;
        return false;
    }
    if (cboBitsPerPixel_->currentIndex() < 0) {
        message = QStringLiteral("Must choose a colour depth for the AVI.");
        control = cboBitsPerPixel_;
        return false;
    }
    // Stays empty when the first picture's size is chosen, which is how FrameSummary recognises
    // that choice.
    QSize frameSize;
    if (cboFrameSize_->currentText() != kFirstPictureSize) {
        // Here the parser's own explanation goes to the user through `message`, unlike in the
        // settings methods, which discard it.
        const auto typed = FrameSizeFromText(cboFrameSize_->currentText(), &message);
        if (!typed) {
            control = cboFrameSize_;
            return false;
        }
        frameSize = *typed;
    }
    frameSize_ = frameSize;
    fit_ = FrameFit::Mode(cboFit_->currentData().toInt());
    writer_.SetBitsPerPixel(cboBitsPerPixel_->currentData().toInt());
    // The handler index was checked above, so adding one gives a valid handler number.
    writer_.SetVideoHandlerFourCC(handlers_.Handler(cboHandler_->currentIndex() + 1)->FourCC());
    return true;
}
