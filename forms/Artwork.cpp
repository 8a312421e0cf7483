// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Artwork.h"

#include "forms/ControlLayout.h"
#include "forms/PictureCache.h"
#include "forms/WindowColours.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace artwork {
namespace {

// DrawAboutPicture places its circle and its letter in fixed pixels for this size, so the two
// change together.
constexpr QSize kAboutSize(24, 24);
const QColor kInk(40, 40, 90);
// The shared colour is a COLORREF with red in the low byte, while the painter needs a QColor. Its
// source is a compile-time constant, so this static does not depend on the order in which files
// are initialised.
const QColor kStageBlue = ColourFromColorRef(forms::kStageBlue);

// A new QPixmap holds undefined pixels, so it is cleared here; otherwise the parts a picture
// leaves unpainted would show garbage.
QPixmap Transparent(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A small landscape (sky, sun, hills) inside `frame`: what the film's frames show.
void DrawScene(QPainter& p, const QRectF& frame, int variant) {
    static const std::array<QColor, 4> skies{QColor(120, 190, 255), QColor(255, 190, 120),
                                             QColor(170, 150, 255), QColor(140, 220, 220)};
    // The clip, pen and brush set below are undone by the restore at the end. DrawMonitor relies
    // on that: its ink pen is still set when it goes on to the stand.
    p.save();
    p.setClipRect(frame);
    // Skies repeat every four variants and the sun's place every three, so a pairing recurs after
    // twelve. Variant 4 has the first sky again, but its sun stands at 0.25 + 0.15 * 1 = 0.40 of
    // the width.
    p.fillRect(frame, skies[size_t(variant) % skies.size()]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 120));
    const double r = frame.height() * 0.16;
    p.drawEllipse(QPointF(frame.left() + frame.width() * (0.25 + 0.15 * (variant % 3)),
                          frame.top() + frame.height() * 0.3),
                  r, r);
    QPainterPath hills;
    hills.moveTo(frame.bottomLeft());
    hills.lineTo(frame.left(), frame.top() + frame.height() * 0.7);
    hills.quadTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45,
                 frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.68);
    hills.quadTo(frame.left() + frame.width() * 0.8, frame.top() + frame.height() * 0.55,
                 frame.right(), frame.top() + frame.height() * 0.62);
    hills.lineTo(frame.bottomRight());
    hills.closeSubpath();
    p.setBrush(QColor(70, 150, 80));
    p.drawPath(hills);
    p.restore();
}

// A vertical strip of film with sprocket holes and scenes in its frames.
void DrawFilmStrip(QPainter& p, const QRectF& strip, double frameHeight, double offset) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 36));
    p.drawRoundedRect(strip, 2, 2);
    // Each side margin takes 17% of the width, which leaves 66% for the frames. The holes are half
    // as wide as a margin and centred in it.
    const double margin = strip.width() * 0.17;
    const double holeW = margin * 0.5;
    const double holeH = holeW * 0.8;
    p.setBrush(QColor(235, 235, 245));
    // The offset is reduced to less than one hole step, so the rows begin near the strip's top
    // however large it is. At a strip width of 50.5 the step is about 7.55: an offset of 6 stays
    // 6, and 10 would become about 2.45.
    for (double y = strip.top() + std::fmod(offset, holeH * 2.2); y < strip.bottom();
         y += holeH * 2.2) {
        p.drawRoundedRect(QRectF(strip.left() + (margin - holeW) / 2, y, holeW, holeH), 1, 1);
        p.drawRoundedRect(QRectF(strip.right() - margin + (margin - holeW) / 2, y, holeW, holeH),
                          1, 1);
    }
    int variant = 0;
    // Frames start at the full offset, not the reduced one. The frame height must be above zero,
    // or the loop would never reach the bottom.
    for (double y = strip.top() + offset; y < strip.bottom(); y += frameHeight, ++variant) {
        DrawScene(p, QRectF(strip.left() + margin, y + 2, strip.width() - 2 * margin,
                            frameHeight - 4),
                  variant);
    }
    p.restore();
}

