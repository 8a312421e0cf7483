// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/CompressorCache.h"

#include "platform/core/WholeFileWriting.h"
#include "platform/vfw/FfmpegLibraries.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstddef>
#include <set>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::vfw {

namespace {

// The file: this first line, the key, one line per FFmpeg library file ("library PATH\tSTATE"),
// one line per compressor ("4D4A5047 mjpeg\tMotion JPEG\tMotion JPEG, high quality", the code
// in hexadecimal), and the hash of all the lines before the last.
const QByteArray kFirstLine = QByteArrayLiteral("Reelkin compressors 2");
const QByteArray kKeyWord = QByteArrayLiteral("key ");
const QByteArray kLibraryWord = QByteArrayLiteral("library ");
const QByteArray kSumWord = QByteArrayLiteral("sum ");
// Far more than any catalogue needs; a larger file is not ours.
constexpr qint64 kMostBytes = 64 * 1024;
constexpr qsizetype kMostCompressors = 1024;
constexpr qsizetype kMostLibraries = 16;
constexpr qsizetype kLongestEncoderName = 64;
// The lengths of the compressor's name and description fields (ICINFO).
constexpr qsizetype kLongestName = 16;
constexpr qsizetype kLongestDescription = 128;

QByteArray Hash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A file as it is now: which file (device and inode), its size, and when its contents and its
// state last changed; a file replaced or rewritten in place reads differently. Empty when there
// is no such file.
QByteArray FileState(const QByteArray& path) {
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return {};
    return QByteArray::number(quint64(status.st_dev)) + ':' +
           QByteArray::number(quint64(status.st_ino)) + ':' +
           QByteArray::number(qint64(status.st_size)) + ':' +
           QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(status.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qint64(status.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qint64(status.st_ctim.tv_nsec));
#else
    const QFileInfo file(QFile::decodeName(path));
    if (!file.exists())
        return {};
    return QByteArray::number(file.size()) + ':' +
           QByteArray::number(file.lastModified().toMSecsSinceEpoch());
#endif
}

// What the processor is: the first processor's model and feature lines of /proc/cpuinfo (its
// clock and numbering change from one reading to the next).
QByteArray ProcessorText() {
    static const std::set<QByteArray> kept = {
        "vendor_id",       "cpu family",       "model",       "model name",
        "stepping",        "flags",            "Features",    "CPU implementer",
        "CPU architecture", "CPU variant",     "CPU part",    "CPU revision",
        "isa",             "uarch",            "cpu",         "revision"};
    QByteArray text = "processor\n";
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

// The folders the dynamic loader searches for a library the program opens by name, in order
// (the environment's, the program's own search path, the system's), each with its state: a
// library put into a folder ahead of the one it was found in changes the folder.
QByteArray SearchFolders() {
    QByteArray text;
#ifdef Q_OS_LINUX
    void* program = ::dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size;
    if (program && ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* folders = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *folders = size;
        if (::dlinfo(program, RTLD_DI_SERINFOSIZE, folders) == 0 &&
            ::dlinfo(program, RTLD_DI_SERINFO, folders) == 0)
            for (unsigned i = 0; i < folders->dls_cnt; ++i)
                text += QByteArray(folders->dls_serpath[i].dls_name) + ' ' +
                        FileState(folders->dls_serpath[i].dls_name) + '\n';
    }
    if (program)
        ::dlclose(program);
#endif
    return text;
}

// What decides which FFmpeg files the dynamic loader opens, besides the files themselves: the
// folders it searches, its cache (rewritten whenever a library is installed) and preload list,
// and the libraries the environment preloads.
QByteArray LoaderText() {
    QByteArray text = "search\n" + SearchFolders();
    text += "loader cache " + FileState("/etc/ld.so.cache") + "; preload " +
            FileState("/etc/ld.so.preload") + '\n';
    text += "LD_PRELOAD=" + qgetenv("LD_PRELOAD") + '\n';
    return text;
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

// A name or description as the catalogue shows it: UTF-8 of at most `longest` UTF-16 units,
// without control characters (a tab or a line end would end its field).
std::optional<QString> ShownText(const QByteArray& bytes, qsizetype longest) {
    const QString text = QString::fromUtf8(bytes);
    if (text.size() > longest || text.toUtf8() != bytes)
        return std::nullopt;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    return text;
}

// A library line: "library PATH\tSTATE", for an absolute path without control characters.
std::optional<std::pair<QByteArray, QByteArray>> LibraryLine(const QByteArray& line) {
    const qsizetype tab = line.indexOf('\t');
    if (!line.startsWith(kLibraryWord) || tab < 0)
        return std::nullopt;
    const QByteArray path = line.mid(kLibraryWord.size(), tab - kLibraryWord.size());
    if (!path.startsWith('/') || !ShownText(path, kMostBytes))
        return std::nullopt;
    return std::make_pair(path, line.mid(tab + 1));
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
    return Hash(ProcessorText() + LoaderText() + "rules " + rules + '\n');
}

std::optional<std::vector<CachedCompressor>> ReadCompressorCache(const QString& file,
                                                                 const QByteArray& key) {
    if (file.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = ReadOwnFile(file);
    if (!bytes || !bytes->endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = bytes->chopped(1).split('\n');
    if (lines.size() < 4 || lines.size() > kMostLibraries + kMostCompressors + 3 ||
        lines.front() != kFirstLine || lines[1] != kKeyWord + key)
        return std::nullopt;
    const qsizetype sumAt = bytes->size() - 1 - lines.back().size();
    if (lines.back() != kSumWord + Hash(bytes->left(sumAt)))
        return std::nullopt;

    qsizetype i = 2;
    for (; i + 1 < lines.size() && lines[i].startsWith(kLibraryWord); ++i) {
        const auto library = LibraryLine(lines[i]);
        if (!library || i - 2 >= kMostLibraries || library->second.isEmpty() ||
            FileState(library->first) != library->second)
            return std::nullopt;
    }
    if (i == 2)
        return std::nullopt;  // a file that names no library could never go stale

    std::vector<CachedCompressor> compressors;
    std::set<int32_t> codes;
    for (; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 3 || fields[0].size() < 10 || fields[0][8] != ' ')
            return std::nullopt;
        const QByteArray code = fields[0].left(8);
        const QByteArray encoder = fields[0].mid(9);
        bool read = false;
        const uint32_t fourCC = code.toUInt(&read, 16);
        const std::optional<QString> name = ShownText(fields[1], kLongestName);
        const std::optional<QString> description = ShownText(fields[2], kLongestDescription);
        if (!IsHex(code) || !read || !IsEncoderName(encoder) || !name || name->isEmpty() ||
            !description || !codes.insert(int32_t(fourCC)).second)
            return std::nullopt;
        compressors.push_back({int32_t(fourCC), encoder, *name, *description});
    }
    return compressors;
}

bool WriteCompressorCache(const QString& file, const QByteArray& key,
                          const std::vector<CachedCompressor>& compressors) {
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).path()))
        return false;
    QByteArray bytes = kFirstLine + '\n' + kKeyWord + key + '\n';
    const std::vector<std::string> libraries = FfmpegFiles();
    if (libraries.empty())
        return false;
    for (const std::string& library : libraries) {
        const QByteArray path = QByteArray::fromStdString(library);
        const QByteArray state = FileState(path);
        const QByteArray line = kLibraryWord + path + '\t' + state;
        if (state.isEmpty() || !LibraryLine(line))
            return false;
        bytes += line + '\n';
    }
    for (const CachedCompressor& compressor : compressors) {
        const QByteArray name = compressor.name.toUtf8();
        const QByteArray description = compressor.description.toUtf8();
        if (!IsEncoderName(compressor.encoder) || !ShownText(name, kLongestName) ||
            !ShownText(description, kLongestDescription))
            return false;
        bytes += QByteArray::number(uint32_t(compressor.fourCC), 16).toUpper().rightJustified(8, '0') +
                 ' ' + compressor.encoder + '\t' + name + '\t' + description + '\n';
    }
    bytes += kSumWord + Hash(bytes) + '\n';
    RemoveRefusedFile(file);
    QString reason;
    return WriteWholeFile(
               file, [&bytes](QFile& out) { return out.write(bytes) == bytes.size(); },
               &reason) == WholeFileResult::Written;
}

}  // namespace platform::vfw
