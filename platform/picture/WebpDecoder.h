// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// WebP pictures through libwebp, read from a PictureSource only as far as the RIFF file that
// holds them says. Lossy and lossless pictures are decoded as their bytes come in; alpha is
// composed over black. An animated file gives its first picture, as it shows on the canvas.
//
// A picture fails, with the reason, when it is over the picture limit, when its file is shorter
// than its RIFF header says (checked before any pixel memory is taken), or when libwebp cannot
// decode it.

#include "platform/picture/PictureSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::picture {

class WebpDecoder {
public:
    // The address of picture row `y` (0 is the top row).
    using RowAddress = std::function<uint8_t*(int32_t y)>;

    explicit WebpDecoder(PictureSource& source);
    ~WebpDecoder();
    WebpDecoder(const WebpDecoder&) = delete;
    WebpDecoder& operator=(const WebpDecoder&) = delete;

    // True when the source begins like a WebP file.
    static bool LooksLikeWebp(PictureSource& source);

    // Decoding gives up, with the reason Abandoned(), soon after `*flag` turns true (checked
    // for every 64 KiB of the file handed to the decoder). The flag outlives the decoder.
    void AbandonWhen(const std::atomic<bool>* flag);

    // Reads the headers; false, with `reason`, when the picture cannot be decoded.
    bool ReadHeader(QString* reason);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The bytes that the decoder itself holds while it decodes (beyond the rows it writes).
    int64_t WorkingBytes() const;

    // Decodes every row into the addresses `row` gives, as device pixels: blue, green, red and
    // a zero byte; false, with `reason`, on failure.
    bool Decode(const RowAddress& row, QString* reason);

private:
    bool DecodeStill(const RowAddress& row, QString* reason);
    bool DecodeFirstFrame(const RowAddress& row, QString* reason);

    struct State;
    std::unique_ptr<State> state_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace platform::picture
