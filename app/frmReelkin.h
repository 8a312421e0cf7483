// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's one window: a wizard of four pages under a stage title, above the button row
// About, Back, Next, Exit. Its member functions are spread over a few files by job:
//   frmReelkin.cpp         start (load) and shutdown (unload), settings, window state
//   frmReelkinLayout.cpp   the frame controls and the controls of pages 0 and 3
//   frmReelkinPages.cpp    page changes, page checks, the summary
//   frmReelkinActions.cpp  About box, View Avi, Explore, the output file picker
//   frmReelkinRun.cpp      the creation run behind Create (and stopping it when closing)
//
// Pages 1 and 2 are pages/VideoColourPage and pages/SourceImagesPage, made inside picTab(1) and
// picTab(2) and handed what they work on (the writer, the compressor list, the preview bitmap,
// the memory device context, the user-interface seam); they know nothing of the window.

#include "platform/gdi/Gdi.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CreationRun;
class cAVICreator;
class cBmp;
class cMemDC;
class cVideoHandlers;
class SourceImagesPage;
class VideoColourPage;

namespace platform {
class PictureBox;
namespace vfw {
class CompressionManager;
}
}  // namespace platform

// The plain state of the window that the pages and the creation run share.
struct WizardState {
    // Index 0 to 3 of the page on screen; -1 before the first page is shown.
    int32_t currentPage = -1;
    int32_t pageCount = 4;
    // stageTitles[p] is the stage title of page p.
    std::array<QString, 4> stageTitles;
    // Program starts counted in the settings, this one included.
    int32_t useCounter = 0;
    // Set once the picture folder has been scanned; never cleared.
    bool imagesChecked = false;
    // Set when the user declines to overwrite the output file.
    bool renameRequested = false;
    // Set when the user cancels a creation run.
    bool cancelRequested = false;
    // True while cmdCreate_Click runs a creation (the window must not close under it).
    bool runActive = false;
};

class frmReelkin : public QWidget {
    Q_OBJECT

public:
    // `commandLine`: the text after the program's name; when not empty it names the picture
    // folder. `compressors`: the compression manager the catalogue lists (tests pass their own;
    // null is the machine's). The controls are made here; Load() runs the start.
    explicit frmReelkin(const QString& commandLine = QString(),
                        const platform::vfw::CompressionManager* compressors = nullptr,
                        QWidget* parent = nullptr);
    ~frmReelkin() override;

    // The start sequence: sizes and shows the window, fills the lists, shows page 0 and
    // restores the user's choices from the settings store.
    void Load();

    // --- Window state ------------------------------------------------------------------------
    WizardState& State() { return state_; }
    // The AVI being configured and written.
    cAVICreator& aviWriter() { return *aviWriter_; }
    // The folder preview picture, built by the source-images page.
    const std::shared_ptr<cBmp>& sourceBmp() const { return sourceBmp_; }
    // The window's own drawing surface (its client area): pictures painted here are not kept
    // and, beyond the client area, not seen.
    platform::gdi::HDC hdc() const;

    // --- Pages -------------------------------------------------------------------------------
    // picTab(0) to picTab(3).
    platform::PictureBox* picTab(int index) const { return picTab_.at(size_t(index)); }
    VideoColourPage& videoPage() const { return *videoPage_; }
    SourceImagesPage& sourcePage() const { return *sourcePage_; }

    // Shows the next page (+1, after the check of the page being left) or the previous one (-1).
    void ChangePage(int32_t direction);
    // Runs the check of page `pageIndex`; true when that page may be left.
    bool CheckPage(int32_t pageIndex, QString& message, QWidget*& control);
    // The check of page 0: completes the file name and hands file, name and duration to
    // aviWriter.
    bool CheckMainPage(QString& message, QWidget*& control);
    // Rebuilds the summary of page 3.
    void ShowSummary();

