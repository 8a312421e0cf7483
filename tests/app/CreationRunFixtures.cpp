// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/CreationRunFixtures.h"

#include "palette/cPalette.h"
#include "platform/vfw/CompressorCache.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <cstdlib>
#include <memory>

namespace runfixtures {

void WritePictures(const QString& folder, const QStringList& names, QSize size) {
    QDir().mkpath(folder);
    int index = 0;
    for (const QString& name : names) {
        QImage picture(size, QImage::Format_RGB32);
        // Hue steps of 47 share no factor with 360, so hues repeat only after 360 pictures:
        // picture 7 has hue 329 and picture 8 has 376 - 360 = 16.
        picture.fill(QColor::fromHsv((index++ * 47) % 360, 200, 220));
        const QString suffix = QFileInfo(name).suffix().toLower();
        // Every extension other than .bmp is written as JPEG data, whatever the name says.
        const char* format = suffix == QLatin1String("bmp") ? "BMP" : "JPG";
        if (!picture.save(QDir(folder).filePath(name), format)) {
            qFatal("cannot write the test picture %s", qPrintable(name));
        }
    }
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A write that stores only part of the bytes counts as a failure too. qFatal ends the test
    // program, so no test goes on with a damaged file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

QStringList NumberedNames(int count, const QString& extension, const QString& stem) {
    QStringList names;
    // Numbers start at 1 and are not padded, so plain text order puts "img10" before "img2". A
    // count of 0 gives an empty list.
    for (int i = 1; i <= count; ++i) names << QStringLiteral("%1%2.%3").arg(stem).arg(i).arg(extension);
    return names;
}

QMap<QString, QByteArray> FolderContents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    // Subfolders are neither listed nor entered, and a folder that does not exist gives an empty
    // map.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) contents.insert(name, file.readAll());
        else contents.insert(name, QByteArray("<unreadable>"));
    }
    return contents;
}

QStringList LeftByRuns() {
    QStringList left;
    for (const QString& place : {testenv::CacheFolder(), testenv::TempFolder()}) {
        const QDir root(place);
        QDirIterator entries(place, QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry(entries.next());
            // Only the catalogue file itself is passed over; other files beside it are reported.
            if (entry.absoluteFilePath() == platform::vfw::CompressorCacheFile()) continue;
            // isDir follows symbolic links, so the second test keeps a link to a folder from being
            // marked as a folder.
            left << root.relativeFilePath(entry.absoluteFilePath()) +
                        (entry.isDir() && !entry.isSymLink() ? QStringLiteral("/") : QString());
        }
    }
    // The caches' own folder, and the runtime folder that Qt makes for a window when the
    // session has none.
    left.removeAll(QStringLiteral("reelkin/"));
    // The prefix test also drops whatever lies inside a runtime folder, while "reelkin/" is
    // matched whole, so files within that one stay in the list.
    left.removeIf([](const QString& path) { return path.startsWith(QStringLiteral("runtime-")); });
    return left;
}

QString ProbeStream(const QString& file, const QString& entries, bool countFrames) {
    // "v:0" picks the first video stream, and "csv=p=0" prints the bare values without a section
    // name, so callers can split or convert the text directly.
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                          QStringLiteral("-show_entries"), QStringLiteral("stream=") + entries,
                          QStringLiteral("-of"), QStringLiteral("csv=p=0"), file};
    if (countFrames) arguments.prepend(QStringLiteral("-count_frames"));
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), arguments);
    // -1 waits without a time limit. The wait also fails when ffprobe cannot be started, so a
    // missing tool gives the same empty string as an unreadable file.
    if (!probe.waitForFinished(-1) || probe.exitCode() != 0) return QString();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

int FrameCount(const QString& file) {
    bool ok = false;
    // nb_read_frames is filled in only when the frames are counted, hence the true. Empty or
    // non-numeric output fails toInt and becomes -1.
    const int frames = ProbeStream(file, QStringLiteral("nb_read_frames"), true).toInt(&ok);
    return ok ? frames : -1;
}

namespace {
const cPalette& SixteenColours() {
    // The palette is made on the first call and shared afterwards, so writing pictures and reading
    // their numbers back use the same colours.
    static const std::unique_ptr<cPalette> palette = [] {
        auto made = std::make_unique<cPalette>();
        made->Create16Colour();
        return made;
    }();
    return *palette;
}
}  // namespace

