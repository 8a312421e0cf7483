// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/SourceImagesPage.h"

#include "dialogs/cBrowseForFolder.h"
#include "forms/Decorations.h"
#include "forms/ControlLayout.h"
#include "forms/PathHelpers.h"
#include "imaging/cBmp.h"
#include "imaging/cMemDC.h"
#include "pages/FramePreview.h"
#include "platform/core/FileNames.h"
#include "platform/core/FolderListing.h"
#include "platform/core/ReelkinError.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/UserInterface.h"

#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

// Builds the controls of the folder page and keeps a stacked preview, a first-frame preview and a
// status line in step with the folder typed or picked. A picked folder goes through CheckIt and a
// typed one through DirectoryEdited; both call BuildDirectoryPreview, which records the folder
// text in directoryTag_ before the status and the first frame are worked out from it. The stack
// lives in the shared preview_ bitmap and is drawn through the shared memDC_, so the bitmap is
// selected for drawing and unselected again before it is recreated. CheckSourcePage tests the
// folder box alone and builds no preview.
SourceImagesPage::SourceImagesPage(QWidget* container, std::shared_ptr<cBmp> preview,
                                   cMemDC& memDC, platform::UserInterface& ui)
    : QObject(container), container_(container), preview_(std::move(preview)), memDC_(memDC),
      ui_(ui) {
    CreateControls(container);
}

SourceImagesPage::~SourceImagesPage() = default;

QWidget* SourceImagesPage::Window() const { return container_->window(); }

void SourceImagesPage::CreateControls(QWidget* picTab2) {
    using platform::PictureBox;
    auto* label1 = MakeControl<QLabel>(picTab2, QStringLiteral("Label1"), 60, 120, 4935, 255);
    label1->setText(QStringLiteral("Select the folder where the images are stored:"));

    cboImageSource_ =
        MakeControl<QComboBox>(picTab2, QStringLiteral("cboImageSource"), 1020, -60, 4395, 315);
    cboImageSource_->hide();
    auto* lblInfo4 =
        MakeControl<QLabel>(picTab2, QStringLiteral("lblInfo(4)"), 120, -120, 915, 255);
    lblInfo4->setText(QStringLiteral("Images:"));
    lblInfo4->hide();

    pnlImageSource0_ =
        MakeControl<QWidget>(picTab2, QStringLiteral("pnlImageSource(0)"), 0, 480, 5530, 3615);
    pnlImageSource1_ =
        MakeControl<QWidget>(picTab2, QStringLiteral("pnlImageSource(1)"), 0, 2580, 5475, 3615);
    picStripPreview_ = MakeControl<PictureBox>(pnlImageSource1_, QStringLiteral("picStripPreview"),
                                               1020, 780, 3975, 2655);
    // This class reads only the inner size of this hidden box, as the pixel limits for the stack
    // and its preview, so the scale has to be pixels.
    picStripPreview_->SetScaleMode(PictureBox::ScaleMode::Pixels);
    picStripPreview_->hide();

    auto* lblDirectory =
        MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("lblDirectory"), 60, 60, 915, 255);
    lblDirectory->setText(QStringLiteral("Directory:"));
    txtDirectory_ = MakeControl<QLineEdit>(pnlImageSource0_, QStringLiteral("txtDirectory"), 1020,
                                           0, 4155, 315);
    cmdPickDirectory_ = MakeControl<QPushButton>(
        pnlImageSource0_, QStringLiteral("cmdPickDirectory"), 5160, 0, 350, 315);
    cmdPickDirectory_->setText(QStringLiteral("..."));
    Label2_ =
        MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("Label2"), 1020, 1200, 3915, 315);
    picDirectoryPreview_ = MakeControl<PictureBox>(
        pnlImageSource0_, QStringLiteral("picDirectoryPreview"), 840, 1860, 4395, 3195);
    picDirectoryPreview_->hide();
    // Below the status line, clear of the pictures at the right.
    lblFramePreview_ = MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("lblFramePreview"), 60,
                                           1620, 915, 255);
    lblFramePreview_->setText(QStringLiteral("First frame:"));
    lblFramePreview_->hide();
    picFramePreview_ = MakeControl<PictureBox>(pnlImageSource0_, QStringLiteral("picFramePreview"),
                                               1020, 1560, 3000, 780);
    // The inner size is handed to PreviewFirstFrame as the room for the frame, which is then
    // painted by its pixel size.
    picFramePreview_->SetScaleMode(PictureBox::ScaleMode::Pixels);
    picFramePreview_->SetBorder(true);
    picFramePreview_->hide();
    auto* image4 =
        MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("Image4"), 4620, 1560, 810, 780);
    artwork::DecorateWhenShown(image4, artwork::Motif::Photos);
    auto* image7 =
        MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("Image7"), 4200, 1380, 720, 720);
    artwork::DecorateWhenShown(image7, artwork::Motif::Folder);

    connect(cboImageSource_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means that no line is selected, which is not a choice.
        if (index >= 0) cboImageSource_Click();
    });
    connect(cmdPickDirectory_, &QPushButton::clicked, this, [this] { cmdPickDirectory_Click(); });
    // A count shown is for the folder checked: typing another folder takes it away.
    connect(txtDirectory_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Qt sends textEdited for the user's typing but not for setText, so expanding "~" or
        // filling in a picked folder does not clear the count.
        if (text != directoryTag_) Label2_->clear();
    });
    // Enter and leaving the box reach DirectoryEdited through this filter.
    txtDirectory_->installEventFilter(this);
}