    // --- Controls ----------------------------------------------------------------------------
    // Any label of the lblInfo array, on any page (null for an index that does not exist).
    QLabel* lblInfo(int index) const;
    QLabel* lblStage() const { return lblStage_; }
    platform::PictureBox* picWizard() const { return picWizard_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* cmdBack() const { return cmdBack_; }
    QPushButton* cmdNext() const { return cmdNext_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    // Page 0.
    QLineEdit* txtName() const { return txtName_; }
    QLineEdit* txtAVIFile() const { return txtAVIFile_; }
    QPushButton* cmdPick() const { return cmdPick_; }
    QLineEdit* txtSoundtrack() const { return txtSoundtrack_; }
    QPushButton* cmdPickSoundtrack() const { return cmdPickSoundtrack_; }
    QLineEdit* txtFrameDuration() const { return txtFrameDuration_; }
    // Page 1 and 2 (owned by their pages).
    QComboBox* cboHandler() const;
    QComboBox* cboBitsPerPixel() const;
    QLineEdit* txtDirectory() const;
    // Page 3.
    QLabel* lblSummary() const { return lblSummary_; }
    QPushButton* cmdCreate() const { return cmdCreate_; }
    QPushButton* cmdView() const { return cmdView_; }
    QPushButton* cmdExplore() const { return cmdExplore_; }
    // The progress bar: its frame, the bar itself inside it, and the progress text.
    platform::PictureBox* picPercent() const { return picPercent_; }
    QLabel* lblPercent() const { return lblPercent_; }
    QLabel* lbltodo() const { return lbltodo_; }

    // --- Actions -----------------------------------------------------------------------------
    void cmdCreate_Click();   // frmReelkinRun.cpp
    void cmdView_Click();
    void cmdExplore_Click();
    void cmdPick_Click();
    void cmdPickSoundtrack_Click();
    void Command1_Click();    // the About box

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // frmReelkinRun.cpp: called by closeEvent while a run works. Asks the run to stop (while
    // frames are written, after the person closing the window agreed to discard them); true when
    // the window may close at once, false when it stays: the run goes on, or closes the window
    // itself once stopped.
    bool StopRunBeforeClose();
    // frmReelkinRun.cpp: the part of page 2's check that the run knows: the folder gives
    // frames (a .bmp picture, or enough .jpg ones). Page 3's progress bar as before any run.
    bool CheckSourcePictures(QString& message, QWidget*& control);
    void ClearProgress();
    // frmReelkinPages.cpp: asks whether the existing output file `name` may be overwritten.
    bool AgreesToOverwrite(const QString& name);

    void CreateControls();
    void CreateFrameControls();
    void CreatePage0Controls();
    void CreatePage3Controls();
    void Unload();
    void RestoreWindowPosition();
    void RestoreChoices();
    void MakeSurface();
    void ReleaseSurface();

    const QString commandLine_;
    WizardState state_;
    const std::unique_ptr<cAVICreator> aviWriter_;
    // The installed video compressors.
    const std::unique_ptr<cVideoHandlers> videoHandlers_;
    // The memory device context through which pictures are painted.
    std::unique_ptr<cMemDC> memDC_;
    const std::shared_ptr<cBmp> sourceBmp_;
    platform::gdi::HBITMAP surfaceBitmap_ = nullptr;
    platform::gdi::HDC surfaceDC_ = nullptr;

    platform::PictureBox* picWizard_ = nullptr;
    QLabel* lblStage_ = nullptr;
    std::array<platform::PictureBox*, 4> picTab_{};
    QWidget* linSep_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QLineEdit* txtAVIFile_ = nullptr;
    QPushButton* cmdPick_ = nullptr;
    QLineEdit* txtSoundtrack_ = nullptr;
    QPushButton* cmdPickSoundtrack_ = nullptr;
    QLineEdit* txtFrameDuration_ = nullptr;
    QLabel* lblSummary_ = nullptr;
    QPushButton* cmdCreate_ = nullptr;
    QPushButton* cmdView_ = nullptr;
    QPushButton* cmdExplore_ = nullptr;
    platform::PictureBox* picPercent_ = nullptr;
    QLabel* lblPercent_ = nullptr;
    QLabel* lbltodo_ = nullptr;
    std::unique_ptr<VideoColourPage> videoPage_;
    std::unique_ptr<SourceImagesPage> sourcePage_;
    // frmReelkinRun.cpp: the run under way (it lives inside cmdCreate_Click), and whether the
    // window closes once it has stopped.
    CreationRun* activeRun_ = nullptr;
    bool closeAfterRun_ = false;
};
