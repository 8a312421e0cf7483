// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// PNG pictures through libpng, read from a PictureSource only as far as the picture needs.
// Every kind comes out as device pixels: palette and grey pictures expanded to colour, 16-bit
// channels reduced to 8 bits with rounding, transparency composed over black. An animated PNG
// gives its default picture, the one every reader shows.
//
// A picture fails, with the reason, when it is over the picture limit, when its file is too
// short to hold its declared size even at deflate's best ratio (checked before any pixel
// memory is taken), or when its data is damaged or ends before its last row.

#include "platform/picture/PictureSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::picture {

class PngDecoder {
public:
    // The address of picture row `y` (0 is the top row).
    using RowAddress = std::function<uint8_t*(int32_t y)>;

    explicit PngDecoder(PictureSource& source);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // True when the source begins with the PNG signature.
    static bool LooksLikePng(PictureSource& source);

    // Decoding gives up, with the reason Abandoned(), soon after `*flag` turns true (checked
    // for every row of every pass). The flag outlives the decoder.
    void AbandonWhen(const std::atomic<bool>* flag);

    // Reads the chunks up to the picture data; false, with `reason`, when the picture cannot
    // be decoded.
    bool ReadHeader(QString* reason);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The bytes that the decoder itself holds while it decodes (beyond the rows it writes).
    int64_t WorkingBytes() const;

    // Decodes every row into the addresses `row` gives, as device pixels: blue, green, red and
    // a zero byte; false, with `reason`, on failure. An interlaced picture is gathered in those
    // rows pass by pass, so every row stays valid until the end.
    bool Decode(const RowAddress& row, QString* reason);

private:
    struct State;
    std::unique_ptr<State> state_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace platform::picture
