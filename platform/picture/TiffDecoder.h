// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TIFF pictures through libtiff, read from a PictureSource only where libtiff asks: the first
// picture's directory and its strips or tiles, nothing else. Every layout libtiff reads (strips
// or tiles, contiguous or planar samples) and every compression libtiff was built with; every
// photometric kind comes out as device pixels: 16-bit samples reduced to 8 bits with rounding,
// alpha composed over black. A file of several pages gives its first.
//
// A picture fails, with the reason, when it is over the picture limit, when its strips or tiles
// lie past the end of the file (checked before any pixel memory is taken), or when libtiff
// cannot decode it.

#include "platform/picture/PictureSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::picture {

class TiffDecoder {
public:
    // The address of picture row `y` (0 is the top row).
    using RowAddress = std::function<uint8_t*(int32_t y)>;

    explicit TiffDecoder(PictureSource& source);
    ~TiffDecoder();
    TiffDecoder(const TiffDecoder&) = delete;
    TiffDecoder& operator=(const TiffDecoder&) = delete;

    // True when the source begins like a TIFF file (either byte order, classic or big).
    static bool LooksLikeTiff(PictureSource& source);

    // Decoding gives up, with the reason Abandoned(), soon after `*flag` turns true (checked
    // for every band of rows: a strip, or a row of tiles). The flag outlives the decoder.
    void AbandonWhen(const std::atomic<bool>* flag);

    // Reads the first picture's directory; false, with `reason`, when the picture cannot be
    // decoded.
    bool ReadHeader(QString* reason);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The bytes that the decoder itself holds while it decodes (beyond the rows it writes).
    int64_t WorkingBytes() const;

    // Decodes every row into the addresses `row` gives, as device pixels: blue, green, red and
    // a zero byte; false, with `reason`, on failure.
    bool Decode(const RowAddress& row, QString* reason);

private:
    bool DecodeSamples(const RowAddress& row, QString* reason);

    struct State;
    std::unique_ptr<State> state_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace platform::picture
