// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/FileNames.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace platform {

namespace {
// An escaped byte is this base plus the byte: 0xE9 is held as 0xDCE9. Bytes below 0x80 are ASCII
// and need no escape.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF), or 0.
int ValidSequence(const unsigned char* at, qsizetype left) {
    // Reads the first byte unchecked, so `left` must be at least 1.
    const unsigned char lead = at[0];
    int length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only codes past
    // U+10FFFF, so they are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, lowest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, lowest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, lowest = 0x10000;
    else return 0;
    if (left < length) return 0;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (at[i] & 0x3F);
    }
    // `lowest` catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800. Surrogates are
    // refused so that the bytes ED B2 80, which spell U+DC80, are escaped one by one and not read
    // as an escape already made.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool IsEscapedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }
}  // namespace

QString FolderOfFileName(const QString& absolutePath) {
    const qsizetype slash = absolutePath.lastIndexOf(QLatin1Char('/'));
    // At slash 0 the text before it would be empty, so the root is named outright; a path without
    // a slash gives "/" too.
    return slash <= 0 ? QStringLiteral("/") : absolutePath.left(slash);
}

#ifdef Q_OS_UNIX

QString AbsoluteFileName(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
    // Given no buffer, getcwd allocates one, which is freed below. It fails when the current
    // folder has been removed, for instance, and the path is then taken from the root.
    char* here = ::getcwd(nullptr, 0);
    const QString current = here ? DecodeFileName(QByteArray(here)) : QStringLiteral("/");
    std::free(here);
    return QDir::cleanPath(current + QLatin1Char('/') + path);
}

QByteArray EncodeFileName(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (!IsEscapedByte(unit)) continue;
        bytes += QStringView(path).mid(plainFrom, i - plainFrom).toUtf8();
        // Takes the base off again: 0xDCE9 becomes the single byte 0xE9.
        bytes += char(unit - kEscapeBase);
        plainFrom = i + 1;
    }
    bytes += QStringView(path).mid(plainFrom).toUtf8();
    return bytes;
}

QString DecodeFileName(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    QString text;
    text.reserve(bytes.size());
    // plainFrom marks where the valid bytes not yet converted begin. For 61 E9 62, the E9 asks for
    // three bytes where two are left, so "a" is added, then 0xDCE9, and the last 62 follows after
    // the loop.
    qsizetype plainFrom = 0, i = 0;
    while (i < bytes.size()) {
        const int length = ValidSequence(data + i, bytes.size() - i);
        if (length > 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + plainFrom, i - plainFrom);
        text += QChar(char16_t(kEscapeBase + data[i]));
        plainFrom = ++i;
    }
    text += QString::fromUtf8(bytes.constData() + plainFrom, bytes.size() - plainFrom);
    return text;
}

PathKind KindOf(const QString& path) {
    struct stat status;
    // Whatever makes stat fail counts as missing: a link that leads nowhere, or a folder on the
    // way that may not be searched.
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &status) != 0)
        return PathKind::Missing;
    if (S_ISREG(status.st_mode)) return PathKind::File;
    if (S_ISDIR(status.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool MayWrite(const QString& path) {
    // access judges by the real user of the process, not the effective one.
    return ::access(EncodeFileName(path).constData(), W_OK) == 0;
}

QString WhyNameTooLong(const QString& absolutePath) {
    const QByteArray path = EncodeFileName(absolutePath);
    // PATH_MAX counts the terminating NUL.
    if (path.size() >= PATH_MAX) {
        return QStringLiteral("the path is %1 bytes long, and a path may have at most %2 bytes")
            .arg(path.size())
            .arg(PATH_MAX - 1);
    }
    // Counted in encoded bytes, not characters. In "/a/bc" the last slash is at 2, so the name has
    // 5 - 3 = 2 bytes.
    const qsizetype nameLength = path.size() - (path.lastIndexOf('/') + 1);
    long nameMax = ::pathconf(EncodeFileName(FolderOfFileName(absolutePath)).constData(),
                              _PC_NAME_MAX);
    // pathconf gives -1 when the folder does not exist or sets no limit; the general limit then
    // stands in.
    if (nameMax <= 0) nameMax = NAME_MAX;
    if (nameLength > nameMax) {
        return QStringLiteral(
                   "the name is %1 bytes long, and a name there may have at most %2 bytes")
            .arg(nameLength)
            .arg(nameMax);
    }
    return QString();
}

bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* reason) {
    // O_CLOEXEC keeps the descriptor from being inherited by programs started later.
    int flags = O_CLOEXEC;
    if (mode & QIODevice::WriteOnly) {
        flags |= ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
        // O_EXCL makes the check for an existing file and the creation one step; without NewOnly
        // an existing file is emptied.
        flags |= (mode & QIODevice::NewOnly) ? O_EXCL : O_TRUNC;
    } else {
        flags |= O_RDONLY;
    }
    int descriptor;
    do {
        descriptor = ::open(EncodeFileName(path).constData(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    // errno is read before other calls can change it.
    if (descriptor < 0) {
        if (reason) *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // NewOnly has done its work in open() and is taken out, since QFile gets a descriptor that is
    // already open. On success `file` owns the descriptor and closes it; on failure it is closed
    // here. QFile learns no name this way, so fileName() does not give `path`.
    if (!file.open(descriptor, mode & ~QIODevice::NewOnly, QFileDevice::AutoCloseHandle)) {
        if (reason) *reason = file.errorString();
        ::close(descriptor);
        return false;
    }
    return true;
}

bool RemoveFile(const QString& path) {
    return ::unlink(EncodeFileName(path).constData()) == 0;
}

QStringList FolderNames(const QString& path) {
    QStringList names;
    DIR* folder = ::opendir(EncodeFileName(path).constData());
    if (folder == nullptr) return names;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // The name is copied at once, because the next readdir may overwrite the entry.
        names << DecodeFileName(QByteArray(entry->d_name));
    }
    ::closedir(folder);
    return names;
}

#else

QString AbsoluteFileName(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// Here names go through Qt's own conversion, without the escaped bytes used on Unix.
QByteArray EncodeFileName(const QString& path) { return QFile::encodeName(path); }
QString DecodeFileName(const QByteArray& bytes) { return QFile::decodeName(bytes); }

PathKind KindOf(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return PathKind::Missing;
    if (info.isDir()) return PathKind::Folder;
    return info.isFile() ? PathKind::File : PathKind::Other;
}

bool MayWrite(const QString& path) { return QFileInfo(path).isWritable(); }

// No limit is tested on these systems, so a name that is too long shows only when the file is
// opened.
QString WhyNameTooLong(const QString&) { return QString(); }

bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* reason) {
    file.setFileName(path);
    if (file.open(mode)) return true;
    if (reason) *reason = file.errorString();
    return false;
}

bool RemoveFile(const QString& path) { return QFile::remove(path); }

QStringList FolderNames(const QString& path) {
    // Hidden and system entries must be asked for by name, to match the Unix listing, which leaves
    // out only "." and "..".
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

#endif

}  // namespace platform