void DrawReel(QPainter& p, const QRectF& box) {
    const QPointF c = box.center();
    // The smaller side sets the radius, so the reel stays round in an oblong box. The 1 taken off
    // leaves room for the outer half of the 1.2 wide outline.
    const double r = std::min(box.width(), box.height()) / 2 - 1;
    QRadialGradient metal(c, r);
    metal.setColorAt(0, QColor(230, 230, 240));
    metal.setColorAt(1, QColor(120, 125, 150));
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(metal);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(60, 60, 80));
    p.drawEllipse(c, r * 0.16, r * 0.16);
    p.setBrush(QColor(250, 250, 255));
    for (int i = 0; i < 5; ++i) {
        // Five holes 72 degrees apart, the first at -90 degrees, which is the top because y grows
        // downwards. They span 0.35 to 0.75 of the radius, clear of both the hub (0.16) and the
        // rim.
        const double a = i * 2 * M_PI / 5 - M_PI / 2;
        p.drawEllipse(QPointF(c.x() + std::cos(a) * r * 0.55, c.y() + std::sin(a) * r * 0.55),
                      r * 0.2, r * 0.2);
    }
}

void DrawClapper(QPainter& p, const QRectF& box) {
    const QRectF board(box.left() + 2, box.top() + box.height() * 0.38, box.width() - 4,
                       box.height() * 0.58);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(45, 45, 55));
    p.drawRoundedRect(board, 2, 2);
    p.setPen(QPen(QColor(235, 235, 245), 1));
    for (int i = 1; i <= 3; ++i) {
        const double y = board.top() + board.height() * i / 4.0;
        p.drawLine(QPointF(board.left() + 4, y), QPointF(board.right() - 4, y));
    }
    // The clapstick, raised.
    p.save();
    // With the origin on the board's top left corner, the stick hinges there. A negative angle
    // turns anticlockwise on the screen, which lifts the right end.
    p.translate(board.left(), board.top());
    p.rotate(-18);
    const QRectF stick(0, -box.height() * 0.16, board.width(), box.height() * 0.15);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(stick);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 45, 55));
    // Each stripe is a tenth of the stick wide and leans right by another tenth; the step of a
    // fifth leaves equal white gaps. On a stick 49 long, x takes 2, 11.8, 21.6, 31.4 and 41.2.
    for (double x = 2; x < stick.width() - 4; x += stick.width() / 5) {
        QPolygonF stripe;
        stripe << QPointF(x, stick.bottom()) << QPointF(x + stick.width() / 10, stick.bottom())
               << QPointF(x + stick.width() / 5, stick.top()) << QPointF(x + stick.width() / 10, stick.top());
        p.drawPolygon(stripe);
    }
    p.restore();
}

void DrawPalette(QPainter& p, const QRectF& box) {
    static const std::array<QColor, 6> paints{Qt::red, QColor(255, 200, 0), Qt::green,
                                              QColor(0, 140, 255), QColor(160, 60, 200),
                                              Qt::white};
    QPainterPath board;
    board.addEllipse(box.adjusted(1, box.height() * 0.15, -1, -box.height() * 0.1));
    QPainterPath thumb;
    thumb.addEllipse(QPointF(box.left() + box.width() * 0.3, box.top() + box.height() * 0.65),
                     box.width() * 0.1, box.width() * 0.09);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(222, 184, 135));
    // Subtracting the path leaves a real hole, through which the transparent background shows.
    p.drawPath(board.subtracted(thumb));
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < paints.size(); ++i) {
        // The dabs go from 198 to 351 degrees in steps of 30.6. The sine is negative all the way,
        // so they arc over the upper half, away from the thumb hole at the lower left.
        const double a = M_PI * (1.1 + 0.17 * double(i));
        const QPointF c(box.center().x() + std::cos(a) * box.width() * 0.3 + box.width() * 0.08,
                        box.center().y() + std::sin(a) * box.height() * 0.24 + box.height() * 0.05);
        p.setBrush(paints[i]);
        // Both radii come from the width, so the dabs stay round in a box that is not square.
        p.drawEllipse(c, box.width() * 0.085, box.width() * 0.085);
    }
}

void DrawMonitor(QPainter& p, const QRectF& box) {
    const QRectF screen(box.left() + 2, box.top() + 3, box.width() - 4, box.height() * 0.62);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(screen, 3, 3);
    DrawScene(p, screen.adjusted(4, 4, -4, -4), 2);
    p.setBrush(QColor(170, 170, 185));
    QPolygonF stand;
    stand << QPointF(box.center().x() - 5, screen.bottom())
          << QPointF(box.center().x() + 5, screen.bottom())
          << QPointF(box.center().x() + 9, box.bottom() - 6)
          << QPointF(box.center().x() - 9, box.bottom() - 6);
    p.drawPolygon(stand);
    // The foot starts one pixel above the stand's lower edge, so no gap shows between them. The
    // sizes of the foot are in pixels and do not scale with the box.
    p.drawRoundedRect(QRectF(box.center().x() - 14, box.bottom() - 7, 28, 5), 2, 2);
}

