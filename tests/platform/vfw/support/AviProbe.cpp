// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/vfw/support/AviProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace aviprobe {

namespace {

// Reads four bytes, lowest first: 10 27 00 00 gives 0x2710, or 10000. A read that would leave the
// buffer gives 0, so a field cut off by the end of the data looks the same as a stored zero.
uint32_t Le32(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

}  // namespace

QByteArray Run(const QString& program, const QStringList& arguments, bool* ok) {
    QProcess process;
    // Keeps error messages out of the returned bytes, which callers parse as JSON or cut into
    // frames by size.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

QJsonObject ProbeVideoStream(const QString& path) {
    const QByteArray json =
        Run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_streams",
                        "-of", "json", path});
    // Output that is not JSON gives a null document, which falls through to an empty array and so
    // to an empty object.
    const QJsonArray streams = QJsonDocument::fromJson(json).object().value("streams").toArray();
    return streams.isEmpty() ? QJsonObject() : streams.first().toObject();
}

std::vector<QByteArray> DecodeFrames(const QString& path, int32_t width, int32_t height) {
    // With passthrough, ffmpeg neither repeats nor drops frames to even out the rate, so the count
    // reflects what was decoded.
    const QByteArray raw = Run("ffmpeg", {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                                          "-pix_fmt", "bgr24", "-"});
    std::vector<QByteArray> frames;
    const qsizetype frameSize = qsizetype(width) * height * 3;
    // Raw video has no frame marks, so width and height must be the real ones: 4x2 cuts every 24
    // bytes. A size of 0 would never advance, and an incomplete last frame is left out.
    for (qsizetype at = 0; frameSize > 0 && at + frameSize <= raw.size(); at += frameSize)
        frames.push_back(raw.mid(at, frameSize));
    return frames;
}

QString MediaInfo(const QString& path, const QString& inform) {
    return QString::fromUtf8(Run("mediainfo", {"--Inform=" + inform, path})).trimmed();
}

Chunks ReadChunks(const QString& path) {
    QFile file(path);
    Chunks chunks;
    if (!file.open(QIODevice::ReadOnly))
        return chunks;
    const QByteArray head = file.read(64 * 1024);
    const qsizetype strh = head.indexOf("strh");
    const qsizetype strf = head.indexOf("strf", strh);
    if (strh < 0 || strf < 0)
        return chunks;
    chunks.found = true;
    // Skips the four-byte tag and the four-byte length to reach the chunk's data.
    const qsizetype h = strh + 8;
    chunks.fccType = Le32(head, h);
    chunks.fccHandler = Le32(head, h + 4);
    chunks.dwScale = Le32(head, h + 20);
    chunks.dwRate = Le32(head, h + 24);
    chunks.dwLength = Le32(head, h + 32);
    const qsizetype f = strf + 8;
    const uint32_t formatSize = Le32(head, strf + 4);
    chunks.biWidth = int32_t(Le32(head, f + 4));
    chunks.biHeight = int32_t(Le32(head, f + 8));
    // The field has two bytes; the mask drops the two of biCompression read along with it.
    chunks.biBitCount = uint16_t(Le32(head, f + 14) & 0xFFFF);
    chunks.biCompression = Le32(head, f + 16);
    // A formatSize of 1064 leaves 1024 bytes, 256 entries of four.
    if (formatSize > 40)
        chunks.colourTable = head.mid(f + 40, formatSize - 40);
    const qsizetype strn = head.indexOf("strn", strf);
    if (strn >= 0) {
        const QByteArray name = head.mid(strn + 8, Le32(head, strn + 4));
        chunks.name = name.left(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
    }
    return chunks;
}

int MaxDifference(const QByteArray& a, const QByteArray& b) {
    // 256 is more than two bytes can differ, so unequal lengths can't pass for a close match.
    int worst = a.size() == b.size() ? 0 : 256;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    return worst;
}

double MeanDifference(const QByteArray& a, const QByteArray& b) {
    // Also keeps the division below from dividing by zero; two empty frames give 256 here but 0 in
    // MaxDifference.
    if (a.size() != b.size() || a.isEmpty())
        return 256.0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

}  // namespace aviprobe
