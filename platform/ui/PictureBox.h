// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gdi/Gdi.h"

#include <QWidget>

class QImage;

namespace platform {

// The forms runtime's picture box: a widget that keeps its drawing in a 32-bit device bitmap
// the size of its inner area. Programs draw through hdc() (GDI calls) or FillBox; the widget
// shows the kept drawing whenever it repaints. Cls() clears the drawing to the background
// colour; Refresh() shows what was drawn.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    enum class ScaleMode { Twips, Pixels };

    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // The device context that draws into the kept drawing, and the drawing itself. Both change
    // when the box is resized.
    gdi::HDC hdc() const;
    gdi::HBITMAP Image() const;

    void Cls();
    void Refresh();

    // A thin sunken border around the inner area (off by default).
    void SetBorder(bool border);
    bool Border() const { return border_; }

    void SetBackColor(gdi::COLORREF colour);
    gdi::COLORREF BackColor() const { return backColour_; }

    void SetScaleMode(ScaleMode mode) { scaleMode_ = mode; }
    ScaleMode scaleMode() const { return scaleMode_; }
    // The inner area in the box's scale.
    double ScaleWidth() const;
    double ScaleHeight() const;
    // The inner area in pixels, and where it starts inside the widget (past the border).
    int InnerOffset() const;
    int InnerWidth() const;
    int InnerHeight() const;

    // Paints `picture` into the kept drawing at its top-left corner (the box's Picture).
    void SetPicture(const QImage& picture);

    // Draws a filled box with both corners included (the runtime's Line (x1,y1)-(x2,y2),c,BF),
    // corners in the box's scale.
    void FillBox(double x1, double y1, double x2, double y2, gdi::COLORREF colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes the kept drawing the size of the inner area, keeping what overlaps.
    void FitSurface() const;
    void ReleaseSurface() const;
    int ToPixels(double units) const;

    // The kept drawing follows the widget's size lazily: a hidden widget gets no resize events.
    mutable gdi::HBITMAP bitmap_ = nullptr;
    mutable gdi::HDC dc_ = nullptr;
    mutable QSize surfaceSize_;
    gdi::COLORREF backColour_;
    ScaleMode scaleMode_ = ScaleMode::Twips;
    bool border_ = false;
};

}  // namespace platform
