// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/cPalette.h"

#include "platform/core/ReelkinError.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <tuple>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace gdi = platform::gdi;

namespace {

using Rgb = std::tuple<int, int, int>;

// Goes through the channel accessors, so the reserved byte of an entry takes no part in a
// comparison made with this; a check of that byte needs CopyToRGBQuads. An empty palette gives an
// empty vector.
std::vector<Rgb> Colours(const cPalette& p) {
    std::vector<Rgb> colours;
    for (int32_t i = 0; i < p.Count(); ++i) colours.emplace_back(p.Red(i), p.Green(i), p.Blue(i));
    return colours;
}

// The order is part of the expectation: index 7 is the light grey and index 8 the darker one,
// between the half-bright and the full-bright colours. Both the JASC and the binary tests compare
// against this table.
const std::vector<Rgb> kSixteen = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

QString FileIn(const QString& name) { return testenv::Sandbox() + QLatin1Char('/') + name; }

// WriteOnly cuts an existing file to nothing first, so a test can reuse one path for many cases.
// The ASSERT macros leave this helper only, and the calling test goes on. The QFile closes on
// return, so the bytes are in the file when the caller opens it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The marker keeps a file that cannot be opened apart from an empty one, and it shows up readably
// in a failed comparison.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The error a call raises, if any.
template <typename Call>
std::optional<ReelkinError> Raised(Call call) {
    // Any other exception type passes through and fails the test in gtest, so an empty result
    // means that the call came to its end.
    try {
        call();
    } catch (const ReelkinError& e) {
        // Returned as a copy, since the caught object is gone once the handler ends.
        return e;
    }
    return std::nullopt;
}

// A JASC file read the way the format is described, separately from the palette's loader:
// "JASC", "0100", the count, then that many lines "red green blue", lines ended by CR LF.
struct JascFile {
    // Without their CR after the read; the last one is whatever follows the last LF.
    QList<QByteArray> lines;
    std::vector<Rgb> colours;
};
// Uses EXPECT and not ASSERT because ASSERT needs a function returning void. Reading therefore
// goes on after a mismatch, and value() stands in for indexing, as it gives an empty array for a
// line that is not there.
JascFile ReadJascAsDescribed(const QByteArray& bytes) {
    JascFile f;
    f.lines = bytes.split('\n');
    // split gives one piece more than there are LFs, and the last piece has no line end to check.
    // "JASC\r\n0100\r\n0" gives "JASC\r", "0100\r" and "0", and the loop takes the CR off the
    // first two.
    for (qsizetype i = 0; i + 1 < f.lines.size(); ++i) {
        EXPECT_TRUE(f.lines[i].endsWith('\r')) << "line " << i + 1 << " does not end in CR LF";
        f.lines[i].chop(1);
    }
    EXPECT_GE(f.lines.size(), 3);
    EXPECT_EQ(f.lines.value(0), "JASC");
    EXPECT_EQ(f.lines.value(1), "0100");
    bool ok = false;
    const int count = f.lines.value(2).toInt(&ok);
    EXPECT_TRUE(ok);
    // Sixteen colours make 19 pieces. A line end after the last colour would add an empty
    // twentieth piece and fail here.
    EXPECT_EQ(f.lines.size(), 3 + count);
    for (qsizetype i = 3; i < f.lines.size(); ++i) {
        const QList<QByteArray> fields = f.lines[i].split(' ');
        EXPECT_EQ(fields.size(), 3) << f.lines[i].constData();
        // A line with another number of fields has been reported just above; it is left out so
        // that the indexing stays within the list.
        if (fields.size() == 3)
            f.colours.emplace_back(fields[0].toInt(), fields[1].toInt(), fields[2].toInt());
    }
    return f;
}

// The bytes of a binary palette record, written here from the record's layout.
QByteArray Record(const std::vector<Rgb>& colours, uint8_t reserved = 0,
                  std::optional<int32_t> count = std::nullopt) {
    QByteArray bytes(4, '\0');
    // The count can be made to disagree with the entries: Record(ten, 0, 12) announces 12 entries
    // but holds 10, in 4 + 40 = 44 bytes. Without an override it is the true number.
    qToLittleEndian<int32_t>(count.value_or(int32_t(colours.size())), bytes.data());
    for (const auto& [r, g, b] : colours) {
        // The entry order is blue, green, red, reserved, the reverse of the order in Rgb.
        bytes += char(b);
        bytes += char(g);
        bytes += char(r);
        bytes += char(reserved);
    }
    return bytes;
}

// Names in a folder that are not `keep`: what a failed write may have left behind.
QStringList Leftovers(const QString& folder, const QString& keep) {
    // Hidden and System are asked for so that a temporary file with a dot in front of its name is
    // found too.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(keep);
    return names;
}

}  // namespace

