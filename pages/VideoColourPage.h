#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class frmReelkin;

namespace platform {
class PictureBox;
}

// The video and colour page of the wizard: the compressor and colour depth lists, and the
// hidden palette controls, inside the window's page container picTab(1); and the check that
// Next runs before it leaves the page.
class VideoColourPage : public QObject {
    Q_OBJECT

public:
    // Creates the page's controls inside `picTab1`. The window owns the page and outlives it.
    VideoColourPage(QWidget* picTab1, frmReelkin& window);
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
    // A palette kind was chosen: hands a new 16-colour palette to the AVI writer.
    void cboPalette_Click();
    // Draws the colours of the AVI writer's palette into picPalette.
    void PaintPalettePreview();
    // The page check: writes the depth, then the compressor code, into the AVI writer.
    bool CheckVideoPage(QString& message, QWidget*& control);

private:
    void CreateControls(QWidget* picTab1);

    frmReelkin& window_;
    QComboBox* cboHandler_ = nullptr;
    QComboBox* cboBitsPerPixel_ = nullptr;
    QLabel* lblPalette_ = nullptr;
    QComboBox* cboPalette_ = nullptr;
    QPushButton* cmdLoadPalette_ = nullptr;
    platform::PictureBox* picPalette_ = nullptr;
};
