// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureDecoding.h"

#include "platform/picture/BmpDecoder.h"
#include "platform/picture/JpegDecoder.h"
#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureMemoryBudget.h"
#include "platform/picture/PngDecoder.h"
#include "platform/picture/TiffDecoder.h"
#include "platform/picture/WebpDecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <new>

namespace platform::picture {

namespace {

// Qt's readers are shown the start of the file to tell its kind and size.
constexpr int64_t kHeadBytes = int64_t(64) << 10;
constexpr int64_t kMostPixelsPerByte = 4096;

bool LooksLikeBmp(PictureSource& source) {
    char start[2] = {};
    return source.ReadAt(0, start, 2) == 2 && start[0] == 'B' && start[1] == 'M';
}

bool Fail(QString* reason, const QString& text) {
    *reason = text;
    return false;
}

// The first `bytes` bytes of the source (fewer when it is shorter).
QByteArray ReadStart(PictureSource& source, int64_t bytes) {
    QByteArray start(qsizetype(std::min(bytes, source.Size())), Qt::Uninitialized);
    const int64_t got = source.ReadAt(0, start.data(), start.size());
    start.truncate(qsizetype(std::max<int64_t>(got, 0)));
    return start;
}

// The size Qt's readers find in the file's start; false, with `reason`, when none of them
// takes the file or its size is over the picture limit. `known` is false when the reader
// takes the file but tells its size only by decoding it.
bool QtSize(PictureSource& source, QSize* size, bool* known, QString* reason) {
    QByteArray head = ReadStart(source, kHeadBytes);
    QBuffer buffer(&head);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return Fail(reason, QStringLiteral("it is not a picture of a kind that can be read"));
    *size = reader.size();
    *known = size->isValid();
    if (*known && !WithinPixelLimit(size->width(), size->height()))
        return Fail(reason, OverPixelLimit(size->width(), size->height()));
    return true;
}

// Any kind Qt's readers take, read no further than a picture of its size may need.
gdi::HBITMAP DecodeWithQt(PictureSource& source, QString* reason) {
    QSize size;
    bool known = false;
    if (!QtSize(source, &size, &known, reason)) return nullptr;
    const int64_t pixels = known ? int64_t(size.width()) * size.height() : gdi::kMaxBitmapPixels;
    // No coder of these kinds packs more than a few thousand pixels into a byte (deflate about
    // a thousand bytes, LZW about as many pixels): a shorter file is a bomb, refused before
    // its pixels take memory and time.
    if (known && source.Size() < pixels / kMostPixelsPerByte) {
        *reason = CutShort(source.Size(), pixels / kMostPixelsPerByte);
        return nullptr;
    }
    const int64_t fileBytes = std::min(source.Size(), PictureSource::MostBytesFor(pixels));
    // The file's bytes, Qt's picture and ours.
    const PictureMemoryBudget::Share share(fileBytes + 8 * pixels);
    QByteArray bytes = ReadStart(source, fileBytes);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        *reason = reader.errorString();
        return nullptr;
    }
    if (!WithinPixelLimit(image.width(), image.height())) {
        *reason = OverPixelLimit(image.width(), image.height());
        return nullptr;
    }
    image.convertTo(QImage::Format_RGB32);
    gdi::HBITMAP bitmap = gdi::CreateUnclearedBitmap(image.width(), image.height());
    int32_t stride = 0;
    uint32_t* pixelsOut = gdi::BitmapPixels32(bitmap, &stride);
    if (pixelsOut == nullptr) {
        *reason = NoMemoryFor(image.width(), image.height());
        return nullptr;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint32_t* out = pixelsOut + size_t(y) * size_t(stride);
        for (int x = 0; x < image.width(); ++x) out[x] = row[x] & 0xFFFFFF;
    }
    return bitmap;
}

// A picture straight into a device bitmap's pixels (0x00RRGGBB is blue, green, red, 0 in
// memory) by one of our decoders, which all read a header first and then decode row by row.
template <typename Decoder>
gdi::HBITMAP DecodeWith(PictureSource& source, QString* reason,
                        const std::atomic<bool>* abandon) {
    PictureMemoryBudget::Share share;  // outlives the decoder's memory
    Decoder decoder(source);
    decoder.AbandonWhen(abandon);
    if (!decoder.ReadHeader(reason)) return nullptr;
    const int32_t width = decoder.Width(), height = decoder.Height();
    share.Hold(int64_t(width) * height * 4 + decoder.WorkingBytes());
    gdi::HBITMAP bitmap = gdi::CreateUnclearedBitmap(width, height);
    int32_t stride = 0;
    uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    if (pixels == nullptr) {
        *reason = NoMemoryFor(width, height);
        return nullptr;
    }
    auto row = [&](int32_t y) { return reinterpret_cast<uint8_t*>(pixels + size_t(y) * size_t(stride)); };
    if (!decoder.Decode(row, reason)) {
        gdi::DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

template <typename Decoder>
bool SizeWith(PictureSource& source, int32_t* width, int32_t* height, QString* reason) {
    Decoder decoder(source);
    if (!decoder.ReadHeader(reason)) return false;
    *width = decoder.Width();
    *height = decoder.Height();
    return true;
}

gdi::HBITMAP DecodeAnyPicture(PictureSource& source, QString* reason,
                              const std::atomic<bool>* abandon) {
    if (source.Size() == 0) {
        *reason = Empty();
        return nullptr;
    }
    if (JpegDecoder::LooksLikeJpeg(source)) return DecodeWith<JpegDecoder>(source, reason, abandon);
    if (PngDecoder::LooksLikePng(source)) return DecodeWith<PngDecoder>(source, reason, abandon);
    if (TiffDecoder::LooksLikeTiff(source)) return DecodeWith<TiffDecoder>(source, reason, abandon);
    if (WebpDecoder::LooksLikeWebp(source)) return DecodeWith<WebpDecoder>(source, reason, abandon);
    if (LooksLikeBmp(source)) return ReadBmp(source, reason);
    return DecodeWithQt(source, reason);
}

}  // namespace

gdi::HBITMAP DecodePicture(PictureSource& source, QString* reason,
                           const std::atomic<bool>* abandon) {
    try {
        return DecodeAnyPicture(source, reason, abandon);
    } catch (const std::bad_alloc&) {
        *reason = NoMemory();
        return nullptr;
    }
}

bool DecodePictureSize(PictureSource& source, int32_t* width, int32_t* height, QString* reason) {
    try {
        if (source.Size() == 0) return Fail(reason, Empty());
        if (JpegDecoder::LooksLikeJpeg(source)) return SizeWith<JpegDecoder>(source, width, height, reason);
        if (PngDecoder::LooksLikePng(source)) return SizeWith<PngDecoder>(source, width, height, reason);
        if (TiffDecoder::LooksLikeTiff(source)) return SizeWith<TiffDecoder>(source, width, height, reason);
        if (WebpDecoder::LooksLikeWebp(source)) return SizeWith<WebpDecoder>(source, width, height, reason);
        if (LooksLikeBmp(source)) return ReadBmpSize(source, width, height, reason);
        QSize size;
        bool known = false;
        if (!QtSize(source, &size, &known, reason)) return false;
        if (!known) return Fail(reason, QStringLiteral("its size cannot be told without decoding it"));
        *width = size.width();
        *height = size.height();
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(reason, NoMemory());
    }
}

}  // namespace platform::picture
