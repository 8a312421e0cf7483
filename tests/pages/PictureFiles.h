// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Picture files for the page tests: whole pictures written by Qt's own BMP writer, and bitmap
// headers that promise more than the file holds.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

namespace picturefiles {

// A 24-bit .bmp file of one colour (0xRRGGBB).
inline void WritePicture(const QString& path, int width, int height, uint32_t rgb) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor::fromRgb(rgb));
    ASSERT_TRUE(image.save(path, "BMP")) << path.toStdString();
}

// A 24-bit bitmap file whose header promises a width x height picture that the file does not
// hold.
inline void WriteHeaderOnly(const QString& path, int32_t width, int32_t height) {
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + uint32_t(width) * 3 * uint32_t(height));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    bytes[26] = 1;
    bytes[28] = 24;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace picturefiles