TEST(cPaletteFiles, JascFileOfTheSixteenColoursAndItsRoundTrip) {
    cPalette p;
    p.Create16Colour();
    const QString path = FileIn(QStringLiteral("sixteen.pal"));
    EXPECT_TRUE(p.SaveToJASCFile(path));
    const QByteArray bytes = ReadBytes(path);
    const JascFile file = ReadJascAsDescribed(bytes);
    // Three header lines and sixteen colours.
    EXPECT_EQ(file.lines.size(), 19);
    EXPECT_EQ(file.lines.value(2), "16");
    EXPECT_EQ(file.lines.value(18), "255 255 255");
    // Line ends stand between lines, with none after the last one.
    EXPECT_FALSE(bytes.endsWith('\n'));
    EXPECT_EQ(file.colours, kSixteen);

    cPalette back;
    // Starts from two other entries, so a load that appended would give 18 colours and not 16.
    back.CreateMono();
    EXPECT_TRUE(back.LoadFromJASCFile(path));
    EXPECT_EQ(Colours(back), kSixteen);

    cPalette empty;
    // A JASC file may hold no colours, where the binary Save refuses an empty palette. The shorter
    // text also has to replace the whole of the earlier file.
    EXPECT_TRUE(empty.SaveToJASCFile(path));
    EXPECT_EQ(ReadBytes(path), "JASC\r\n0100\r\n0");
}

TEST(cPaletteFiles, WhatTheJascReaderTakes) {
    // Each line ends in CR LF, the last one too, so the text made from it closes with an empty
    // line that the reader has to skip.
    const QByteArray sixteenLines = [] {
        QByteArray lines;
        for (const auto& [r, g, b] : kSixteen)
            lines += QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' +
                     QByteArray::number(b) + "\r\n";
        return lines;
    }();
    struct Case {
        const char* what;
        QByteArray text;
        // Checked in the failing cases as well: what the palette holds after an error is part of
        // the contract.
        std::vector<Rgb> colours;
        int32_t error;  // 0: read
    };
    // The reader goes by the lines and not by the header or the count. A line with exactly three
    // fields between single spaces is a colour, and others are skipped: "1 2 3 " and "4  5 6" both
    // split into four. When a field fails, the entry has already been added: "12 green 0" leaves
    // (12, 0, 0), with black for the channels not reached, and the lines after it are not read.
    const Case cases[] = {
        {"another program's header, count 256 over 16 lines",
         "JASC-PAL\r\n0100\r\n256\r\n" + sixteenLines, kSixteen, 0},
        {"an empty file", "", {}, 0},
        {"a trailing space and a double space are skipped",
         "JASC\r\n0100\r\n3\r\n1 2 3 \r\n4  5 6\r\n7 8 9",
         {{7, 8, 9}},
         0},
        {"header lines and lines of other field counts are skipped",
         "JASC\r\n0100\r\n2\r\n\r\n1 2\r\n1 2 3 4\r\n10 20 30\r\n",
         {{10, 20, 30}},
         0},
        {"LF line ends are read line by line",
         "JASC\n0100\n2\n1 2 3\n4 5 6\n",
         {{1, 2, 3}, {4, 5, 6}},
         0},
        {"one colour line with LF ends", "JASC\n0100\n1\n1 2 3", {{1, 2, 3}}, 0},
        {"a lone CR does not end a line", "1 2 3\r4 5 6\r\n7 8 9", {{7, 8, 9}}, 0},
        {"fractions round to the nearest, halves to even", "1.5 2.5 -0.4\r\n", {{2, 2, 0}}, 0},
        {"a red of 256",
         "JASC\r\n0100\r\n2\r\n1 2 3\r\n256 0 0\r\n4 5 6",
         {{1, 2, 3}, {0, 0, 0}},
         RuntimeError::Overflow},
        {"a negative blue", "9 8 -1", {{9, 8, 0}}, RuntimeError::Overflow},
        {"a green that is not a number",
         "12 green 0\r\n1 2 3",
         {{12, 0, 0}},
         RuntimeError::TypeMismatch},
        {"three fields, the first empty",
         "1 2 3 \r\n 1 2\r\n",
         {{0, 0, 0}},
         RuntimeError::TypeMismatch},
        {"a field of infinity", "inf 0 0", {{0, 0, 0}}, RuntimeError::TypeMismatch},
    };
    const QString path = FileIn(QStringLiteral("case.pal"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.text);
        cPalette p;
        // 256 entries to begin with, so any that survive the load show up in the comparison below,
        // even when the expected result is empty.
        p.CreateWebSafe();
        // When the load raises, the EXPECT_TRUE around it is not evaluated; the return value is
        // checked just for the cases that read.
        const auto error = Raised([&] { EXPECT_TRUE(p.LoadFromJASCFile(path)); });
        EXPECT_EQ(error ? error->Number() : 0, c.error);
        if (error) {
            EXPECT_TRUE(error->Source().endsWith(QStringLiteral(".cPalette")));
            EXPECT_FALSE(error->Description().isEmpty());
        }
        EXPECT_EQ(Colours(p), c.colours);
    }
}

