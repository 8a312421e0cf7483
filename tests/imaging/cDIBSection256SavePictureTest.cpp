// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/cDIBSection256.h"

#include "platform/core/ReelkinError.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Reads through qFromLittleEndian because bitmap fields are little-endian and many lie at offsets
// that are not multiples of 4, such as 2 and 10.
uint32_t U32(const QByteArray& b, int at) {
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}
uint16_t U16(const QByteArray& b, int at) {
    return qFromLittleEndian<uint16_t>(b.constData() + at);
}

// A 10 x 5 section with a table of its own and a pixel pattern that tells rows apart.
void Make(cDIBSection256& d) {
    ASSERT_TRUE(d.Create(10, 5));
    // Red falls, green rises at half speed and blue steps by 7, so a swap of channels shows. Entry
    // 80, for example, is red 175, green 40 and blue 560 % 256 = 48.
    for (int i = 0; i < 256; ++i) d.SetColor(i, (255 - i) | (i / 2) << 8 | (i * 7 % 256) << 16);
    // Each pixel value gives its place: 20 * y + x with x below 10, so 43 is row 2, column 3. The
    // highest is 89, which keeps the padding mark 0xEE distinct from any pixel.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x)
            d.DIBSectionBitsPtr()[y * 12 + x] = uint8_t(x < 10 ? 20 * y + x : 0xEE);
}

// Failure comes back as text holding the program's error output, so the comparison in the test
// prints the reason. A program that does not start or runs past 60 seconds ends up here as well.
QString Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<failed: %1>")
            .arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(cDIBSection256SavePicture, TheFileAsLaidOut) {
    cDIBSection256 d;
    Make(d);
    const QString path = testenv::Sandbox() + QStringLiteral("/out.bmp");
    EXPECT_TRUE(d.SavePicture(path));
    const QByteArray b = ReadBytes(path);
    // 14 bytes of file header, 40 of picture header, 256 * 4 = 1024 of colour table and 5 rows of
    // 12 bytes make 1138. The pixels therefore start at 54 + 1024 = 1078.
    ASSERT_EQ(b.size(), 1138);
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(U32(b, 2), 1138u);
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 1078u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(int32_t(U32(b, 18)), 10);
    // A positive height means that the bottom row comes first.
    EXPECT_EQ(int32_t(U32(b, 22)), 5);
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 8);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), 60u);
    // Resolution and colour counts are left at 0; for 8-bit pixels a colour count of 0 stands for
    // the full table of 256.
    for (int at = 38; at < 54; at += 4) EXPECT_EQ(U32(b, at), 0u) << at;
    // The file stores blue, green, red and a zero byte, whereas Color has red lowest, so blue is
    // taken from bits 16 to 23.
    for (int i = 0; i < 256; ++i) {
        const int32_t c = d.Color(i);
        EXPECT_EQ(uint8_t(b[54 + 4 * i]), uint8_t(c >> 16)) << i;
        EXPECT_EQ(uint8_t(b[55 + 4 * i]), uint8_t(c >> 8)) << i;
        EXPECT_EQ(uint8_t(b[56 + 4 * i]), uint8_t(c)) << i;
        EXPECT_EQ(uint8_t(b[57 + 4 * i]), 0) << i;
    }
    // The pixel bytes go out as they lie in memory, the 0xEE padding included.
    EXPECT_EQ(b.mid(1078), QByteArray(reinterpret_cast<const char*>(d.DIBSectionBitsPtr()), 60));
}

