// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// JPEG pictures through libjpeg-turbo, read from a PictureSource only as far as the decoder
// asks: bytes after the end of the picture are never read, and a file that holds far more than
// a picture of its size needs is given up once the decoder has read that much. Every colour
// space comes out as RGB (CMYK as Adobe's applications write it, inverted). A picture stored as
// YCbCr sampled 4:4:4, 4:2:2 or 4:2:0 can also come out as it is stored, in 4:2:2 planes.
//
// A picture fails, with the reason, when it is over the picture limit, when its file is too
// short to hold its declared size at all (checked before any pixel memory is taken), when its
// data ends before its last row, or when it has an absurd number of progressive scans.

#include "media/PlanarFrame.h"
#include "platform/picture/PictureSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::picture {

class JpegDecoder {
public:
    // The address of picture row `y` (0 is the top row).
    using RowAddress = std::function<uint8_t*(int32_t y)>;

    explicit JpegDecoder(PictureSource& source);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // True when the source begins like a JPEG file.
    static bool LooksLikeJpeg(PictureSource& source);

    // Decoding gives up, with the reason Abandoned(), soon after `*flag` turns true (checked
    // for every row of blocks). The flag outlives the decoder.
    void AbandonWhen(const std::atomic<bool>* flag);

    // Keeps the payload of the first Exif segment (APP1) that ReadHeader meets, for Exif(); at
    // most one segment is held, whatever the file holds.
    void KeepExif();
    // The payload kept ("Exif\0\0" and the TIFF data), empty when there was none.
    const std::vector<uint8_t>& Exif() const;

    // Reads the headers up to the picture data; false, with `reason`, when the picture cannot
    // be decoded.
    bool ReadHeader(QString* reason);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The bytes that the decoder itself holds while it decodes (beyond the rows it writes).
    int64_t WorkingBytes() const;

    // Decodes every row into the addresses `row` gives, as device pixels: blue, green, red and
    // a zero byte; false, with `reason`, on failure.
    bool Decode(const RowAddress& row, QString* reason);

    // After ReadHeader: whether DecodePlanes takes the picture, one of three components stored
    // as YCbCr whose chroma is sampled 4:4:4, 4:2:2 or 4:2:0 (judged by the ratio of the luma's
    // sampling to the chroma's).
    bool TakesPlanes() const;
    // The bytes that DecodePlanes takes for its frame and for its own rows beyond the decoder's.
    int64_t PlanesBytes() const;
    // Decodes the picture into `*frame`, 4:2:2 planes of its size, without converting its
    // colours: 4:2:2 chroma as it is stored, 4:2:0 chroma upsampled down the frame by the
    // triangle filter, 4:4:4 chroma halved across. Needs TakesPlanes(); false, with `reason`,
    // on failure (the same reasons as Decode's, or no memory for the frame).
    bool DecodePlanes(media::PlanarFrame* frame, QString* reason);

private:
    struct State;
    std::unique_ptr<State> state_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace platform::picture
