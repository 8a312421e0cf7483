// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/FrameFit.h"

#include <QObject>
#include <QSize>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class cAVICreator;
class cVideoHandlers;

namespace platform {
class PictureBox;
}

// The video and colour page of the wizard: the compressor and colour depth lists, the hidden
// palette controls, and the frame size and fit lists, inside the page container it is given;
// and the check that Next runs before it leaves the page, which hands the depth and compressor
// to the AVI writer and keeps the frame size and fit for the run.
class VideoColourPage : public QObject {
    Q_OBJECT

public:
    // Creates the page's controls inside `container`. The page lists the compressors of
    // `handlers` and configures `writer`; both outlive it.
    VideoColourPage(QWidget* container, cAVICreator& writer, cVideoHandlers& handlers);
    ~VideoColourPage() override;

    QComboBox* cboHandler() const { return cboHandler_; }
    QComboBox* cboBitsPerPixel() const { return cboBitsPerPixel_; }
    QLabel* lblPalette() const { return lblPalette_; }
    QComboBox* cboPalette() const { return cboPalette_; }
    QPushButton* cmdLoadPalette() const { return cmdLoadPalette_; }
    platform::PictureBox* picPalette() const { return picPalette_; }
    QComboBox* cboFrameSize() const { return cboFrameSize_; }
    QComboBox* cboFit() const { return cboFit_; }

    // The frame size and fit as the last page check found them (empty: the first picture's).
    QSize FrameSize() const { return frameSize_; }
    FrameFit::Mode Fit() const { return fit_; }
    // The line of the summary that tells them.
    QString FrameSummary() const;
    // The choices as the settings file keeps them, and back: a stored text that names no
    // choice leaves the default (the first picture's size; none).
    QString FrameSizeSetting() const;
    QString FitSetting() const;
    void RestoreFrameChoices(const QString& frameSize, const QString& fit);

    // The lists as the start fills them; filling the depth and palette lists selects their
    // first line, which runs its handler.
    void FillHandlerList();
    void FillBitsPerPixelList();
    void FillPaletteList();
    void FillFrameLists();

    // A depth was chosen: selects the compressor suggested for it and updates the palette
    // controls.
    void cboBitsPerPixel_Click();
    // A stored choice of compressor, at list index `listIndex`: selected when it takes the
    // chosen depth, winning over the depth's suggestion; otherwise the suggestion is selected.
    void RestoreHandler(int listIndex);
    // A palette kind was chosen: hands a new 16-colour palette to the AVI writer.
    void cboPalette_Click();
    // Draws the colours of the AVI writer's palette into picPalette.
    void PaintPalettePreview();
    // The page check: writes the depth, then the compressor code, into the AVI writer, and
    // keeps the frame size, which must be a size within the picture limit.
    bool CheckVideoPage(QString& message, QWidget*& control);

private:
    void CreateControls(QWidget* picTab1);
    // Selects the compressor suggested for the chosen depth (none when none is located).
    void SelectSuggestedHandler();

    cAVICreator& writer_;
    cVideoHandlers& handlers_;
    QComboBox* cboHandler_ = nullptr;
    QComboBox* cboBitsPerPixel_ = nullptr;
    QLabel* lblPalette_ = nullptr;
    QComboBox* cboPalette_ = nullptr;
    QPushButton* cmdLoadPalette_ = nullptr;
    platform::PictureBox* picPalette_ = nullptr;
    QComboBox* cboFrameSize_ = nullptr;
    QComboBox* cboFit_ = nullptr;
    QSize frameSize_;
    FrameFit::Mode fit_ = FrameFit::Mode::None;
};
