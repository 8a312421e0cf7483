#include "platform/vfw/CompressorCache.h"

#include "platform/core/WholeFileWriting.h"
#include "platform/vfw/FfmpegLibraries.h"


#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <set>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::vfw {

namespace {

// The file: this first line, the key's hash, one line per compressor ("4D4A5047 mjpeg", the
// code in hexadecimal), and the hash of all the lines before the last.
const QByteArray kFirstLine = QByteArrayLiteral("Reelkin compressors 1");
const QByteArray kKeyWord = QByteArrayLiteral("key ");
const QByteArray kSumWord = QByteArrayLiteral("sum ");
// Far more than any catalogue needs; a larger file is not ours.
constexpr qint64 kMostBytes = 64 * 1024;
constexpr qsizetype kMostCompressors = 1024;
constexpr qsizetype kLongestEncoderName = 64;

QByteArray Hash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// What the processor is: the first processor's model and feature lines of /proc/cpuinfo (its
// clock and numbering change from one reading to the next), and the features FFmpeg found.
QByteArray ProcessorText() {
    static const std::set<QByteArray> kept = {
        "vendor_id",       "cpu family",       "model",       "model name",
        "stepping",        "flags",            "Features",    "CPU implementer",
        "CPU architecture", "CPU variant",     "CPU part",    "CPU revision",
        "isa",             "uarch",            "cpu",         "revision"};
    QByteArray text = "processor features " + QByteArray::number(Ffmpeg().av_get_cpu_flags()) + '\n';
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return text;
    bool begun = false;
    while (!cpuinfo.atEnd()) {
        const QByteArray line = cpuinfo.readLine(64 * 1024).trimmed();
        if (line.isEmpty()) {
            if (begun)
                break;  // the first processor's block is enough
            continue;
        }
        begun = true;
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && kept.count(line.left(colon).trimmed()))
            text += line + '\n';
    }
    return text;
}

// Which libavcodec file this process runs: a rebuilt library may keep its version and
// configuration but link other encoder libraries.
QByteArray LibraryFileText() {
#ifdef Q_OS_UNIX
    Dl_info library;
    if (::dladdr(reinterpret_cast<void*>(Ffmpeg().avcodec_version), &library) != 0 && library.dli_fname) {
        const QFileInfo file(QFile::decodeName(library.dli_fname));
        return "library " + QFile::encodeName(file.canonicalFilePath()) + ' ' +
               QByteArray::number(file.size()) + ' ' +
               QByteArray::number(file.lastModified().toMSecsSinceEpoch()) + '\n';
    }
#endif
    return {};
}

bool IsHex(const QByteArray& text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool IsEncoderName(const QByteArray& name) {
    if (name.isEmpty() || name.size() > kLongestEncoderName)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// The file's bytes, when it is a regular file of this user that others cannot write and of a
// size it can have. A link is not followed, and a named pipe is not waited on.
std::optional<QByteArray> ReadOwnFile(const QString& path) {
#ifdef Q_OS_UNIX
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status;
    const bool own = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                     status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                     status.st_size <= kMostBytes;
    QFile file;
    if (!own || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
#else
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > kMostBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    QByteArray bytes = file.read(kMostBytes + 1);
    if (bytes.size() > kMostBytes)
        return std::nullopt;
    return bytes;
}

// A file at `path` that reading refuses for what it is (a link, someone else's, open to others'
// writes) goes, so that the new file does not take over its owner or permissions.
void RemoveRefusedFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &status) != 0)
        return;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        ::unlink(name.constData());
#else
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
#endif
}

}  // namespace

QString CompressorCacheFile() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    return cache + QStringLiteral("/reelkin/compressors");
}

QByteArray CompressorKey(const QByteArray& rules) {
    QByteArray text;
    text += "libavcodec " + QByteArray::number(Ffmpeg().avcodec_version()) + ' ' + Ffmpeg().av_version_info() +
            '\n' + Ffmpeg().avcodec_configuration() + '\n';
    text += LibraryFileText();
    text += "libavformat " + QByteArray::number(Ffmpeg().avformat_version()) + " libavutil " +
            QByteArray::number(Ffmpeg().avutil_version()) + " libswscale " +
            QByteArray::number(Ffmpeg().swscale_version()) + '\n';
    text += ProcessorText();
    text += "rules " + rules + '\n';
    return Hash(text);
}

std::optional<std::vector<CachedCompressor>> ReadCompressorCache(const QString& file,
                                                                 const QByteArray& key) {
    if (file.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = ReadOwnFile(file);
    if (!bytes || !bytes->endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = bytes->chopped(1).split('\n');
    if (lines.size() < 3 || lines.size() > kMostCompressors + 3 || lines.front() != kFirstLine ||
        lines[1] != kKeyWord + key)
        return std::nullopt;
    const qsizetype sumAt = bytes->size() - 1 - lines.back().size();
    if (lines.back() != kSumWord + Hash(bytes->left(sumAt)))
        return std::nullopt;

    std::vector<CachedCompressor> compressors;
    std::set<int32_t> codes;
    for (qsizetype i = 2; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const QByteArray code = line.left(8);
        const QByteArray encoder = line.mid(9);
        bool read = false;
        const uint32_t fourCC = code.toUInt(&read, 16);
        if (line.size() < 10 || line[8] != ' ' || !IsHex(code) || !read ||
            !IsEncoderName(encoder) || !codes.insert(int32_t(fourCC)).second)
            return std::nullopt;
        compressors.push_back({int32_t(fourCC), encoder});
    }
    return compressors;
}

bool WriteCompressorCache(const QString& file, const QByteArray& key,
                          const std::vector<CachedCompressor>& compressors) {
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).path()))
        return false;
    QByteArray bytes = kFirstLine + '\n' + kKeyWord + key + '\n';
    for (const CachedCompressor& compressor : compressors) {
        if (!IsEncoderName(compressor.encoder))
            return false;
        bytes += QByteArray::number(uint32_t(compressor.fourCC), 16).toUpper().rightJustified(8, '0') +
                 ' ' + compressor.encoder + '\n';
    }
    bytes += kSumWord + Hash(bytes) + '\n';
    RemoveRefusedFile(file);
    QString reason;
    return WriteWholeFile(
               file, [&bytes](QFile& out) { return out.write(bytes) == bytes.size(); },
               &reason) == WholeFileResult::Written;
}

}  // namespace platform::vfw
