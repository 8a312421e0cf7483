// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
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

// The video and colour page of the wizard: the compressor and colour depth lists, and the
// hidden palette controls, inside the page container it is given; and the check that Next runs
// before it leaves the page, which hands the choices to the AVI writer.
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

    // The lists as the start fills them; filling the depth and palette lists selects their
    // first line, which runs its handler.
    void FillHandlerList();
    void FillBitsPerPixelList();
    void FillPaletteList();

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
    // The page check: writes the depth, then the compressor code, into the AVI writer.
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
};
