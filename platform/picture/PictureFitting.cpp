// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureFitting.h"

#include <QImage>

#include <algorithm>
#include <cstddef>

namespace platform::picture {

namespace {

// `length` x `numerator` / `denominator` to the nearest whole number, at least 1.
int32_t ScaledLength(int64_t length, int64_t numerator, int64_t denominator) {
    return int32_t(std::max<int64_t>(1, (2 * length * numerator + denominator) / (2 * denominator)));
}

// How a pixel of the upright picture (u, v) is found in the stored one: the offset of its
// stored pixel is step * u + rowStep * v + origin.
struct Walk {
    ptrdiff_t step = 1;
    ptrdiff_t rowStep = 0;
    ptrdiff_t origin = 0;
};

// For stored pixels of `width` x `height` (the stored sides) with rows `stride` pixels apart.
Walk WalkFor(Orientation orientation, int32_t width, int32_t height, ptrdiff_t stride) {
    const ptrdiff_t lastColumn = width - 1;
    const ptrdiff_t lastRow = (height - 1) * stride;
    switch (orientation) {
    case Orientation::TopRight: return {-1, stride, lastColumn};
    case Orientation::BottomRight: return {-1, -stride, lastColumn + lastRow};
    case Orientation::BottomLeft: return {1, -stride, lastRow};
    case Orientation::LeftTop: return {stride, 1, 0};
    case Orientation::RightTop: return {-stride, 1, lastRow};
    case Orientation::RightBottom: return {-stride, -1, lastColumn + lastRow};
    case Orientation::LeftBottom: return {stride, -1, lastColumn};
    case Orientation::TopLeft: break;
    }
    return {1, stride, 0};
}

}  // namespace

Placement PlacePicture(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight,
                       FitMode mode) {
    Placement place{width, height, 0, 0};
    if (mode == FitMode::None || width <= 0 || height <= 0) return place;
    // Whether the frame's width sets the scale: for contain, when the picture is relatively
    // wider than the frame; for cover, when it is relatively taller.
    const bool wider = int64_t(frameWidth) * height <= int64_t(frameHeight) * width;
    if (wider == (mode == FitMode::Contain)) {
        place.width = frameWidth;
        place.height = ScaledLength(height, frameWidth, width);
    } else {
        place.height = frameHeight;
        place.width = ScaledLength(width, frameHeight, height);
    }
    // Integer halves of a negative overflow round towards zero: the odd pixel is cropped right
    // and down, as the odd pixel of a bar goes there.
    place.left = frameWidth >= place.width ? (frameWidth - place.width) / 2
                                           : -((place.width - frameWidth) / 2);
    place.top = frameHeight >= place.height ? (frameHeight - place.height) / 2
                                            : -((place.height - frameHeight) / 2);
    return place;
}

gdi::HBITMAP FitPicture(gdi::HBITMAP picture, Orientation orientation, int32_t frameWidth,
                        int32_t frameHeight, FitMode mode) {
    gdi::HBITMAP frame = gdi::CreateUnclearedBitmap(frameWidth, frameHeight);
    int32_t frameStride = 0;
    uint32_t* out = gdi::BitmapPixels32(frame, &frameStride);
    if (out == nullptr) {
        gdi::DeleteObject(frame);
        return nullptr;
    }
    int32_t stride = 0;
    const uint32_t* pixels = gdi::BitmapPixels32(picture, &stride);
    gdi::BITMAP stored{};
    if (pixels == nullptr || !gdi::GetObject(picture, &stored)) {
        std::fill_n(out, size_t(frameStride) * size_t(frameHeight), 0u);
        return frame;
    }
    if (mode == FitMode::None) orientation = Orientation::TopLeft;
    const bool swaps = SwapsSides(orientation);
    const Placement place = swaps ? PlacePicture(stored.bmHeight, stored.bmWidth, frameWidth,
                                                 frameHeight, mode)
                                  : PlacePicture(stored.bmWidth, stored.bmHeight, frameWidth,
                                                 frameHeight, mode);
    // Scaled first, while the picture is still as stored, so that only the frame's pixels are
    // turned. Qt's smooth scaling averages every source pixel's area into a smaller picture.
    const int32_t scaledWidth = swaps ? place.height : place.width;
    const int32_t scaledHeight = swaps ? place.width : place.height;
    QImage scaled;
    if (scaledWidth != stored.bmWidth || scaledHeight != stored.bmHeight) {
        const QImage source(reinterpret_cast<const uchar*>(pixels), stored.bmWidth,
                            stored.bmHeight, qsizetype(stride) * 4, QImage::Format_RGB32);
        scaled = source.scaled(scaledWidth, scaledHeight, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        if (scaled.isNull()) {
            gdi::DeleteObject(frame);
            return nullptr;
        }
        pixels = reinterpret_cast<const uint32_t*>(scaled.constBits());
        stride = int32_t(scaled.bytesPerLine() / 4);
    }
    const Walk walk = WalkFor(orientation, scaledWidth, scaledHeight, stride);
    // The frame columns the picture covers.
    const int32_t first = std::max(place.left, 0);
    const int32_t end = std::min(place.left + place.width, frameWidth);
    for (int32_t y = 0; y < frameHeight; ++y) {
        uint32_t* row = out + ptrdiff_t(y) * frameStride;
        const int32_t v = y - place.top;
        if (v < 0 || v >= place.height || first >= end) {
            std::fill_n(row, frameWidth, 0u);
            continue;
        }
        std::fill_n(row, first, 0u);
        ptrdiff_t at = walk.origin + walk.rowStep * v + walk.step * (first - place.left);
        for (int32_t x = first; x < end; ++x, at += walk.step) row[x] = pixels[at] & 0xFFFFFFu;
        std::fill(row + end, row + frameWidth, 0u);
    }
    return frame;
}

}  // namespace platform::picture