// ImageMagick and Python's PIL (Debian's, for Debian's Python) read our files: size, 8-bit palette,
// colours and pixels, with the bottom row first in the file.
TEST(cDIBSection256SavePicture, OtherReadersSeeThePicture) {
    cDIBSection256 d;
    Make(d);
    // The space in the name does no harm, as QProcess passes each argument whole and no shell
    // splits it.
    const QString path = testenv::Sandbox() + QStringLiteral("/read me.bmp");
    ASSERT_TRUE(d.SavePicture(path));

    EXPECT_EQ(Output(QStringLiteral("identify"),
                     {QStringLiteral("-format"), QStringLiteral("%m %w %h %z %[type]"), path}),
              QStringLiteral("BMP3 10 5 8 Palette"));
    // Top-left pixel of the picture is the first pixel of the last row in the file.
    const int topLeft = 80;
    // Row 4, column 0 holds 20 * 4 + 0 = 80, so the reader should report srgb(175,40,48).
    const int32_t c = d.Color(topLeft);
    EXPECT_EQ(Output(QStringLiteral("identify"),
                     {QStringLiteral("-format"), QStringLiteral("%[pixel:p{0,0}]"), path}),
              QStringLiteral("srgb(%1,%2,%3)").arg(c & 255).arg(c >> 8 & 255).arg(c >> 16 & 255));

    // Prints three lines: format, mode and size; the pixel indices from the top row down; and 256
    // * 3 = 768 palette values.
    const QString script = QStringLiteral(
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "pal = im.getpalette()\n"
        "print(im.format, im.mode, im.size[0], im.size[1])\n"
        "print(' '.join(str(im.getpixel((x, y))) for y in range(im.size[1]) for x in "
        "range(im.size[0])))\n"
        "print(' '.join(str(v) for v in pal[:768]))\n");
    const QStringList lines =
        Output(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path})
            .split('\n');
    // Stops the test here, because the checks below index all three lines.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("BMP P 10 5"));
    QStringList pixels, palette;
    // The reader starts at the top, which is memory row 4, so the expected list runs 80 to 89
    // first and 0 to 9 last.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) pixels << QString::number(20 * (4 - y) + x);
    for (int i = 0; i < 256; ++i) {
        const int32_t colour = d.Color(i);
        palette << QString::number(colour & 255) << QString::number(colour >> 8 & 255)
                << QString::number(colour >> 16 & 255);
    }
    EXPECT_EQ(lines[1], pixels.join(' '));
    EXPECT_EQ(lines[2], palette.join(' '));
}

TEST(cDIBSection256SavePicture, AFileThatCannotBeCreatedRaises17) {
    cDIBSection256 d;
    Make(d);
    const QString missing = testenv::Sandbox() + QStringLiteral("/no such folder/out.bmp");
    try {
        d.SavePicture(missing);
        ADD_FAILURE() << "no error";
    } catch (const ReelkinError& e) {
        EXPECT_EQ(e.Number(), cDIBSection256::ErrorFileNotCreated);
        // The literal pins the number itself, so changing the constant alone would fail here.
        EXPECT_EQ(e.Number(), 17);
        EXPECT_TRUE(e.Source().endsWith(QStringLiteral(".cDIBSection256")));
        EXPECT_FALSE(e.Description().isEmpty());
    }
    // The target name is taken by a folder: the save must raise and must not replace or remove it.
    const QString folder = testenv::MakeFolder(QStringLiteral("a folder.bmp"));
    EXPECT_THROW(d.SavePicture(folder), ReelkinError);
    EXPECT_TRUE(QDir(folder).exists());

    // An unprivileged user and a folder that is not theirs.
    const QString locked = testenv::MakeFolder(QStringLiteral("locked"));
    // Everyone may read and enter the folder, but nobody has write permission.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // Root is not held back by permission bits, so the save has to run as another user. The result
    // is 0 for the expected error, 2 for a different error number and 1 if nothing was raised.
    EXPECT_EQ(testenv::RunUnprivileged(testenv::Sandbox(),
                                       [&] {
                                           try {
                                               d.SavePicture(locked + QStringLiteral("/out.bmp"));
                                           } catch (const ReelkinError& e) {
                                               const int32_t expected =
                                                   cDIBSection256::ErrorFileNotCreated;
                                               return e.Number() == expected ? 0 : 2;
                                           }
                                           return 1;
                                       }),
              0);
    // Hidden and system entries count too, so a leftover temporary file would be found.
    EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot));
}

