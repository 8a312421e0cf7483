// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PictureCache.h"

#include "platform/core/ProgramBuild.h"
#include "platform/core/WholeFileWriting.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>
#include <map>

namespace artwork {

namespace {

// Compared whole when reading: a file that starts with other text is ignored.
constexpr char kFirstLine[] = "reelkin pictures 1\n";
// Bounds that no picture of the window comes near: a file beyond them is not read.
constexpr qint64 kLargestFile = qint64(16) << 20;
constexpr quint32 kMostPictures = 256;
// Together with the checks in ReadFile this keeps width * height * 4 at 64 MiB or less, so the
// product cannot overflow.
constexpr qint32 kLargestSide = 4096;

struct Cache {
    QString file;
    // Kept apart from the name because an empty name is a valid choice: no file at all.
    bool fileChosen = false;
    bool read = false;
    std::map<QString, QImage> pictures;  // by name and size
    bool unwritten = false;              // pictures drawn that the file does not hold
    bool writeScheduled = false;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

QString DefaultFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/reelkin/pictures");
}

QString EntryName(const QString& name, QSize size) {
    return QStringLiteral("%1 %2x%3").arg(name).arg(size.width()).arg(size.height());
}

// The formats the window's pictures are drawn in: opaque, and with premultiplied alpha.
bool Kept(QImage::Format format) {
    // Both take four bytes a pixel, so a row is exactly width * 4 bytes without padding. The
    // reading and writing loops depend on this.
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

void ReadFile(Cache& cache) {
    // Set before anything can fail, so a file that is absent or rejected is not tried again for
    // each picture.
    cache.read = true;
    QFile file(cache.file);
    if (cache.file.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return;
    QDataStream in(&file);
    // The encoding depends on this version, so it must match the one WritePictureCache sets.
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray first, build;
    quint32 count = 0;
    in >> first >> build >> count;
    if (in.status() != QDataStream::Ok || first != kFirstLine ||
        build != platform::ProgramBuild() || count > kMostPictures)
        return;
    // Filled apart from the cache and handed over only at the end, so a file that breaks off
    // halfway contributes no pictures.
    std::map<QString, QImage> pictures;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        qint32 width = 0, height = 0, format = 0;
        QByteArray bytes;
        in >> name >> width >> height >> format >> bytes;
        // Checked before the image is made, because the copy below trusts these numbers. A 16 by
        // 16 picture must bring exactly 1024 bytes.
        if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 ||
            width > kLargestSide || height > kLargestSide || !Kept(QImage::Format(format)) ||
            bytes.size() != qsizetype(width) * height * 4)
            return;
        QImage picture(width, height, QImage::Format(format));
        const size_t row = size_t(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(picture.scanLine(y), bytes.constData() + size_t(y) * row, row);
        pictures[name] = std::move(picture);
    }
    // Bytes left over after the last picture also rule the file out.
    if (in.atEnd())
        cache.pictures = std::move(pictures);
}

}  // namespace

QString PictureCacheFile() {
    Cache& cache = TheCache();
    if (!cache.fileChosen) {
        // The default is settled on first use, so a file given earlier by SetPictureCacheFile is
        // kept.
        cache.file = DefaultFile();
        cache.fileChosen = true;
    }
    return cache.file;
}

QImage CachedPicture(const QString& name, QSize size, const std::function<QImage()>& draw) {
    Cache& cache = TheCache();
    // Called for its effect: it settles cache.file, which ReadFile needs.
    PictureCacheFile();
    if (!cache.read)
        ReadFile(cache);
    const QString entry = EntryName(name, size);
    if (const auto found = cache.pictures.find(entry);
        found != cache.pictures.end() && found->second.size() == size)
        return found->second;
    QImage picture = draw();
    // A picture of another size or format is still returned but not kept, so it is drawn again on
    // each call.
    if (picture.size() != size || !Kept(picture.format()))
        return picture;
    cache.pictures[entry] = picture;
    cache.unwritten = true;
    // One timer serves all the pictures drawn before the event loop runs again. Without an
    // application object no timer is set, and the pictures wait in memory for a call to
    // WritePictureCache.
    if (!cache.writeScheduled && QCoreApplication::instance()) {
        cache.writeScheduled = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] { WritePictureCache(); });
    }
    return picture;
}

void WritePictureCache() {
    Cache& cache = TheCache();
    // Cleared before the early return, so that a picture drawn later can schedule a write again.
    cache.writeScheduled = false;
    if (!cache.unwritten || cache.file.isEmpty())
        return;
    cache.unwritten = false;
    QDir().mkpath(QFileInfo(cache.file).path());
    QString reason;
    platform::WriteWholeFile(
        cache.file,
        [&cache](QFile& file) {
            QDataStream out(&file);
            out.setVersion(QDataStream::Qt_6_0);
            out << QByteArray(kFirstLine) << platform::ProgramBuild()
                << quint32(cache.pictures.size());
            // The file is replaced as a whole, so every picture held goes out, including those
            // read from it earlier.
            for (const auto& [name, picture] : cache.pictures) {
                QByteArray bytes;
                const qsizetype row = qsizetype(picture.width()) * 4;
                bytes.reserve(row * picture.height());
                for (int y = 0; y < picture.height(); ++y)
                    bytes.append(reinterpret_cast<const char*>(picture.constScanLine(y)), row);
                out << name << qint32(picture.width()) << qint32(picture.height())
                    << qint32(picture.format()) << bytes;
            }
            return out.status() == QDataStream::Ok;
        },
        &reason);
}

void SetPictureCacheFile(const QString& file) {
    Cache& cache = TheCache();
    cache.file = file;
    cache.fileChosen = true;
    // The next CachedPicture call reads the new file. A timer still pending finds nothing
    // unwritten and only resets its own flag.
    cache.read = false;
    cache.pictures.clear();
    cache.unwritten = false;
}

}  // namespace artwork