TEST(cPaletteFiles, AJascFileThatCannotBeReadEmptiesThePaletteAndIsRaised) {
    const QString folder = testenv::MakeFolder(QStringLiteral("folder.pal"));
    struct Case {
        const char* what;
        QString path;
        int32_t error;
    };
    // A vector and not an array, because the pipe is added on Unix systems alone.
    std::vector<Case> cases = {
        {"a missing file", FileIn(QStringLiteral("missing.pal")), RuntimeError::FileNotFound},
        {"a folder", folder, RuntimeError::PathFileAccessError},
    };
#ifdef Q_OS_UNIX
    // A named pipe would block a reader that opened it: it is refused without waiting.
    const QString pipe = FileIn(QStringLiteral("pipe.pal"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    cases.push_back({"a named pipe", pipe, RuntimeError::PathFileAccessError});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cPalette p;
        p.Create16Colour();
        const auto error = Raised([&] { p.LoadFromJASCFile(c.path); });
        // ASSERT, because the error is dereferenced in the lines that follow.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Number(), c.error);
        EXPECT_TRUE(error->Source().endsWith(QStringLiteral(".cPalette")));
        // The JASC loader empties the palette even when it cannot read the file. The binary Load
        // below leaves the 16 colours alone, which is why the palette is filled again before it.
        EXPECT_EQ(p.Count(), 0);
        int32_t position = 0;
        p.Create16Colour();
        EXPECT_FALSE(p.Load(c.path, position));
        EXPECT_EQ(p.Count(), 16);
    }
}

TEST(cPaletteFiles, AFileTheUserMayNotReadIsRaisedOrRefused) {
    const QString path = FileIn(QStringLiteral("private.pal"));
    WriteBytes(path, "JASC\r\n0100\r\n1\r\n1 2 3");
    // Takes the read right from the owner too, since the file belongs to whoever runs the test.
    QFile::setPermissions(path, QFile::WriteOwner);
    // Permission bits do not hold back a superuser, so the check has to run without those rights.
    // The lambda reports by its return value: 1 for the JASC loader, 2 for the binary one, 0 when
    // both behave.
    const int status = testenv::RunUnprivileged(testenv::Sandbox(), [&] {
        cPalette p;
        p.Create16Colour();
        const auto error = Raised([&] { p.LoadFromJASCFile(path); });
        if (!error || error->Number() != RuntimeError::PathFileAccessError || p.Count() != 0)
            return 1;
        p.Create16Colour();
        // A value other than 0, so that a Load which reset the position on failure would be
        // noticed.
        int32_t position = 3;
        // The conditional takes the whole chain of || as its condition, so any one of the three
        // gives 2.
        return p.Load(path, position) || position != 3 || p.Count() != 16 ? 2 : 0;
    });
    EXPECT_EQ(status, 0);
}

// A JASC or record file that cannot be written whole leaves the file that was there before,
// and nothing beside it.
TEST(cPaletteFiles, AFailedWriteKeepsTheOldFile) {
    const QString folder = testenv::MakeFolder(QStringLiteral("palettes"));
    const QString path = folder + QStringLiteral("/mine.pal");
    const QByteArray old = "JASC\r\n0100\r\n1\r\n1 2 3";
    cPalette p;
    p.CreateWebSafe();
    int32_t position = 0;

    WriteBytes(path, old);
    // The limit has to lie below both outputs. The web-safe record takes 4 + 4 * 256 = 1028 bytes,
    // and the JASC text has 256 lines of at least five characters.
    testenv::WithFileSizeLimit(100, [&] {
        const auto error = Raised([&] { p.SaveToJASCFile(path); });
        // Leaves the lambda and not the test, so the checks on the old file below run in either
        // case.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Number(), RuntimeError::DeviceIOError);
        EXPECT_TRUE(error->Source().endsWith(QStringLiteral(".cPalette")));
        EXPECT_FALSE(p.Save(path, position));
    });
    EXPECT_EQ(position, 0);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Leftovers(folder, QStringLiteral("mine.pal")), QStringList());

    // An unprivileged user: a folder that is not theirs to write, then a file that is not.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // One bit for each writer, so the status tells which failed: 1 for JASC, 2 for the record, 3
    // for both. The errors differ in kind from the one above: no right to write is
    // PathFileAccessError, a write that breaks off is DeviceIOError.
    const auto tryBoth = [&] {
        int result = 0;
        const auto error = Raised([&] { p.SaveToJASCFile(path); });
        if (!error || error->Number() != RuntimeError::PathFileAccessError) result |= 1;
        int32_t at = 0;
        if (p.Save(path, at) || at != 0) result |= 2;
        return result;
    };
    EXPECT_EQ(testenv::RunUnprivileged(testenv::Sandbox(), tryBoth), 0);
    // Gives back all rights on the folder, so that the next refusal can come from the file alone.
    // On Unix a rename asks for rights on the folder and not on the file it replaces, so a writer
    // that works by renaming has to look at the old file itself to refuse here.
    QFile::setPermissions(folder, QFile::Permissions(0x7777));
    const auto readable = QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup;
    QFile::setPermissions(path, readable);
    EXPECT_EQ(testenv::RunUnprivileged(testenv::Sandbox(), tryBoth), 0);
    // The file must be writable again for the replacement at the end of the test.
    QFile::setPermissions(path, readable | QFile::WriteOwner);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Leftovers(folder, QStringLiteral("mine.pal")), QStringList());

    // Replacing goes well where it may.
    EXPECT_TRUE(p.SaveToJASCFile(path));
    cPalette back;
    // The return value is not looked at; a failed load shows in the comparison, where p still
    // holds the web-safe colours.
    back.LoadFromJASCFile(path);
    EXPECT_EQ(Colours(back), Colours(p));
}