void SourceImagesPage::CheckIt() {
    ui_.SetMousePointer(Window(), platform::MousePointer::Hourglass);
    Label2_->setText(QStringLiteral("Checking images...Please wait..."));
    // Yielding here lets the busy text appear before the scan, which runs on this same thread and
    // would otherwise hold up the repaint.
    ui_.Yield();
    BuildDirectoryPreview();
    ui_.Yield();
    PaintDirectoryPreview();
    PaintFramePreview();
    // Listeners run before the status line is filled in, while it still shows the busy text and
    // the pointer is still the hourglass.
    emit ImagesChecked();
    Label2_->setText(CheckedStatus());
    ui_.SetMousePointer(Window(), platform::MousePointer::Default);
}

// Counts in directoryTag_, the folder last previewed, and not in whatever the box holds now.
// Without a counter, or when that folder is gone, the text is empty, which also wipes the busy
// message.
QString SourceImagesPage::CheckedStatus() const {
    if (!pictureCount_ || !FolderExists(directoryTag_)) return QString();
    const int32_t count = pictureCount_(directoryTag_);
    return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

void SourceImagesPage::SetCountedKinds(const QString& kinds) {
    const QString tip = QStringLiteral("The pictures counted: %1.").arg(kinds);
    Label2_->setToolTip(tip);
    Label2_->setAccessibleDescription(tip);
}

// Dropping only the "~" keeps the slash: "~/pics" becomes the home path followed by "/pics". A
// text such as "~bob" is left alone, since only "~" by itself or before a slash matches.
void SourceImagesPage::ExpandHomeInBox() {
    const QString text = txtDirectory_->text();
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        txtDirectory_->setText(QDir::homePath() + text.mid(1));
}

// On failure fills `message` and points `control` at the box to correct; on success both are left
// untouched. The "~" is expanded first because the folder test takes the text literally.
bool SourceImagesPage::CheckSourcePage(QString& message, QWidget*& control) {
    ExpandHomeInBox();
    if (FolderExists(txtDirectory_->text())) return true;
    message = platform::NameTooLong(txtDirectory_->text())
                  ? QStringLiteral("The folder's name is too long for the system. Choose a valid "
                                   "directory containing images.")
                  : QStringLiteral("Choose a valid directory containing images.");
    control = txtDirectory_;
    return false;
}

void SourceImagesPage::cboImageSource_Click() {
    pnlImageSource0_->show();
    pnlImageSource1_->hide();
}

void SourceImagesPage::cmdPickDirectory_Click() {
    // The dialog starts from the box's text, so that has to be a real path by then.
    ExpandHomeInBox();
    cBrowseForFolder browser;
    browser.SetHwndOwner(Window());
    browser.SetInitialDir(txtDirectory_->text());
    browser.SetFileSystemOnly(true);
    QString folder;
    try {
        folder = browser.BrowseForFolder();
    } catch (const ReelkinError& error) {
        ui_.MessageBox(Window(), error.Description(), QString(), platform::MessageButtons::Ok,
                       platform::MessageIcon::Exclamation);
        return;
    }
    // An empty result means that no folder was chosen; the box and the preview stay as they were.
    if (folder.isEmpty()) return;
    txtDirectory_->setText(folder);
    // setText raises no textEdited, so the check has to be started here.
    CheckIt();
}

bool SourceImagesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtDirectory_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) DirectoryEdited();
        } else if (event->type() == QEvent::FocusOut) {
            // Focus that moves to another window or a popup has not left the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                DirectoryEdited();
        }
    }
    // The event is only observed: the base class's answer is passed on, so the line edit still
    // handles the key or the focus change itself.
    return QObject::eventFilter(watched, event);
}

