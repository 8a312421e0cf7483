// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the window frame and of pages 0 and 3, at their places in twips.
#include "app/frmReelkin.h"
#include "app/WindowFonts.h"
#include "forms/Artwork.h"
#include "forms/ControlLayout.h"
#include "forms/Decorations.h"
#include "forms/WindowColours.h"
#include "pages/SourceImagesPage.h"
#include "pages/VideoColourPage.h"
#include "platform/core/ProgramInfo.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/UserInterface.h"
#include "run/CreationRun.h"
#include "run/MainPageRules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
// Builds the window's child widgets once and wires their signals to the window's member functions.
// CreateControls drives the rest: it makes the frame and four page boxes, puts the two page
// objects into boxes 1 and 2, and fills boxes 0 and 3 directly. The frame has to come first
// because the other steps use picTab_ as parents. Creation order matters within a parent too,
// since later siblings lie on top and Qt's default Tab order follows it. The small helpers give
// labels, buttons and images their common settings.
void SetTextColour(QWidget* control, const QColor& colour) {
    QPalette palette = control->palette();
    // With no colour group given, this sets the role for active, inactive and disabled alike, so
    // the text keeps its colour when the window loses focus. Starting from the control's own
    // palette keeps its other roles.
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top,
                  int width, int height) {
    auto* label = MakeControl<QLabel>(parent, name, left, top, width, height);
    label->setText(text);
    // QLabel centres text vertically by default; top alignment makes wrapped text start at the
    // label's upper edge. lblStage_ overrides this after creation.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* button = MakeControl<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    // An auto-default QPushButton takes Enter as a press while it has the focus; this turns that
    // off.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeDecoration(QWidget* parent, const QString& name, artwork::Motif motif, int left,
                       int top, int width, int height) {
    auto* image = MakeControl<QLabel>(parent, name, left, top, width, height);
    artwork::DecorateWhenShown(image, motif);
    // Lets clicks on the image reach the page beneath it, which takes the focus on a click.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

// Indices to pass to GetSysColor, not colour values.
constexpr int kColorButtonShadow = 16;
constexpr int kColorButtonHighlight = 20;
}  // namespace

// Needs aviWriter_, videoHandlers_ and memDC_ to be set already, because they are dereferenced
// here for the pages.
void frmReelkin::CreateControls() {
    setWindowTitle(QStringLiteral("Reelkin v") + platform::ProgramVersion());
    setWindowIcon(artwork::WindowIcon());
    // CustomizeWindowHint drops the default title bar hints, so just the ones listed apply: a
    // close button, but no minimise or maximise. Call this before the window is shown, since
    // setWindowFlags hides a visible window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowFont());

    CreateFrameControls();
    CreatePage0Controls();
    // The unique_ptr members are destroyed before QWidget's destructor deletes the child widgets,
    // so both page objects go while their picTab boxes still exist.
    videoPage_ = std::make_unique<VideoColourPage>(picTab_[1], *aviWriter_, *videoHandlers_);
    sourcePage_ = std::make_unique<SourceImagesPage>(picTab_[2], sourceBmp_, *memDC_,
                                                     platform::Ui());
    // Passing `this` as the context ends the connection with the window, so the lambda cannot run
    // on a destroyed one.
    connect(sourcePage_.get(), &SourceImagesPage::ImagesChecked, this,
            [this] { state_.imagesChecked = true; });
    // These three calls hand the page CreationRun's own rules for counting and finding pictures,
    // so the page needs no second copy that could drift from the run's.
    sourcePage_->SetPictureCount(&CreationRun::PictureCount);
    sourcePage_->SetCountedKinds(CreationRun::CountedKinds());
    sourcePage_->SetFirstPicture(&CreationRun::FirstPicture);
    CreatePage3Controls();

    // The button row above everything the pages hold.
    for (QWidget* button : {command1_, cmdBack_, cmdNext_, cmdCancel_}) button->raise();
}