void DrawPhotos(QPainter& p, const QRectF& box) {
    const QSizeF photo(box.width() * 0.68, box.height() * 0.52);
    for (int i = 0; i < 3; ++i) {
        // Saving inside the loop gives each photo its own placing; without it the moves and turns
        // would add up. The angles are -14, -2 and 10 degrees, the centres lie at 0.35, 0.49 and
        // 0.63 of the height, and each card overlaps the one before.
        p.save();
        p.translate(box.left() + box.width() * 0.5, box.top() + box.height() * (0.35 + 0.14 * i));
        p.rotate(-14 + 12 * i);
        const QRectF card(-photo.width() / 2, -photo.height() / 2, photo.width(), photo.height());
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(card);
        DrawScene(p, card.adjusted(3, 3, -3, -3), i);
        p.restore();
    }
}

void DrawFolder(QPainter& p, const QRectF& box) {
    const QRectF back(box.left() + 2, box.top() + box.height() * 0.22, box.width() - 4,
                      box.height() * 0.66);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(230, 180, 60));
    QPainterPath tab;
    tab.moveTo(back.left(), back.top());
    tab.lineTo(back.left(), back.top() - box.height() * 0.1);
    tab.lineTo(back.left() + back.width() * 0.35, back.top() - box.height() * 0.1);
    tab.lineTo(back.left() + back.width() * 0.45, back.top());
    tab.closeSubpath();
    p.drawPath(tab);
    p.drawRect(back);
    // The front is drawn last, over the lower 70% of the back, so that a band of the back stays
    // visible above it.
    p.setBrush(QColor(255, 210, 90));
    QPolygonF front;
    front << QPointF(back.left(), back.bottom()) << QPointF(back.left() + back.width() * 0.12,
                                                            back.top() + back.height() * 0.3)
          << QPointF(back.right(), back.top() + back.height() * 0.3)
          << QPointF(back.right() - back.width() * 0.06, back.bottom());
    p.drawPolygon(front);
}

