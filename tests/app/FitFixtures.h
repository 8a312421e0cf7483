// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures and looks at decoded frames for the tests of fitted frames: four quadrants of plain
// colours that show where a picture's centre went and which way up it is, and the extent of
// what is not black in a frame.

#include <QImage>
#include <QRgb>
#include <QString>

#include <cstdlib>
#include <utility>

namespace fitfixture {

inline const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
                  kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0);

// Four quadrants meeting at the picture's centre: red, green above; blue, white below.
inline QRgb Quadrant(int x, int y, int width, int height) {
    const bool right = 2 * x >= width, low = 2 * y >= height;
    return low ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

inline QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, Quadrant(x, y, width, height));
    return image;
}

inline bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The rows (or columns) of `frame` that are not wholly black: [first, last].
inline std::pair<int, int> PictureExtent(const QImage& frame, bool rows) {
    const int lines = rows ? frame.height() : frame.width();
    const int across = rows ? frame.width() : frame.height();
    int first = -1, last = -1;
    for (int line = 0; line < lines; ++line) {
        bool black = true;
        for (int k = 0; k < across && black; ++k)
            black = (rows ? frame.pixel(k, line) : frame.pixel(line, k)) == kBlack;
        if (black) continue;
        if (first < 0) first = line;
        last = line;
    }
    return {first, last};
}

}  // namespace fitfixture