TEST(cPaletteFiles, BinaryRecordAtAPositionAndTwoRecordsWithOnePosition) {
    cPalette p;
    p.Create16Colour();
    const QString path = FileIn(QStringLiteral("palette.bin"));
    int32_t position = 100;
    EXPECT_TRUE(p.Save(path, position));
    // The position moves past the record: 4 bytes of count and 4 for each of 16 entries, so 100
    // becomes 168.
    EXPECT_EQ(position, 100 + 4 + 4 * 16);
    // The bytes in front of the record are filled with zeros.
    EXPECT_EQ(ReadBytes(path), QByteArray(100, '\0') + Record(kSixteen));

    cPalette back;
    position = 100;
    EXPECT_TRUE(back.Load(path, position));
    EXPECT_EQ(position, 168);
    EXPECT_EQ(Colours(back), kSixteen);

    // Each Save replaces the file; the position said where the record goes in the new file.
    cPalette mono;
    mono.CreateMono();
    // A negative position counts as 0. The record then ends at 4 + 4 * 2 = 12, and none of the 168
    // bytes written before may remain.
    position = -5;
    EXPECT_TRUE(mono.Save(path, position));
    EXPECT_EQ(position, 12);
    EXPECT_EQ(ReadBytes(path), Record({{0, 0, 0}, {255, 255, 255}}));

    // Two records one after the other, made by another writer; the reserved bytes are kept.
    const std::vector<Rgb> three = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The first record starts at 7 and takes 68 bytes up to 75, the second takes 4 + 4 * 3 = 16 up
    // to 91. As Load moves the position to the end of what it read, the second call finds its
    // record without any change to the variable.
    WriteBytes(path, QByteArray(7, 'x') + Record(kSixteen) + Record(three, 0x5A));
    position = 7;
    EXPECT_TRUE(back.Load(path, position));
    EXPECT_EQ(Colours(back), kSixteen);
    EXPECT_TRUE(back.Load(path, position));
    EXPECT_EQ(Colours(back), three);
    EXPECT_EQ(position, 7 + 68 + 16);
    // Colours does not show the reserved byte, so the entries are copied out whole.
    gdi::RGBQUAD table[3] = {};
    back.CopyToRGBQuads(table);
    EXPECT_EQ(table[2].rgbReserved, 0x5A);
    // At the end of the file there is no count to read, and a refused Load leaves the position
    // where it was.
    EXPECT_FALSE(back.Load(path, position));
    EXPECT_EQ(position, 91);
}

