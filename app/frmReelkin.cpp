// SPDX-License-Identifier: GPL-3.0-or-later
// Start (window load), shutdown (window unload), the settings store and the window's state.
#include "app/frmReelkin.h"

#include "app/AccessibleNames.h"
#include "app/DropDownLists.h"
#include "app/ElidedLines.h"
#include "app/EnterPressesNext.h"
#include "run/MainPageRules.h"
#include "app/WizardKeyboard.h"
#include "avi/cAVICreator.h"
#include "codecs/cVideoHandlers.h"
#include "forms/ControlLayout.h"
#include "forms/FirstEvents.h"
#include "forms/PathHelpers.h"
#include "imaging/cBmp.h"
#include "imaging/cMemDC.h"
#include "pages/SourceImagesPage.h"
#include "pages/VideoColourPage.h"
#include "platform/core/ProgramInfo.h"
#include "platform/core/SettingsStore.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/UserInterface.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {
const QString kApplication = QStringLiteral("Mirrowen");
const QString kSection = QStringLiteral("Reelkin");
const QString kCameraSection = QStringLiteral("Snapvane");

using platform::kTwipsPerPixel;
// The window's outer size, 7320 x 4400 twips, held the client area that the controls are laid
// out for once the fixed dialog frame (3-pixel borders, 23-pixel caption) was taken off. Frames
// differ between desktops here, so the client area is what is fixed.
constexpr int kOuterWidthTwips = 7320;
constexpr int kOuterHeightTwips = 4400;
constexpr int kFrameBorderPixels = 3;
constexpr int kCaptionPixels = 23;

QString Setting(const QString& key, const QString& defaultValue = QString()) {
    return platform::GetSetting(kApplication, kSection, key, defaultValue);
}

void SaveSetting(const QString& key, const QString& value) {
    platform::SaveSetting(kApplication, kSection, key, value);
}

// A stored list position, when it is a whole number that names a line of the list (or -1, no
// line, where `allowNone`). Anything else is ignored.
std::optional<int> StoredListPosition(const QString& text, const QComboBox* list,
                                      bool allowNone) {
    const std::optional<int32_t> position = WholeNumberFromText(text);
    if (!position) return std::nullopt;
    if (*position == -1 && allowNone) return -1;
    if (*position < 0 || *position >= list->count()) return std::nullopt;
    return *position;
}
}  // namespace

frmReelkin::frmReelkin(const QString& commandLine,
                       const platform::vfw::CompressionManager* compressors, QWidget* parent)
    : QWidget(parent), commandLine_(commandLine), aviWriter_(std::make_unique<cAVICreator>()),
      videoHandlers_(std::make_unique<cVideoHandlers>(compressors)),
      memDC_(std::make_unique<cMemDC>()), sourceBmp_(std::make_shared<cBmp>()) {
    memDC_->Create();
    CreateControls();
    InstallWizardKeyboard(*this);
    InstallEnterPressesNext(*this);
    SetAccessibleNames(*this);
    for (QComboBox* list : findChildren<QComboBox*>()) FitDropDownList(list);
    ElideLinesInTheMiddle(lblSummary_);
    MakeSurface();
}

frmReelkin::~frmReelkin() {
    // The start's count, where the window went before it was painted.
    platform::WriteHeldSettings();
    // The pages and the device context go before the controls and pictures they refer to.
    sourcePage_.reset();
    videoPage_.reset();
    memDC_.reset();
    ReleaseSurface();
}

platform::gdi::HDC frmReelkin::hdc() const { return surfaceDC_; }

QComboBox* frmReelkin::cboHandler() const { return videoPage_->cboHandler(); }
QComboBox* frmReelkin::cboBitsPerPixel() const { return videoPage_->cboBitsPerPixel(); }
QLineEdit* frmReelkin::txtDirectory() const { return sourcePage_->txtDirectory(); }

QLabel* frmReelkin::lblInfo(int index) const {
    return findChild<QLabel*>(QStringLiteral("lblInfo(%1)").arg(index));
}

