// SPDX-License-Identifier: GPL-3.0-or-later
// File names as the file system gives them (bytes in no particular encoding), and files that
// take their name only when complete.
#include "platform/core/FileNames.h"
#include "platform/core/FileWriting.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSet>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

using platform::DecodeFileName;
using platform::EncodeFileName;
using platform::KindOf;
using platform::PathKind;

namespace {

// Opens through platform::OpenFile, so it also reads files whose names are in no valid encoding.
// The marker cannot be confused with an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file;
    if (!platform::OpenFile(file, path, QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// A failed ASSERT ends this helper and not the test that called it. The file is closed on return.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file;
    ASSERT_TRUE(platform::OpenFile(file, path, QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

#ifdef Q_OS_UNIX
TEST(FileNames, EveryNameComesBackToItsOwnBytes) {
    // Some literals are in two parts because a hex escape takes in all the hex digits after it:
    // "\xff2" would be read as one number.
    const QList<QByteArray> names{
        "plain.bmp",          "\xc3\xa9t\xc3\xa9.jpg",  // valid UTF-8
        "p\xff" "2.bmp",      "\xe9t\xe9.jpg",          // Latin-1
        "\xc0\xaf.bmp",                                 // an overlong "/"
        "\xed\xa0\x80.bmp",                             // an encoded surrogate
        "cut\xe2\x82",                                  // a sequence cut short
        "\xf4\x90\x80\x80",                             // past U+10FFFF
        "\xf0\x9f\x8e\x9e.jpg"};                        // a character beyond the BMP
    QSet<QString> texts;
    for (const QByteArray& name : names) {
        const QString text = DecodeFileName(name);
        // The name is printed in hex, since its bytes may not be text.
        EXPECT_EQ(EncodeFileName(text), name) << name.toHex().toStdString();
        texts.insert(text);
    }
    // Two names with one text would make the set smaller than the list, and a file could then be
    // taken for another.
    EXPECT_EQ(texts.size(), names.size());
    // Going there and back is not enough: valid UTF-8 has to become the ordinary characters, as
    // the user sees them.
    EXPECT_EQ(DecodeFileName("\xc3\xa9t\xc3\xa9.jpg"), QStringLiteral(u"\u00e9t\u00e9.jpg"));
}

TEST(FileNames, AFileNamedInNoEncodingIsListedOpenedTestedAndRemoved) {
    // The bad byte is joined on in bytes and the whole path decoded afterwards, so the text has
    // the form that the platform functions expect.
    const QString folder = DecodeFileName(EncodeFileName(testenv::MakeFolder("n")) + "/bad\xff");
    // Made by the system call from the raw bytes, so the folder has exactly this name whatever the
    // functions under test do.
    ASSERT_EQ(::mkdir(EncodeFileName(folder).constData(), 0755), 0);
    const QString file = folder + QLatin1Char('/') + DecodeFileName("p\xe9" "1.bmp");

    Write(file, "BM");

    EXPECT_EQ(KindOf(folder), PathKind::Folder);
    EXPECT_EQ(KindOf(file), PathKind::File);
    EXPECT_EQ(platform::FolderNames(folder), QStringList({DecodeFileName("p\xe9" "1.bmp")}));
    EXPECT_EQ(ReadAll(file), QByteArray("BM"));
    EXPECT_TRUE(platform::RemoveFile(file));
    EXPECT_EQ(KindOf(file), PathKind::Missing);
}
#endif

struct CommitCase {
    // Also becomes part of the test's name, where gtest allows letters, digits and underscores.
    const char* title;
    bool earlier;  // a file of that name is there before the commit
    bool replace;
    // What Commit should return, and whether the new content ends up under the name.
    bool placed;
};
// gtest finds this by the type's namespace and prints the title instead of the raw bytes of the
// struct.
void PrintTo(const CommitCase& c, std::ostream* out) { *out << c.title; }

class PendingFileTest : public ::testing::TestWithParam<CommitCase> {};

TEST_P(PendingFileTest, TakesItsNameInOneStepOrNotAtAll) {
    const CommitCase& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("out"));
    const QString target = folder + QStringLiteral("/movie.avi");
    platform::PendingFile pending;
    QString reason;
    ASSERT_TRUE(pending.Open(target, &reason)) << reason.toStdString();
    pending.File().write("new file");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());  // nothing shows while it is written
    // Written after Open, so the file appears while the other is pending. The decision about
    // replacing must therefore be made at the commit and cannot rest on what Open saw.
    if (c.earlier) Write(target, "earlier file");

    EXPECT_EQ(pending.Commit(c.replace, &reason), c.placed) << reason.toStdString();

    // A refused commit must leave the earlier content whole.
    EXPECT_EQ(ReadAll(target), c.placed ? QByteArray("new file") : QByteArray("earlier file"));
    if (!c.placed) {
        EXPECT_TRUE(reason.contains(QStringLiteral("exists by now")));
    }
    // Exactly one entry in all four cases: neither a temporary file nor a second copy stays beside
    // the target.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"movie.avi"}));
}

// A commit is refused in one combination alone: a file of that name is there and replacing is not
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PendingFileTest,
    ::testing::Values(CommitCase{"new_name", false, false, true},
                      CommitCase{"new_name_replacing_allowed", false, true, true},
                      CommitCase{"replaces_what_it_may", true, true, true},
                      CommitCase{"keeps_what_appeared", true, false, false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(PendingFile, ADiscardedFileLeavesNothing) {
    const QString folder = testenv::MakeFolder(QStringLiteral("out"));
    {
        // The inner block ends the object's life without a Commit, before the folder is listed;
        // its destructor has to do the discarding.
        platform::PendingFile pending;
        QString reason;
        ASSERT_TRUE(pending.Open(folder + QStringLiteral("/movie.avi"), &reason));
        pending.File().write("never finished");
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

}  // namespace