TEST(cPaletteFiles, BinaryRecordsRefused) {
    const std::vector<Rgb> ten(10, Rgb{9, 9, 9});
    struct Case {
        const char* what;
        QByteArray file;
        int32_t position;
        int32_t positionAfter;
        int32_t countAfter;  // the palette held 16 colours
    };
    // A bad count or position is refused before the palette is touched, so its 16 colours stay.
    // With a good count and too few entries the palette has already taken its new size: 12
    // entries, ten of them read. A position below 0 becomes 0 even when the record is refused,
    // while 1000 stays as given.
    const Case cases[] = {
        {"count 0", Record({}), 0, 0, 16},
        {"count 4098", Record(ten, 0, 4098), 0, 0, 16},
        {"count -1", Record(ten, 0, -1), 0, 0, 16},
        {"half a count", QByteArray(2, '\1'), 0, 0, 16},
        {"a position past the end", Record(ten), 1000, 1000, 16},
        {"a position of 0 or less reads from the start and becomes 0", Record({}), -7, 0, 16},
        {"entries cut short: the count read, the rest black", Record(ten, 0, 12), 0, 0, 12},
    };
    const QString path = FileIn(QStringLiteral("refused.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.file);
        cPalette p;
        p.Create16Colour();
        int32_t position = c.position;
        EXPECT_FALSE(p.Load(path, position));
        EXPECT_EQ(position, c.positionAfter);
        EXPECT_EQ(p.Count(), c.countAfter);
        if (c.countAfter == 12) {
            // Index 9 is the last entry in the file and 10 the first one missing.
            EXPECT_EQ(Colours(p)[9], Rgb(9, 9, 9));
            EXPECT_EQ(Colours(p)[10], Rgb(0, 0, 0));
        }
    }

    // 4097 entries are the most a record may hold.
    cPalette many;
    // Red holds the low byte of the index and green the high one, so all entries differ: 255 is
    // (255, 0, 7) and 256 is (0, 1, 7). An entry lost or moved would show in the comparison.
    for (int i = 0; i < 4097; ++i) many.Add(uint8_t(i), uint8_t(i >> 8), 7);
    int32_t position = 0;
    EXPECT_TRUE(many.Save(path, position));
    cPalette back;
    position = 0;
    EXPECT_TRUE(back.Load(path, position));
    EXPECT_EQ(back.Count(), 4097);
    EXPECT_EQ(Colours(back), Colours(many));
}

TEST(cPaletteFiles, SaveRefusesAnEmptyPaletteAndARecordPastTheLargestPosition) {
    const QString path = FileIn(QStringLiteral("kept.bin"));
    WriteBytes(path, "old");
    cPalette empty;
    int32_t position = 0;
    EXPECT_FALSE(empty.Save(path, position));
    cPalette p;
    p.Create16Colour();
    // The record needs 68 bytes and would end 8 past INT32_MAX, a position that the int32_t could
    // not hold.
    position = INT32_MAX - 60;
    EXPECT_FALSE(p.Save(path, position));
    EXPECT_EQ(position, INT32_MAX - 60);
    // Covers both refusals above: neither may have opened the file for writing, as that would have
    // emptied it.
    EXPECT_EQ(ReadBytes(path), "old");
    position = 0;
    EXPECT_FALSE(empty.Save(FileIn(QStringLiteral("none.bin")), position));
    // A refused Save does not leave a new, empty file behind either.
    EXPECT_FALSE(QFile::exists(FileIn(QStringLiteral("none.bin"))));
}
