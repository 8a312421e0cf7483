// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pages/PreviewStack.h"
#include "run/FrameFit.h"
#include "run/FrameReader.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class cBmp;
class cMemDC;
namespace platform {
class PictureBox;
class UserInterface;
}  // namespace platform

// The source-images page of the wizard: the folder box with its browse button, the status
// line and the folder preview, all inside the page container it is given, and the check that
// Next runs before it leaves the page.
//
// The preview stacks the folder's .bmp pictures into the preview bitmap it is given and paints
// it, shrunk to fit, into the hidden box picDirectoryPreview; the user sees the scan only as
// the busy pointer and the status line. When the frames are to be fitted or of a given size, the
// box picFramePreview shows the first frame as the run will make it.
class SourceImagesPage : public QObject {
    Q_OBJECT

public:
    // Creates the page's controls inside `container`. The folder preview is built in `preview`
    // and painted through `memDC`; the busy pointer, message boxes and yields go through `ui`.
    // The device context and the interface outlive the page.
    SourceImagesPage(QWidget* container, std::shared_ptr<cBmp> preview, cMemDC& memDC,
                     platform::UserInterface& ui);
    ~SourceImagesPage() override;

    QLineEdit* txtDirectory() const { return txtDirectory_; }
    QComboBox* cboImageSource() const { return cboImageSource_; }
    QPushButton* cmdPickDirectory() const { return cmdPickDirectory_; }
    QLabel* Label2() const { return Label2_; }
    platform::PictureBox* picDirectoryPreview() const { return picDirectoryPreview_; }
    platform::PictureBox* picStripPreview() const { return picStripPreview_; }
    platform::PictureBox* picFramePreview() const { return picFramePreview_; }
    // The folder text of the last preview (the text box's Tag); empty before the first.
    const QString& txtDirectoryTag() const { return directoryTag_; }
    // How the last preview's stack was laid out.
    const PreviewStackPlan& StackPlan() const { return stackPlan_; }

    // Shows the busy state, rebuilds and paints the folder preview and reports ImagesChecked.
    void CheckIt();
    // The page check: passes when the folder box names an existing folder.
    bool CheckSourcePage(QString& message, QWidget*& control);

    // Shows the folder panel and hides the picture-strip panel (the source list's selection).
    void cboImageSource_Click();
    // Lets the user pick the folder; a chosen folder is put in the box and checked.
    void cmdPickDirectory_Click();
    // How many pictures a folder gives: once set, the status line shows it after each check.
    void SetPictureCount(std::function<int32_t(const QString& folder)> count) {
        pictureCount_ = std::move(count);
    }
    // Which kinds of picture the count takes ("... pictures, or three or more .jpg pictures"),
    // told by the status line as its tip and accessible description.
    void SetCountedKinds(const QString& kinds);
    // Which picture of a folder a run takes first: once set, the first frame is previewed.
    void SetFirstPicture(
        std::function<std::optional<FrameReader::Picture>(const QString& folder)> first) {
        firstPicture_ = std::move(first);
    }
    // How the run will fit its frames: the first frame's preview shows while this is anything
    // but every picture as loaded, and is drawn again for it.
    void SetFrameFit(const FrameFit& fit);

signals:
    // The folder's pictures have been checked (CheckIt ran).
    void ImagesChecked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls(QWidget* picTab2);
    void BuildDirectoryPreview();
    void DrawPictures(const QString& folder, const QStringList& names);
    void PaintDirectoryPreview();
    // Draws the first frame of the folder checked last, as frameFit_ makes it.
    void PaintFramePreview();
    void DirectoryEdited();
    // The window the page is in: the owner of its message boxes and pointer.
    QWidget* Window() const;

    QWidget* const container_;
    const std::shared_ptr<cBmp> preview_;
    cMemDC& memDC_;
    platform::UserInterface& ui_;
    QComboBox* cboImageSource_ = nullptr;
    QWidget* pnlImageSource0_ = nullptr;
    QWidget* pnlImageSource1_ = nullptr;
    platform::PictureBox* picStripPreview_ = nullptr;
    QLineEdit* txtDirectory_ = nullptr;
    QPushButton* cmdPickDirectory_ = nullptr;
    QLabel* Label2_ = nullptr;
    platform::PictureBox* picDirectoryPreview_ = nullptr;
    QLabel* lblFramePreview_ = nullptr;
    platform::PictureBox* picFramePreview_ = nullptr;
    // The status line after a check: the count of pictures, where the page was told how to
    // count them.
    QString CheckedStatus() const;
    // "~" or "~/..." in the folder box becomes the home folder, in the box itself.
    void ExpandHomeInBox();

    QString directoryTag_;
    std::function<int32_t(const QString&)> pictureCount_;
    std::function<std::optional<FrameReader::Picture>(const QString&)> firstPicture_;
    FrameFit frameFit_;
    PreviewStackPlan stackPlan_;
};