void frmReelkin::CreateFrameControls() {
    picWizard_ = MakeControl<platform::PictureBox>(this, QStringLiteral("picWizard"), 60, 60,
                                                   1515, 3255);
    // The picture is made for the box's actual size, so the box must have its place first.
    picWizard_->SetPicture(artwork::WizardPicture(picWizard_->size()));

    lblStage_ = MakeLabel(this, QStringLiteral("lblStage"), QStringLiteral(" Main AVI Options"),
                          1620, 60, 5535, 255);
    lblStage_->setFont(StageFont());
    lblStage_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetBackground(lblStage_, forms::kStageBlue);
    SetTextColour(lblStage_, ColourFromColorRef(platform::gdi::GetSysColor(kColorButtonHighlight)));

    // Each page waits outside the visible area until ChangePage moves it in.
    static constexpr int kDesignPlaces[4][4] = {{1620, 360, 5535, 2955},
                                                {7860, 300, 5595, 3015},
                                                {7860, 3360, 5595, 3015},
                                                {7860, 6420, 5595, 3015}};
    for (int i = 0; i < 4; ++i) {
        // Horizontally the frame spans 7200 twips, as linSep_ does. Page 0 starts at 1620, inside
        // it; the others start at 7860, beyond its right edge. All four begin hidden.
        const auto& place = kDesignPlaces[i];
        auto* page = MakeControl<platform::PictureBox>(
            this, QStringLiteral("picTab(%1)").arg(i), place[0], place[1], place[2], place[3]);
        page->SetBorder(true);
        // A click on an empty part of the page takes the focus from a text box, while Tab skips
        // the page itself.
        page->setFocusPolicy(Qt::ClickFocus);
        // Sends the page's events through frmReelkin::eventFilter before the page handles them.
        page->installEventFilter(this);
        page->hide();
        picTab_[size_t(i)] = page;
    }

    // 15 twips are one pixel at 96 dpi, so this is a hairline above the button row.
    linSep_ = MakeControl<QWidget>(this, QStringLiteral("linSep"), 0, 3360, 7200, 15);
    SetBackground(linSep_, platform::gdi::GetSysColor(kColorButtonShadow));

    // The caption is empty because the button shows an icon; the tool tip carries its name.
    command1_ = MakeButton(this, QStringLiteral("Command1"), QString(), 60, 3420, 435, 435);
    command1_->setIcon(artwork::AboutIcon());
    command1_->setIconSize(QSize(20, 20));
    command1_->setToolTip(tr("About Reelkin"));
    cmdBack_ = MakeButton(this, QStringLiteral("cmdBack"), QStringLiteral("< &Back"), 3360, 3420,
                          1215, 435);
    cmdNext_ = MakeButton(this, QStringLiteral("cmdNext"), QStringLiteral("&Next >"), 4620, 3420,
                          1215, 435);
    cmdCancel_ = MakeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Exit"), 5940, 3420,
                            1215, 435);

    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdBack_, &QPushButton::clicked, this, [this] { ChangePage(-1); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { ChangePage(+1); });
    // Goes through closeEvent like the title bar's close button, so leaving during a run gets the
    // same treatment.
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { close(); });
    // cmdCancel is the window's cancel button: Esc presses it (app/WizardKeyboard).
}

void frmReelkin::CreatePage0Controls() {
    QWidget* page = picTab_[0];
    auto* welcome = MakeLabel(page, QStringLiteral("lblInfo(10)"),
                              QStringLiteral("Welcome to the AVI Creation Wizard.\n"
                                             "This wizard guides you through the steps needed "
                                             "to create an AVI from your bitmap images."),
                              60, 60, 5355, 855);
    welcome->setWordWrap(true);

    auto* nameLabel = MakeLabel(page, QStringLiteral("lblInfo(1)"), QStringLiteral("AVI Name:"),
                                60, 840, 915, 255);
    // An explicitly hidden child stays hidden when its page is shown, so the name label and
    // txtName_ never appear along with page 0. The field still exists for code that uses
    // txtName().
    nameLabel->hide();
    txtName_ = MakeControl<QLineEdit>(page, QStringLiteral("txtName"), 1080, 780, 4095, 315);
    txtName_->hide();

    MakeLabel(page, QStringLiteral("lblInfo(0)"), QStringLiteral("File name:"), 60, 1140, 915,
              255);
    txtAVIFile_ = MakeControl<QLineEdit>(page, QStringLiteral("txtAVIFile"), 1080, 1080, 4095, 315);
    txtAVIFile_->setToolTip(
        QStringLiteral("Name (and optional folder) of the avi file you want to create"));
    cmdPick_ = MakeButton(page, QStringLiteral("cmdPick"), QStringLiteral("..."), 5160, 1080, 350,
                          315);
    cmdPick_->setToolTip(QStringLiteral("Browse for an existing avi file"));
    connect(cmdPick_, &QPushButton::clicked, this, [this] { cmdPick_Click(); });

    MakeLabel(page, QStringLiteral("lblInfo(5)"), QStringLiteral("Frame (ms):"), 60, 1680, 1095,
              255);
    txtFrameDuration_ =
        MakeControl<QLineEdit>(page, QStringLiteral("txtFrameDuration"), 1080, 1620, 615, 315);
    txtFrameDuration_->setText(QString::number(kDefaultFrameDuration));
    // Limits the length, not the content: 9999 is the largest number that fits, but letters can
    // still be typed. A default of more than four digits would be cut here.
    txtFrameDuration_->setMaxLength(4);

    // Ours: the sound put under the pictures, left of the decorations.
    MakeLabel(page, QStringLiteral("lblSoundtrack"), QStringLiteral("Soundtrack:"), 60, 2220,
              1095, 255);
    txtSoundtrack_ =
        MakeControl<QLineEdit>(page, QStringLiteral("txtSoundtrack"), 1080, 2160, 2775, 315);
    txtSoundtrack_->setToolTip(
        QStringLiteral("Sound file to put under the pictures (leave empty for none)"));
    cmdPickSoundtrack_ = MakeButton(page, QStringLiteral("cmdPickSoundtrack"),
                                    QStringLiteral("..."), 3840, 2160, 350, 315);
    cmdPickSoundtrack_->setToolTip(QStringLiteral("Browse for a sound file"));
    connect(cmdPickSoundtrack_, &QPushButton::clicked, this, [this] { cmdPickSoundtrack_Click(); });

    MakeDecoration(page, QStringLiteral("Image1"), artwork::Motif::Reel, 4320, 1740, 795, 825);
    // Overlaps the reel, which spans 4320 to 5115 while this starts at 4680; being made later, the
    // clapper is drawn in front.
    MakeDecoration(page, QStringLiteral("Image2"), artwork::Motif::Clapper, 4680, 1980, 795, 960);
}

