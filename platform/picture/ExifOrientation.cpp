// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/ExifOrientation.h"

#include "platform/picture/JpegDecoder.h"

#include <cstring>

namespace platform::picture {

namespace {

// Finds the orientation recorded in a JPEG's Exif data and falls back to TopLeft whenever a step
// fails. A path is opened as a source, the JPEG decoder reads its headers and keeps the Exif
// payload, and the TIFF data after the signature is searched entry by entry through its first
// directory. The TIFF reader only borrows the payload, which must outlive it.
constexpr uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr size_t kEntryBytes = 12;

// The TIFF data after the signature, read in its own byte order; every read is bounds-checked.
class TiffBytes {
public:
    TiffBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ReadByteOrder() {
        // Eight bytes hold the order mark, the magic number and the directory's offset, so the
        // mark can be indexed directly below.
        if (size_ < 8) return false;
        if (data_[0] == 'I' && data_[1] == 'I') bigEndian_ = false;
        else if (data_[0] == 'M' && data_[1] == 'M') bigEndian_ = true;
        else return false;
        uint16_t magic = 0;
        return Read16(2, &magic) && magic == 42;
    }
    bool Read16(size_t at, uint16_t* value) const {
        // Subtracting rather than adding to `at` keeps a huge offset from wrapping: with 10 bytes,
        // offset 9 leaves 1 and fails.
        if (at > size_ || size_ - at < 2) return false;
        const uint8_t* p = data_ + at;
        *value = bigEndian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
        return true;
    }
    bool Read32(size_t at, uint32_t* value) const {
        uint16_t first = 0, second = 0;
        // The half read first is the high one only in big-endian data: 08 00 00 00 after II gives
        // 8 and 0, hence 8.
        if (!Read16(at, &first) || !Read16(at + 2, &second)) return false;
        *value = bigEndian_ ? uint32_t(first) << 16 | second : uint32_t(second) << 16 | first;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_ = false;
};

}  // namespace

Orientation ExifOrientation(const uint8_t* payload, size_t size) {
    constexpr size_t kSignatureBytes = sizeof kExifSignature;
    if (payload == nullptr || size < kSignatureBytes ||
        std::memcmp(payload, kExifSignature, kSignatureBytes) != 0)
        return Orientation::TopLeft;
    TiffBytes tiff(payload + kSignatureBytes, size - kSignatureBytes);
    uint32_t directory = 0;
    uint16_t entries = 0;
    // The byte order must be settled before the other reads, which depend on it. Offsets count
    // from the TIFF data, not from the payload.
    if (!tiff.ReadByteOrder() || !tiff.Read32(4, &directory) || !tiff.Read16(directory, &entries))
        return Orientation::TopLeft;
    for (size_t k = 0; k < entries; ++k) {
        // Entries follow the directory's two-byte count: with the directory at 8, entry 1 starts
        // at 8 + 2 + 12 = 22.
        const size_t entry = size_t(directory) + 2 + k * kEntryBytes;
        uint16_t tag = 0, type = 0, value = 0;
        uint32_t count = 0;
        // A single short fills the first two of the entry's four value bytes in either byte order,
        // so 16 bits are read at 8.
        if (!tiff.Read16(entry, &tag) || !tiff.Read16(entry + 2, &type) ||
            !tiff.Read32(entry + 4, &count) || !tiff.Read16(entry + 8, &value))
            return Orientation::TopLeft;  // the directory runs past the data
        if (tag != kOrientationTag) continue;
        // The range check makes the cast below yield a named enumerator.
        if (type != kShortType || count != 1 || value < 1 || value > 8) return Orientation::TopLeft;
        return Orientation(value);
    }
    return Orientation::TopLeft;
}

Orientation JpegOrientation(PictureSource& source) {
    if (!JpegDecoder::LooksLikeJpeg(source)) return Orientation::TopLeft;
    JpegDecoder jpeg(source);
    // Must come before ReadHeader, which installs the Exif marker reader only when asked to keep
    // the segment.
    jpeg.KeepExif();
    QString reason;
    if (!jpeg.ReadHeader(&reason)) return Orientation::TopLeft;
    // Without an Exif segment the size is 0, which gives TopLeft.
    return ExifOrientation(jpeg.Exif().data(), jpeg.Exif().size());
}

Orientation ReadJpegOrientation(const QString& path) {
    QString reason;
    const auto source = PictureSource::OpenFile(path, &reason);
    return source ? JpegOrientation(*source) : Orientation::TopLeft;
}

}  // namespace platform::picture
