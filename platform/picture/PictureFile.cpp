#include "platform/picture/PictureFile.h"

#include "platform/core/FileWriting.h"
#include "platform/picture/BmpDecoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::picture {

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

void SetError(QString* error, const QString& text) {
    if (error != nullptr) *error = text;
}

bool IsJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 &&
           uint8_t(bytes[2]) == 0xFF;
}

bool IsBmp(const QByteArray& bytes) { return bytes.startsWith("BM"); }

// JPEG straight into the bitmap's pixels (0x00RRGGBB is blue, green, red, 0 in memory). Null
// when libjpeg-turbo cannot decode it into that format; `reason` then says why.
gdi::HBITMAP DecodeJpeg(const QByteArray& bytes, QString* reason) {
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) return nullptr;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colourspace) != 0) {
        *reason = QString::fromLocal8Bit(tjGetErrorStr2(tj.get()));
        return nullptr;
    }
    gdi::HBITMAP bitmap = gdi::CreateUnclearedBitmap(width, height);
    int32_t stride = 0;
    uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    if (pixels == nullptr) {
        *reason = QStringLiteral("the picture is too large (%1 x %2 pixels)").arg(width).arg(height);
        return nullptr;
    }
    if (tjDecompress2(tj.get(), data, size, reinterpret_cast<unsigned char*>(pixels), width,
                      stride * 4, height, TJPF_BGRX, TJFLAG_STOPONWARNING) != 0) {
        *reason = QString::fromLocal8Bit(tjGetErrorStr2(tj.get()));
        gdi::DeleteObject(bitmap);
        return nullptr;
    }
    // The fourth byte of each pixel is left by the decoder; device pixels keep it 0.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) pixels[size_t(y) * size_t(stride) + size_t(x)] &= 0xFFFFFF;
    return bitmap;
}

// Buffers past this size are given back after use rather than kept for the next picture.
constexpr size_t kKeptFileBuffer = size_t(64) << 20;

constexpr uint32_t kBmpHeaderBytes = 14 + 40;

uint32_t BmpRowBytes(int32_t width) { return (uint32_t(width) * 3 + 3) & ~3u; }

// Sizes `file` for a bottom-up 24-bit bitmap file of width x height and writes its headers;
// the rows follow at kBmpHeaderBytes.
void StartBmpFile(int32_t width, int32_t height, std::vector<uint8_t>& file) {
    const uint32_t imageBytes = BmpRowBytes(width) * uint32_t(height);
    file.resize(kBmpHeaderBytes + imageBytes);
    uint8_t* header = file.data();
    std::memset(header, 0, kBmpHeaderBytes);
    auto put32 = [header](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, kBmpHeaderBytes + imageBytes);
    put32(10, kBmpHeaderBytes);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel
    put32(34, imageBytes);
    put32(38, 2835);  // 72 dots per inch
    put32(42, 2835);
}

// Zeroes the bytes that pad each row of a bitmap file to a multiple of four (the buffer may
// hold an earlier picture's bytes there).
void ZeroRowPadding(std::vector<uint8_t>& file, int32_t width, int32_t height) {
    const uint32_t rowBytes = BmpRowBytes(width);
    const uint32_t padding = rowBytes - uint32_t(width) * 3;
    if (padding == 0) return;
    uint8_t* rows = file.data() + kBmpHeaderBytes;
    for (int32_t y = 0; y < height; ++y)
        std::memset(rows + size_t(y) * rowBytes + rowBytes - padding, 0, padding);
}

// The whole bitmap file of a device bitmap, its rows read through GetDIBits.
void ComposeBmpFile(gdi::HBITMAP bitmap, const gdi::BITMAP& info, std::vector<uint8_t>& file) {
    StartBmpFile(info.bmWidth, info.bmHeight, file);
    gdi::BITMAPINFOHEADER frame{40, info.bmWidth, info.bmHeight, 1, 24, gdi::BI_RGB, 0, 0, 0, 0, 0};
    gdi::GetDIBits(nullptr, bitmap, 0, uint32_t(info.bmHeight), file.data() + kBmpHeaderBytes,
                   &frame, gdi::DIB_RGB_COLORS);
    ZeroRowPadding(file, info.bmWidth, info.bmHeight);
}

// A JPEG decoded straight into the rows of a bitmap file. False when libjpeg-turbo cannot
// decode it as RGB; LoadPictureFile then has the other decoders and the reason.
bool DecodeJpegToBmpFile(const QByteArray& bytes, std::vector<uint8_t>& file) {
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0 || int64_t(width) * height > gdi::kMaxBitmapPixels)
        return false;
    StartBmpFile(width, height, file);
    if (tjDecompress2(tj.get(), data, size, file.data() + kBmpHeaderBytes, width,
                      int(BmpRowBytes(width)), height, TJPF_BGR,
                      TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING) != 0)
        return false;
    ZeroRowPadding(file, width, height);
    return true;
}