void DrawFilm(QPainter& p, const QRectF& box) {
    p.save();
    p.translate(box.center());
    p.rotate(-20);
    // The strip is 1.1 times as tall as the box, so even after the turn the middle of each end
    // falls just outside it (0.55 * cos 20 is about 0.517 of the height).
    const QRectF strip(-box.width() * 0.28, -box.height() * 0.55, box.width() * 0.56,
                       box.height() * 1.1);
    DrawFilmStrip(p, strip, strip.width() * 0.8, 2);
    p.restore();
}
QPixmap DrawWizardPicture(QSize size) {
    // This pixmap needs no clearing first, because the gradient fills all of it.
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    QLinearGradient sky(all.topLeft(), all.bottomLeft());
    sky.setColorAt(0, QColor(40, 40, 120));
    sky.setColorAt(0.55, kStageBlue);
    sky.setColorAt(1, QColor(215, 215, 255));
    p.fillRect(all, sky);

    // A strip of film rising from the bottom, gently turned.
    p.save();
    p.translate(all.width() * 0.5, all.height() * 0.5);
    p.rotate(8);
    const double stripWidth = all.width() * 0.5;
    // Running from -0.62 to 0.68 of the height around the centre, the strip passes both edges of a
    // tall picture, which hides its turned ends. At 101 by 217 a frame is about 43 high and seven
    // are drawn.
    DrawFilmStrip(p, QRectF(-stripWidth / 2, -all.height() * 0.62, stripWidth, all.height() * 1.3),
                  stripWidth * 0.85, 6);
    p.restore();

    // A camera on top, with its two reels.
    const double w = all.width();
    // The camera is measured in picture widths alone, so it keeps its shape at any height. Both
    // reel boxes end at 0.54 of the width and the body starts at 0.55, so the reels sit on top of
    // it.
    const QRectF body(w * 0.12, w * 0.55, w * 0.62, w * 0.36);
    DrawReel(p, QRectF(w * 0.1, w * 0.12, w * 0.42, w * 0.42));
    DrawReel(p, QRectF(w * 0.42, w * 0.08, w * 0.46, w * 0.46));
    p.setPen(QPen(kInk, 1.4));
    QLinearGradient metal(body.topLeft(), body.bottomLeft());
    metal.setColorAt(0, QColor(90, 90, 110));
    metal.setColorAt(1, QColor(30, 30, 45));
    p.setBrush(metal);
    p.drawRoundedRect(body, 4, 4);
    QPolygonF lens;
    lens << QPointF(body.right(), body.top() + body.height() * 0.3)
         << QPointF(w * 0.95, body.top() + body.height() * 0.1)
         << QPointF(w * 0.95, body.bottom() - body.height() * 0.1)
         << QPointF(body.right(), body.bottom() - body.height() * 0.3);
    p.drawPolygon(lens);
    p.setBrush(QColor(255, 80, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(body.left() + body.width() * 0.18, body.top() + body.height() * 0.28),
                  w * 0.025, w * 0.025);

    // The product's name at the foot.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // A pixel size, unlike a point size, keeps the text in proportion to the picture at any screen
    // resolution: 16 for a width of 101, and never below 10.
    font.setPixelSize(std::max(10, int(w * 0.16)));
    p.setFont(font);
    p.setPen(QColor(30, 30, 80));
    const QRectF caption(0, all.height() - w * 0.34, w, w * 0.3);
    // The dark copy, one pixel right and down, must come first: it is the shadow under the white
    // text.
    p.drawText(caption.translated(1, 1), Qt::AlignCenter, QStringLiteral("Reelkin"));
    p.setPen(Qt::white);
    p.drawText(caption, Qt::AlignCenter, QStringLiteral("Reelkin"));
    return pixmap;
}

QPixmap DrawDecoration(Motif motif, QSize size) {
    QPixmap pixmap = Transparent(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    // There is no default case: a value outside the enumeration would leave the picture fully
    // transparent.
    switch (motif) {
        case Motif::Reel: DrawReel(p, box); break;
        case Motif::Clapper: DrawClapper(p, box); break;
        case Motif::Palette: DrawPalette(p, box); break;
        case Motif::Monitor: DrawMonitor(p, box); break;
        case Motif::Photos: DrawPhotos(p, box); break;
        case Motif::Folder: DrawFolder(p, box); break;
        case Motif::Film: DrawFilm(p, box); break;
    }
    return pixmap;
}

QPixmap DrawAboutPicture() {
    QPixmap pixmap = Transparent(kAboutSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kStageBlue);
    // Half of the outline lies outside this circle, so its outer edge is 1.5 - 0.6 = 0.9 from the
    // picture's sides and is not cut off.
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("i"));
    return pixmap;
}

QPixmap DrawWindowIconPicture(int side) {
    QPixmap pixmap = Transparent(QSize(side, side));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The reel is drawn anew for each side rather than scaled, so its outline stays 1.2 wide. A
    // side of 16 gives a radius of 7.
    DrawReel(p, QRectF(0, 0, side, side));
    return pixmap;
}

}  // namespace

// Each picture is drawn once per build of the program; later starts read it back.

QImage WizardPicture(QSize size) {
    return CachedPicture(QStringLiteral("wizard"), size,
                         [size] { return DrawWizardPicture(size).toImage(); });
}

QPixmap Decoration(Motif motif, QSize size) {
    // The motif's number is part of the cache name, so Clapper at 53 by 64 is kept as "decoration
    // 1 53x64", and one motif at two sizes makes two entries.
    return QPixmap::fromImage(
        CachedPicture(QStringLiteral("decoration %1").arg(int(motif)), size,
                      [motif, size] { return DrawDecoration(motif, size).toImage(); }));
}

QIcon AboutIcon() {
    return QIcon(QPixmap::fromImage(CachedPicture(QStringLiteral("about"), kAboutSize, [] {
        return DrawAboutPicture().toImage();
    })));
}

QIcon WindowIcon() {
    QIcon icon;
    // The three pictures share a name and are told apart by the size in their cache entries. QIcon
    // picks among them by the size asked for.
    for (int side : {16, 32, 48}) {
        icon.addPixmap(QPixmap::fromImage(
            CachedPicture(QStringLiteral("window icon"), QSize(side, side),
                          [side] { return DrawWindowIconPicture(side).toImage(); })));
    }
    return icon;
}

}  // namespace artwork