void frmReelkin::Load() {
    // The window at its fixed size in the middle of the screen, shown once pending events ran.
    setFixedSize(TwipsToPixels(kOuterWidthTwips) - 2 * kFrameBorderPixels,
                 TwipsToPixels(kOuterHeightTwips) - 2 * kFrameBorderPixels - kCaptionPixels);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - rect().center());
    }
    platform::Ui().Yield();
    show();

    // The lists (their selection handlers run as the first line is selected).
    videoPage_->FillHandlerList();
    videoPage_->FillBitsPerPixelList();
    videoPage_->FillPaletteList();
    QComboBox* imageSource = sourcePage_->cboImageSource();
    FillList(imageSource,
             {QStringLiteral("Bitmaps in a Directory"), QStringLiteral("Picture Strip")});
    imageSource->setCurrentIndex(0);

    // The pages' titles, and page 0 on screen.
    state_.currentPage = -1;
    state_.pageCount = 4;
    state_.stageTitles = {QStringLiteral("Set Main AVI Options"),
                          QStringLiteral("Set Video and Colour Options"),
                          QStringLiteral("Set Source Images"), QStringLiteral("Create Your AVI")};
    ChangePage(+1);

    // This start counted. The count is written to the settings file once the window is on the
    // screen: that write waits for the disk.
    state_.useCounter = LeadingNumber(Setting(QStringLiteral("UseCounter"), QStringLiteral("1")));
    const int64_t nextCount = int64_t(state_.useCounter) + 1;
    platform::HoldSetting(
        kApplication, kSection, QStringLiteral("UseCounter"),
        QString::number(std::min<int64_t>(nextCount, std::numeric_limits<int32_t>::max())));
    AfterFirstPaint(this, [] { platform::WriteHeldSettings(); });

    RestoreWindowPosition();
    RestoreChoices();
}