void SourceImagesPage::DirectoryEdited() {
    ExpandHomeInBox();
    const QString text = txtDirectory_->text();
    // Comparing with directoryTag_ stops a second scan when Enter is followed by leaving the box
    // with the same text. A half-typed or missing folder is ignored, and the previous preview
    // stays.
    if (text != directoryTag_ && FolderExists(text)) {
        // This updates directoryTag_, which the two calls after it read, so it must come first.
        BuildDirectoryPreview();
        PaintFramePreview();
        Label2_->setText(CheckedStatus());
    }
}

void SourceImagesPage::SetFrameFit(const FrameFit& fit) {
    frameFit_ = fit;
    const bool shown = fit.mode() != FrameFit::Mode::None || !fit.size().isEmpty();
    // Visibility is set before painting because PaintFramePreview draws nothing in a box that is
    // hidden.
    lblFramePreview_->setVisible(shown);
    picFramePreview_->setVisible(shown);
    PaintFramePreview();
}

void SourceImagesPage::PaintFramePreview() {
    picFramePreview_->Cls();
    // isHidden tells whether the box itself was hidden, not whether its page is on screen, so the
    // frame is also drawn while another page shows. The box has been cleared by now, so leaving
    // here shows it empty.
    if (picFramePreview_->isHidden() || !firstPicture_ || !FolderExists(directoryTag_)) {
        picFramePreview_->Refresh();
        return;
    }
    if (const auto first = firstPicture_(directoryTag_)) {
        try {
            const std::shared_ptr<cBmp> picture = FrameReader::LoadAsStored(*first);
            const FramePreview preview =
                PreviewFirstFrame(*picture, first->path, frameFit_,
                                  picFramePreview_->ScaleWidth(), picFramePreview_->ScaleHeight());
            if (preview.frame) {
                cMemDC frameDC;
                frameDC.Create();
                // The frame is selected only for this one paint and unselected before the local
                // context goes out of scope.
                frameDC.SelectObject(preview.frame);
                frameDC.PaintPicture(picFramePreview_->hdc(), 0, 0, preview.shown.width(),
                                     preview.shown.height());
                frameDC.UnselectObject();
            }
        } catch (const ReelkinError&) {
            // A first picture that cannot be loaded shows as an empty box; the run says why.
        }
    }
    picFramePreview_->Refresh();
}

void SourceImagesPage::BuildDirectoryPreview() {
    // The text is recorded exactly as typed, without the slash added below, because
    // DirectoryEdited and the textEdited handler compare it with the box's text.
    directoryTag_ = txtDirectory_->text();
    QString folder = txtDirectory_->text();
    // File names are appended directly to `folder`, so it must end in one slash: "/a/b" gives
    // "/a/b/", and "/" stays as it is.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');

    // Sizes first (from the files' headers), so that the stack is made once at its final size
    // and the pictures can then be drawn into it one at a time.
    const QStringList names = platform::ListPictures(folder, platform::PictureKind::Bmp);
    std::vector<QSize> sizes;
    sizes.reserve(size_t(names.size()));
    // One size is stored for each name, in the same order, because DrawPictures uses the same
    // index for the name and its slot in the plan.
    for (const QString& name : names) sizes.push_back(BitmapFileSize(folder + name));
    stackPlan_ = PlanPreviewStack(sizes, picStripPreview_->ScaleWidth(),
                                  picStripPreview_->ScaleHeight(), kPreviewStackBudgetBytes);

    const std::shared_ptr<cBmp>& stack = preview_;
    // The shared context must let go of the old stack before Create replaces its bitmap, since GDI
    // does not delete a bitmap that is still selected.
    memDC_.UnselectObject();
    stack->Create(stackPlan_.width, stackPlan_.height);
    // If no bitmap could be made there is nothing to draw into, but the paint below still runs and
    // clears the old preview.
    if (stack->hBmp()) DrawPictures(folder, names);
    PaintDirectoryPreview();
}