// The bytes of the picture file at `path`; false, with `error` naming the file, when it cannot
// be opened.
bool ReadPictureFile(const QString& path, QByteArray& bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("The picture %1 cannot be opened (%2).")
                            .arg(Native(path), file.errorString()));
        return false;
    }
    bytes = file.readAll();
    return true;
}

void SetSaveError(QString* error, const QString& path, const QFileDevice& file) {
    SetError(error, QStringLiteral("The picture cannot be saved as %1 (%2).")
                        .arg(Native(path), file.errorString()));
}

// Replaces `path` with `bytes`: the file appears whole or not at all.
bool WriteWhole(const QString& path, const std::vector<uint8_t>& bytes, QString* error) {
    QSaveFile file(path);
    const auto size = qint64(bytes.size());
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    WriteInPieces(file, reinterpret_cast<const char*>(bytes.data()), size) &&
                    file.commit();
    if (!ok) {
        SetSaveError(error, path, file);
        file.cancelWriting();
    }
    return ok;
}

// Writes `bytes` into `path` itself, with no copy beside it and no wait for the disk.
bool WriteInPlace(const QString& path, const std::vector<uint8_t>& bytes, QString* error) {
    QFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
                    WriteInPieces(file, reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    if (!ok) SetSaveError(error, path, file);
    return ok;
}

gdi::HBITMAP DecodeWithQt(const QString& path, QString* reason) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * size.height() > gdi::kMaxBitmapPixels) {
        *reason = QStringLiteral("the picture is too large (%1 x %2 pixels)")
                      .arg(size.width()).arg(size.height());
        return nullptr;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        *reason = reader.errorString();
        return nullptr;
    }
    image.convertTo(QImage::Format_RGB32);
    gdi::HBITMAP bitmap = gdi::CreateCompatibleBitmap(nullptr, image.width(), image.height());
    int32_t stride = 0;
    uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    if (pixels == nullptr) {
        *reason = QStringLiteral("the picture is too large");
        return nullptr;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint32_t* out = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < image.width(); ++x) out[x] = row[x] & 0xFFFFFF;
    }
    return bitmap;
}

// The picture of a file's `bytes`, by its kind; Qt's readers get the file at `path` itself.
gdi::HBITMAP DecodePicture(const QByteArray& bytes, const QString& path, QString* error) {
    QString reason;
    gdi::HBITMAP bitmap = nullptr;
    if (IsJpeg(bytes)) {
        bitmap = DecodeJpeg(bytes, &reason);
    } else if (IsBmp(bytes)) {
        bitmap = DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        if (bitmap == nullptr) reason = QStringLiteral("not a bitmap file that can be read");
    }
    // Qt's readers take the other kinds, and JPEG files that libjpeg-turbo cannot give as RGB
    // (CMYK, for one).
    if (bitmap == nullptr && !IsBmp(bytes)) {
        QString qtReason;
        bitmap = DecodeWithQt(path, &qtReason);
        if (reason.isEmpty()) reason = qtReason;
    }
    if (bitmap == nullptr)
        SetError(error, QStringLiteral("The picture %1 cannot be loaded (%2).").arg(Native(path), reason));
    return bitmap;
}

}  // namespace

gdi::HBITMAP LoadPictureFile(const QString& path, QString* error) {
    QByteArray bytes;
    return ReadPictureFile(path, bytes, error) ? DecodePicture(bytes, path, error) : nullptr;
}

bool SaveBmpFile(gdi::HBITMAP bitmap, const QString& path, QString* error) {
    gdi::BITMAP info{};
    if (!gdi::GetObject(bitmap, &info)) {
        SetError(error, QStringLiteral("There is no picture to save as %1.").arg(Native(path)));
        return false;
    }
    std::vector<uint8_t> file;
    ComposeBmpFile(bitmap, info, file);
    return WriteWhole(path, file, error);
}

ConversionResult ConvertToBmpFile(const QString& source, const QString& target, QString* error) {
    // The file is built in a buffer that the thread keeps for its next picture: a run converts
    // picture after picture of one size.
    thread_local std::vector<uint8_t> file;
    QByteArray bytes;
    if (!ReadPictureFile(source, bytes, error)) return ConversionResult::NotLoaded;
    if (!IsJpeg(bytes) || !DecodeJpegToBmpFile(bytes, file)) {
        gdi::HBITMAP picture = DecodePicture(bytes, source, error);
        if (picture == nullptr) return ConversionResult::NotLoaded;
        gdi::BITMAP info{};
        gdi::GetObject(picture, &info);
        ComposeBmpFile(picture, info, file);
        gdi::DeleteObject(picture);
    }
    const bool written = WriteInPlace(target, file, error);
    if (file.size() > kKeptFileBuffer) std::vector<uint8_t>().swap(file);
    return written ? ConversionResult::Converted : ConversionResult::NotSaved;
}

}  // namespace platform::picture