void frmReelkin::RestoreWindowPosition() {
    const std::optional<int32_t> top = WholeNumberFromText(Setting(QStringLiteral("Top"), "0"));
    const std::optional<int32_t> left = WholeNumberFromText(Setting(QStringLiteral("Left"), "0"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!top || !left || !screen) return;
    const QSize screenTwips = screen->size() * kTwipsPerPixel;
    if (*top > 0 && *left > 0 && *left < screenTwips.width() && *top < screenTwips.height()) {
        move(TwipsToPixels(*left), TwipsToPixels(*top));
    }
}

void frmReelkin::RestoreChoices() {
    // The output file: the stored one while its folder exists (the file itself may not: a run
    // that was stopped, or never made), else MyAvi.avi in the VaneAvi folder.
    const QString vaneAvi = platform::VaneAviFolder();
    if (!FolderExists(vaneAvi)) QDir().mkpath(vaneAvi);
    const QString targetPath = Setting(QStringLiteral("TargetPath"));
    const bool folderExists =
        !targetPath.trimmed().isEmpty() &&
        FolderExists(ExtractPath(CompleteAviFileName(targetPath, vaneAvi)));
    txtAVIFile_->setText(folderExists ? targetPath : vaneAvi + QStringLiteral("/MyAvi.avi"));

    // The hidden name box and the frame duration, as stored.
    const QString aviName = Setting(QStringLiteral("AviName"));
    txtName_->setText(aviName.isEmpty() ? QStringLiteral("MyAvi") : aviName);
    txtFrameDuration_->setText(
        Setting(QStringLiteral("FPS"), QString::number(kDefaultFrameDuration)));
    txtSoundtrack_->setText(Setting(QStringLiteral("Soundtrack")));

    // Compressor, then depth. A changed depth selects its own suggested compressor, but the
    // stored compressor wins again when it takes the restored depth: the suggestion is for the
    // user who changes the depth.
    const QString storedHandler = Setting(QStringLiteral("Handler"));
    const auto handler = StoredListPosition(
        storedHandler.isEmpty() ? QStringLiteral("0") : storedHandler, cboHandler(), true);
    if (handler) cboHandler()->setCurrentIndex(*handler);
    if (const auto depth =
            StoredListPosition(Setting(QStringLiteral("BitsPerPixel"), QStringLiteral("1")),
                               cboBitsPerPixel(), false)) {
        cboBitsPerPixel()->setCurrentIndex(*depth);
    }
    if (handler && !storedHandler.isEmpty()) videoPage_->RestoreHandler(*handler);
    videoPage_->RestoreFrameChoices(Setting(QStringLiteral("FrameSize")),
                                    Setting(QStringLiteral("Fit")));

    // The picture folder: the command line, else the stored one, else the camera program's
    // picture folder.
    QString folder = Setting(QStringLiteral("ImageFolder"));
    if (!commandLine_.isEmpty()) folder = commandLine_;
    if (!folder.isEmpty()) {
        if (FolderExists(folder)) txtDirectory()->setText(folder);
    } else {
        const QString cameraFolder =
            platform::GetSetting(kApplication, kCameraSection, QStringLiteral("Path"));
        if (!cameraFolder.isEmpty() && FolderExists(cameraFolder)) {
            QString autoPictures = cameraFolder;
            if (!autoPictures.endsWith(QLatin1Char('/'))) autoPictures += QLatin1Char('/');
            txtDirectory()->setText(autoPictures + QStringLiteral("VaneAutoPics"));
        }
    }
}

void frmReelkin::Unload() {
    SaveSetting(QStringLiteral("Top"), QString::number(int64_t(y()) * kTwipsPerPixel));
    SaveSetting(QStringLiteral("Left"), QString::number(int64_t(x()) * kTwipsPerPixel));
    SaveSetting(QStringLiteral("TargetPath"), txtAVIFile_->text());
    SaveSetting(QStringLiteral("AviName"), txtName_->text());
    SaveSetting(QStringLiteral("FPS"), txtFrameDuration_->text());
    // Ours: kept only once a soundtrack was chosen, so a store without one stays as it was.
    if (!txtSoundtrack_->text().isEmpty() || !Setting(QStringLiteral("Soundtrack")).isEmpty())
        SaveSetting(QStringLiteral("Soundtrack"), txtSoundtrack_->text());
    SaveSetting(QStringLiteral("BitsPerPixel"), QString::number(cboBitsPerPixel()->currentIndex()));
    SaveSetting(QStringLiteral("Handler"), QString::number(cboHandler()->currentIndex()));
    SaveSetting(QStringLiteral("FrameSize"), videoPage_->FrameSizeSetting());
    SaveSetting(QStringLiteral("Fit"), videoPage_->FitSetting());
    SaveSetting(QStringLiteral("ImageFolder"), txtDirectory()->text());
}

void frmReelkin::closeEvent(QCloseEvent* event) {
    if (state_.runActive && !StopRunBeforeClose()) {
        // The run closes the window itself once it has stopped.
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

bool frmReelkin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (platform::PictureBox* page : picTab_) {
            if (watched == page) ShowSummary();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmReelkin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    MakeSurface();
}

void frmReelkin::MakeSurface() {
    platform::gdi::BITMAP current{};
    if (surfaceBitmap_ && platform::gdi::GetObject(surfaceBitmap_, &current) &&
        current.bmWidth == width() && current.bmHeight == height()) {
        return;
    }
    ReleaseSurface();
    surfaceBitmap_ = platform::gdi::CreateCompatibleBitmap(nullptr, width(), height());
    if (surfaceBitmap_) surfaceDC_ = platform::gdi::CreateBitmapDC(surfaceBitmap_);
}

void frmReelkin::ReleaseSurface() {
    if (surfaceDC_) platform::gdi::DeleteDC(surfaceDC_);
    if (surfaceBitmap_) platform::gdi::DeleteObject(surfaceBitmap_);
    surfaceDC_ = nullptr;
    surfaceBitmap_ = nullptr;
}