// Draws the pictures one below another into the stack, loading each in turn into the same cBmp so
// that only one is held at a time. It needs stackPlan_ made from the same `names`, and the stack
// already created at the plan's size.
void SourceImagesPage::DrawPictures(const QString& folder, const QStringList& names) {
    const std::shared_ptr<cBmp>& stack = preview_;
    cMemDC& memDC = memDC_;
    memDC.SelectObject(stack);

    auto picture = std::make_shared<cBmp>();
    cMemDC pictureDC;
    pictureDC.Create();
    int32_t y = 0;
    int32_t widest = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const PreviewStackPlan::Slot& slot = stackPlan_.places[size_t(i)];
        // A slot without area takes no room, so its file is not even loaded.
        if (slot.width <= 0 || slot.height <= 0) continue;
        picture->Load(folder + names[i]);
        if (!picture->hBmp()) continue;
        pictureDC.SelectObject(picture);
        if (stackPlan_.AtFullSize()) {
            // At full size each picture takes the room it really has (one that does not load
            // takes none), whatever its header said.
            pictureDC.PaintPicture(memDC.hdc(), 0, y);
            // Suppose the headers promised heights of 100, 80 and 50, and the second picture fails
            // to load: y goes 0, 100, 150, and the third is drawn directly below the first instead
            // of at 180.
            y += picture->Height();
            widest = std::max(widest, picture->Width());
        } else {
            // In a reduced stack the slots are fixed, so a picture that fails to load leaves its
            // own slot unpainted and the others do not move.
            pictureDC.PaintPicture(memDC.hdc(), 0, slot.top, slot.width, slot.height);
        }
        // Frees the bitmap from the context before the next Load replaces it.
        pictureDC.UnselectObject();
    }
    picture->Dispose();

    // In the example above the plan is 230 high and only 150 is used, so the stack is cut. A
    // reduced stack is never cut.
    const bool shorter =
        stackPlan_.AtFullSize() && (y < stackPlan_.height || widest < stackPlan_.width);
    if (shorter) {
        // Some pictures took less room than their headers said: keep the part in use.
        const int32_t w = std::min(widest, stackPlan_.width);
        const int32_t h = std::min(y, stackPlan_.height);
        auto used = std::make_shared<cBmp>();
        used->Create(w, h);
        if (used->hBmp()) {
            pictureDC.SelectObject(used);
            // Copies from the stack's context into `used`; equal source and target sizes keep it
            // unscaled.
            memDC.PaintPicture(pictureDC.hdc(), 0, 0, w, h, 0, 0, w, h);
            pictureDC.UnselectObject();
        }
        // The stack must be out of the context before Init gives it another bitmap. The cBmp
        // object itself stays the same, so whoever shares preview_ sees the cut stack.
        memDC.UnselectObject();
        stack->Init(used->ExtracthBmp());
        // The full size must follow as well, because PaintDirectoryPreview works out the preview's
        // proportions from it.
        stackPlan_.fullWidth = stackPlan_.width = stack->Width();
        stackPlan_.fullHeight = stackPlan_.height = stack->Height();
    }
    memDC.UnselectObject();
}

void SourceImagesPage::PaintDirectoryPreview() {
    picDirectoryPreview_->Cls();
    // The fit starts from the full size of the stack, not the size it was reduced to, and is
    // limited by the strip box.
    const QSize shown = FitPreview(stackPlan_.fullWidth, stackPlan_.fullHeight,
                                   picStripPreview_->ScaleWidth(), picStripPreview_->ScaleHeight());
    // With no bitmap or no area the box is only cleared, as before the first scan or when the
    // stack could not be made.
    if (preview_->hBmp() && shown.width() > 0 && shown.height() > 0) {
        memDC_.SelectObject(preview_);
        memDC_.PaintPicture(picDirectoryPreview_->hdc(), 0, 0, shown.width(), shown.height());
        memDC_.UnselectObject();
    }
    picDirectoryPreview_->Refresh();
}