void frmReelkin::CreatePage3Controls() {
    QWidget* page = picTab_[3];
    auto* heading = MakeLabel(page, QStringLiteral("lblInfo(9)"), QStringLiteral("Summary:"), 300,
                              0, 5355, 255);
    SetTextColour(heading, QColor(0, 0, 192));
    lblSummary_ = MakeLabel(page, QStringLiteral("lblSummary"), QStringLiteral("Summary:"), 960,
                            180, 4455, 1815);
    lblSummary_->setWordWrap(true);
    // Keeps QLabel from guessing at rich text: a file name such as a<b>.avi is shown as typed.
    lblSummary_->setTextFormat(Qt::PlainText);
    SetTextColour(lblSummary_, QColor(0, 0, 128));
    MakeLabel(page, QStringLiteral("lblInfo(11)"),
              QStringLiteral("Click Create to build the AVI and write it to the file>"), 60, 2280,
              5355, 255);
    MakeDecoration(page, QStringLiteral("Image5"), artwork::Motif::Film, 60, 1140, 915, 975);
    MakeDecoration(page, QStringLiteral("Image9"), artwork::Motif::Photos, 180, 540, 795, 960);

    // View and Explore lie beneath Create: they can be used only while Create is hidden.
    cmdView_ = MakeButton(page, QStringLiteral("cmdView"), QStringLiteral("View Avi"), 3780, 1980,
                          855, 495);
    cmdView_->setToolTip(QStringLiteral("View created avi"));
    cmdExplore_ = MakeButton(page, QStringLiteral("cmdExplore"), QStringLiteral("Explore"), 4620,
                             1980, 795, 495);
    cmdExplore_->setToolTip(QStringLiteral("Explore video folder"));
    // Must be made after the two buttons above to lie on top of them. It spans 3780 to 5490 and
    // they span 3780 to 5415, so it covers both completely.
    cmdCreate_ = MakeButton(page, QStringLiteral("cmdCreate"), QStringLiteral("&Create"), 3780,
                            1980, 1710, 495);
    connect(cmdView_, &QPushButton::clicked, this, [this] { cmdView_Click(); });
    connect(cmdExplore_, &QPushButton::clicked, this, [this] { cmdExplore_Click(); });
    connect(cmdCreate_, &QPushButton::clicked, this, [this] { cmdCreate_Click(); });

    picPercent_ =
        MakeControl<platform::PictureBox>(page, QStringLiteral("picPercent"), 0, 2580, 5520, 375);
    // The border has to be set before InnerOffset and InnerHeight are read below, as both allow
    // for it.
    picPercent_->SetBorder(true);
    picPercent_->SetBackColor(platform::gdi::RGB(255, 255, 255));
    lblPercent_ = MakeControl<QLabel>(picPercent_, QStringLiteral("lblPercent"), 0, 0, 15, 350);
    SetBackground(lblPercent_, forms::kStageBlue);
    // Made after lblPercent_, so the progress text stays in front as the bar widens beneath it.
    lbltodo_ = MakeControl<QLabel>(picPercent_, QStringLiteral("lbltodo"), 1980, 30, 3195, 255);
    // Places inside the bar's frame count from its inner area, past the border.
    for (QWidget* inside : {static_cast<QWidget*>(lblPercent_), static_cast<QWidget*>(lbltodo_)}) {
        inside->move(inside->pos() + QPoint(picPercent_->InnerOffset(), picPercent_->InnerOffset()));
    }
    // The bar starts empty (its design width is a pixel, a sliver beside the frame) and stays
    // inside the frame's inner area.
    lblPercent_->resize(0, std::min(lblPercent_->height(), picPercent_->InnerHeight()));
}