// A write that fails part way leaves the old file whole, and SavePicture says so.
TEST(cDIBSection256SavePicture, AFailedWriteKeepsTheOldFileAndReturnsFalse) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    const QString path = folder + QStringLiteral("/picture.bmp");
    cDIBSection256 old;
    ASSERT_TRUE(old.Create(3, 2));
    ASSERT_TRUE(old.SavePicture(path));
    const QByteArray oldBytes = ReadBytes(path);

    cDIBSection256 d;
    Make(d);
    // The new file needs 1138 bytes, so a limit of 1100 is reached after the headers and table, 22
    // bytes into the pixels. An error while writing is reported by returning false, unlike a file
    // that cannot be created, which raises.
    testenv::WithFileSizeLimit(1100, [&] { EXPECT_FALSE(d.SavePicture(path)); });
    EXPECT_EQ(ReadBytes(path), oldBytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("picture.bmp")});

    // The same save without the limit must succeed, which shows that the limit caused the failure
    // and that the failed try left nothing in the way.
    EXPECT_TRUE(d.SavePicture(path));
    EXPECT_EQ(ReadBytes(path).size(), 1138);

    // With no section there is nothing to save: the answer is false, and no file is made.
    cDIBSection256 none;
    EXPECT_FALSE(none.SavePicture(folder + QStringLiteral("/none.bmp")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/none.bmp")));
}

#ifdef Q_OS_UNIX
// A writer killed at any moment leaves the file it replaces whole: the old picture or the new
// one, never a part, and nothing beside it.
TEST(cDIBSection256SavePicture, AKilledWriterLeavesAWholeFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("killed"));
    const QString path = folder + QStringLiteral("/picture.bmp");
    cDIBSection256 d;
    ASSERT_TRUE(d.Create(1024, 1024));
    std::memset(d.DIBSectionBitsPtr(), 0x11, size_t(1024) * 1024);
    ASSERT_TRUE(d.SavePicture(path));
    const QByteArray first = ReadBytes(path);
    // Inverting the table and changing the fill makes the two pictures differ in both colours and
    // pixels, so a mixture of them equals neither.
    d.Invert();
    std::memset(d.DIBSectionBitsPtr(), 0x22, size_t(1024) * 1024);
    ASSERT_TRUE(d.SavePicture(path));
    const QByteArray second = ReadBytes(path);

    // The writer saves the two pictures in turn, telling of each save through a pipe, until it
    // is killed after a few; nearly all of its time goes to writing, so it dies mid-write.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The child gets its own copy of d, now holding the second picture, so its first Invert leads
    // back to the first one.
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(pipeEnds[0]);
        // No exception may leave the child's branch, or the child would go on running the test
        // program. _exit then ends it without the exit handlers and static destructors it
        // inherited.
        try {
            for (;;) {
                d.Invert();
                // The fill is chosen from the table's state: entry 0 is black in the first picture
                // and white in the second. Each save therefore writes exactly one of the two files
                // read above.
                std::memset(d.DIBSectionBitsPtr(), d.Color(0) == 0 ? 0x11 : 0x22,
                            size_t(1024) * 1024);
                d.SavePicture(path);
                if (::write(pipeEnds[1], "s", 1) != 1) break;
            }
        } catch (...) {}
        ::_exit(1);
    }
    // Must come before KillAtEnd is built: a failed fork gives -1, and kill with -1 signals all
    // processes it may reach. The parent then closes its write end, as otherwise the reads below
    // would wait for ever if the writer died early.
    ASSERT_GT(writer, 0);
    ::close(pipeEnds[1]);
    {
        // A destructor does the killing so that it also happens when the ASSERT in the loop
        // returns early. Waiting for the process ensures that the writer is gone before the file
        // is read.
        struct KillAtEnd {
            pid_t pid;
            int pipe;
            ~KillAtEnd() {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                ::close(pipe);
            }
        } killAtEnd{writer, pipeEnds[0]};
        char saved[5];
        // A read may return fewer bytes than asked for, so the loop goes on until five saves have
        // been reported. A result of 0 means that the writer ended too soon, and the test fails
        // instead of waiting.
        for (size_t got = 0; got < sizeof saved;) {
            const ssize_t n = ::read(pipeEnds[0], saved + got, sizeof saved - got);
            ASSERT_GT(n, 0);
            got += size_t(n);
        }
    }
    const QByteArray left = ReadBytes(path);
    // A missing file fails here as well, since the marker text from ReadBytes equals neither
    // picture. The size is printed in place of a megabyte of data.
    EXPECT_TRUE(left == first || left == second) << left.size();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("picture.bmp")});
}
#endif