void WriteNumberedPictures(const QString& folder, const QStringList& names, QSize size) {
    const cPalette& palette = SixteenColours();
    // A picture past the last palette entry would have no colour of its own to be recognised by.
    if (names.size() > palette.Count()) qFatal("at most %d numbered pictures", palette.Count());
    QDir().mkpath(folder);
    for (int k = 0; k < names.size(); ++k) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(palette.Red(k), palette.Green(k), palette.Blue(k)));
        const QString suffix = QFileInfo(names[k]).suffix().toLower();
        const char* format = suffix == QLatin1String("bmp") ? "BMP" : "JPG";
        // The high quality keeps a JPEG's colour close to its palette entry, which
        // DecodedPictureNumbers needs to find the number again.
        if (!picture.save(QDir(folder).filePath(names[k]), format, 95)) {
            qFatal("cannot write the test picture %s", qPrintable(names[k]));
        }
    }
}

UnreadableFolder WriteFolderWithUnreadablePictures(const QString& folder) {
    // All eight are written as good pictures first; three are then overwritten, so the other five
    // keep the colours of their places.
    WriteNumberedPictures(folder, {"p1.bmp", "p2.jpg", "p3.bmp", "p4.jpg", "p5.bmp", "p6.jpg",
                                   "p7.bmp", "p8.jpg"});
    const QDir dir(folder);
    // Its header reads; its coded pixels end half way.
    const QByteArray jpeg = jpegfixture::Encode({64, 64, 3}, jpegfixture::Pattern);
    const qsizetype data = jpegfixture::FirstScanData(jpeg);
    // The cut keeps everything before the scan data and half of that data: with data at 600 in
    // 1000 bytes, 800 remain.
    WriteFile(dir.filePath("p4.jpg"), jpeg.left(data + (jpeg.size() - data) / 2));
    WriteFile(dir.filePath("p5.bmp"), "BM this is no bitmap");
    WriteFile(dir.filePath("p8.jpg"), "\xFF\xD8 cut short");
    // p8 comes first because it fails in the check, before any frame is made. The readable numbers
    // count from 0, so 0, 1, 2, 5, 6 stand for p1, p2, p3, p6 and p7.
    return {{"p8.jpg", "p4.jpg", "p5.bmp"}, {0, 1, 2, 5, 6}};
}

QList<QImage> DecodedFrames(const QString& file) {
    // Raw video carries no header, so the frame size must be known before the bytes can be divided
    // into frames.
    const QStringList size = ProbeStream(file, QStringLiteral("width,height")).split(',');
    if (size.size() != 2) return {};
    const int width = size[0].toInt(), height = size[1].toInt();

    QProcess decoder;
    decoder.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                   QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!decoder.waitForFinished(-1) || decoder.exitCode() != 0) return {};
    const QByteArray bytes = decoder.readAllStandardOutput();
    // rgb24 takes three bytes a pixel without padding: a 32 by 24 frame is 2304 bytes.
    const qsizetype frameBytes = qsizetype(width) * height * 3;
    QList<QImage> frames;
    // A size of 0 would never advance the loop, so it is ruled out; an incomplete frame at the end
    // is ignored.
    for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= bytes.size(); at += frameBytes) {
        // This QImage only points into the buffer, so copy() gives each frame its own pixels
        // before the buffer goes. The line length is passed because QImage otherwise expects lines
        // aligned to four bytes.
        frames << QImage(reinterpret_cast<const uchar*>(bytes.constData() + at), width, height,
                         width * 3, QImage::Format_RGB888)
                      .copy();
    }
    return frames;
}

double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    // The loops follow the size of a, so b must be at least as large. A difference of 30 in red
    // alone across the picture gives 10.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

QList<int> DecodedPictureNumbers(const QString& file) {
    QList<int> numbers;
    for (const QImage& frame : DecodedFrames(file)) {
        // 32-bit sums could overflow from about 8.4 million bright pixels on.
        int64_t red = 0, green = 0, blue = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb pixel = frame.pixel(x, y);
                red += qRed(pixel);
                green += qGreen(pixel);
                blue += qBlue(pixel);
            }
        }
        const int64_t pixels = int64_t(frame.width()) * frame.height();
        // Averaging the whole frame evens out compression noise, and the nearest entry absorbs the
        // small shift that remains.
        numbers << SixteenColours().ClosestIndex(int32_t(red / pixels), int32_t(green / pixels),
                                                 int32_t(blue / pixels));
    }
    return numbers;
}

}  // namespace runfixtures
