// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureFitting.h"

#include "media/PictureScaler.h"

#include <algorithm>
#include <cstddef>

namespace platform::picture {

namespace {

// `length` x `numerator` / `denominator` to the nearest whole number, at least 1.
int64_t ScaledLength(int64_t length, int64_t numerator, int64_t denominator) {
    return std::max<int64_t>(1, (2 * length * numerator + denominator) / (2 * denominator));
}

// How the stored picture lies in the upright one: whether its columns become the upright
// picture's rows (and its rows the columns), and whether its columns and its rows run against
// the upright lines they become.
struct Turn {
    bool swaps = false;
    bool reversesColumns = false;
    bool reversesRows = false;
};

Turn TurnFor(Orientation orientation) {
    switch (orientation) {
    case Orientation::TopRight: return {false, true, false};
    case Orientation::BottomRight: return {false, true, true};
    case Orientation::BottomLeft: return {false, false, true};
    case Orientation::LeftTop: return {true, false, false};
    case Orientation::RightTop: return {true, false, true};
    case Orientation::RightBottom: return {true, true, true};
    case Orientation::LeftBottom: return {true, true, false};
    case Orientation::TopLeft: break;
    }
    return {};
}

// Coordinates [first, end).
struct Span {
    int64_t first = 0;
    int64_t end = 0;
};
// The same coordinates counted from the other end of `length`.
Span Reversed(Span span, int64_t length) { return {length - span.end, length - span.first}; }

// Black in the frame's pixels outside columns `across` and rows `down`.
void PaintBlackAround(uint32_t* frame, int32_t stride, int32_t width, int32_t height, Span across,
                      Span down) {
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = frame + ptrdiff_t(y) * stride;
        if (y < down.first || y >= down.end || across.first >= across.end) {
            std::fill_n(row, width, 0u);
            continue;
        }
        std::fill(row, row + across.first, 0u);
        std::fill(row + across.end, row + width, 0u);
    }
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
                        int32_t frameHeight, FitMode mode, const std::atomic<bool>* abandon) {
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
    const Turn turn = TurnFor(orientation);
    const Placement place = turn.swaps ? PlacePicture(stored.bmHeight, stored.bmWidth, frameWidth,
                                                      frameHeight, mode)
                                       : PlacePicture(stored.bmWidth, stored.bmHeight, frameWidth,
                                                      frameHeight, mode);
    // The frame's columns and rows that the picture covers.
    const Span across{std::max<int64_t>(place.left, 0),
                      std::min<int64_t>(place.left + place.width, frameWidth)};
    const Span down{std::max<int64_t>(place.top, 0),
                    std::min<int64_t>(place.top + place.height, frameHeight)};
    PaintBlackAround(out, frameStride, frameWidth, frameHeight, across, down);
    if (across.first >= across.end || down.first >= down.end) return frame;

    // Those pixels in the scaled picture as it is stored, before it is turned: the stored
    // columns become the upright columns (or rows, when the sides swap), maybe reversed.
    const int64_t scaledWidth = turn.swaps ? place.height : place.width;
    const int64_t scaledHeight = turn.swaps ? place.width : place.height;
    const Span uprightColumns{across.first - place.left, across.end - place.left};
    const Span uprightRows{down.first - place.top, down.end - place.top};
    Span columns = turn.swaps ? uprightRows : uprightColumns;
    Span rows = turn.swaps ? uprightColumns : uprightRows;
    if (turn.reversesColumns) columns = Reversed(columns, scaledWidth);
    if (turn.reversesRows) rows = Reversed(rows, scaledHeight);
    const media::ScaledRegion region{scaledWidth,   scaledHeight,
                              columns.first, rows.first,
                              columns.end - columns.first, rows.end - rows.first};

    // Where the region's first pixel lands, and which way its rows and columns run in the frame.
    const int64_t alongColumns = turn.reversesColumns ? scaledWidth - 1 - columns.first : columns.first;
    const int64_t alongRows = turn.reversesRows ? scaledHeight - 1 - rows.first : rows.first;
    const int64_t x = (turn.swaps ? alongRows : alongColumns) + place.left;
    const int64_t y = (turn.swaps ? alongColumns : alongRows) + place.top;
    const ptrdiff_t columnStep = turn.swaps ? frameStride : 1;
    const ptrdiff_t rowStep = turn.swaps ? 1 : frameStride;
    const media::ScaleTarget target{out + y * frameStride + x,
                             turn.reversesColumns ? -columnStep : columnStep,
                             turn.reversesRows ? -rowStep : rowStep};
    const media::SourcePixels source{pixels, stored.bmWidth, stored.bmHeight, stride};
    if (media::ScaleRegion(source, region, target, abandon) != media::ScaleOutcome::Done) {
        gdi::DeleteObject(frame);
        return nullptr;
    }
    return frame;
}

}  // namespace platform::picture
