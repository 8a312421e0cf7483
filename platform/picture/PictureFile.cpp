#include "platform/picture/PictureFile.h"

#include "platform/picture/BmpDecoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <turbojpeg.h>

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
    gdi::HBITMAP bitmap = gdi::CreateCompatibleBitmap(nullptr, width, height);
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

gdi::HBITMAP DecodeWithQt(const QString& path, QString* reason) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * size.height() > (int64_t(1) << 28)) {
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

}  // namespace

gdi::HBITMAP LoadPictureFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("The picture %1 cannot be opened (%2).")
                            .arg(Native(path), file.errorString()));
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    file.close();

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

bool SaveBmpFile(gdi::HBITMAP bitmap, const QString& path, QString* error) {
    gdi::BITMAP info{};
    if (!gdi::GetObject(bitmap, &info)) {
        SetError(error, QStringLiteral("There is no picture to save as %1.").arg(Native(path)));
        return false;
    }
    const int32_t width = info.bmWidth, height = info.bmHeight;
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    const uint32_t offBits = 14 + 40;

    std::vector<uint8_t> header(offBits, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, offBits + imageBytes);
    put32(10, offBits);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel
    put32(34, imageBytes);
    put32(38, 2835);  // 72 dots per inch
    put32(42, 2835);

    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly) &&
              file.write(reinterpret_cast<const char*>(header.data()), qint64(header.size())) ==
                  qint64(header.size());
    if (ok) {
        // Rows bottom-up, read through GetDIBits a band at a time.
        constexpr int32_t kBand = 64;
        gdi::BITMAPINFOHEADER frame{40, width, height, 1, 24, gdi::BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint8_t> band(size_t(rowBytes) * kBand, 0);
        for (int32_t line = 0; ok && line < height; line += kBand) {
            const int32_t lines = std::min(kBand, height - line);
            gdi::GetDIBits(nullptr, bitmap, uint32_t(line), uint32_t(lines), band.data(), &frame,
                           gdi::DIB_RGB_COLORS);
            const qint64 bytes = qint64(rowBytes) * lines;
            ok = file.write(reinterpret_cast<const char*>(band.data()), bytes) == bytes;
        }
    }
    if (ok) ok = file.commit();
    if (!ok) {
        SetError(error, QStringLiteral("The picture cannot be saved as %1 (%2).")
                            .arg(Native(path), file.errorString()));
        file.cancelWriting();
    }
    return ok;
}

}  // namespace platform::picture
