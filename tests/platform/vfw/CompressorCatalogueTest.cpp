// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue kept in the user's cache between starts: read back when it was written for the
// same key, probed again when the key changed or the file is not an intact file of this user,
// and never a reason for a start to fail.
#include "platform/vfw/CompressorCache.h"
#include "platform/vfw/CompressorTable.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/Unprivileged.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vfw = platform::vfw;

namespace {

// What the catalogue lists, as comparable values: code, encoder, name, description, options.
using Line = std::tuple<int32_t, QString, QString, QString, QString>;

std::vector<Line> Lines(const std::vector<vfw::CompressorEntry>& entries) {
    std::vector<Line> lines;
    for (const vfw::CompressorEntry& entry : entries)
        lines.emplace_back(entry.fourCC, entry.encoderName.isEmpty() ? QString("-") : QString(entry.encoderName), entry.name,
                           entry.description, QString::fromUtf8(entry.options));
    return lines;
}

vfw::CompressorEntry Entry(const char* encoder, int32_t fourCC) {
    return vfw::DescribeEncoder(avcodec_find_encoder_by_name(encoder), fourCC);
}

class CompressorCatalogueTest : public ::testing::Test {
protected:
    QString file = testenv::CacheFolder() + QStringLiteral("/reelkin/compressors");
    std::atomic<int> probes{0};
    // A probe that counts its calls and answers with the small catalogue below.
    vfw::CompressorCatalogue::Probe countingProbe = [this] {
        ++probes;
        return Small();
    };

    // Cheap, unlike a real probe: "DIB " as the catalogue itself gives it back from a cache
    // that lists no encoder, then two encoders, in the catalogue's order (by name).
    static std::vector<vfw::CompressorEntry> Small() {
        static const std::vector<vfw::CompressorEntry> small = [] {
            const QString scratch = testenv::Sandbox() + QStringLiteral("/no-encoders");
            EXPECT_TRUE(vfw::WriteCompressorCache(scratch, "k", {}));
            vfw::CompressorCatalogue none(scratch, "k", [] {
                ADD_FAILURE() << "an intact file was not read";
                return std::vector<vfw::CompressorEntry>{};
            });
            std::vector<vfw::CompressorEntry> entries{Entry("ffv1", int32_t(0x31564646)),
                                                      Entry("mjpeg", vfw::kMotionJpegFourCC)};
            entries.insert(entries.end(), none.Entries().begin(), none.Entries().end());
            return entries;
        }();
        return small;
    }

    std::vector<Line> Read(const QByteArray& key) {
        vfw::CompressorCatalogue catalogue(file, key, countingProbe);
        return Lines(catalogue.Entries());
    }
};

TEST_F(CompressorCatalogueTest, TheRealCatalogueIsProbedOnceAndReadBackWhole) {
    const QByteArray key = vfw::InstalledCompressorsKey();
    vfw::CompressorCatalogue first(file, key);
    const std::vector<Line> probed = Lines(first.Entries());
    EXPECT_TRUE(first.Probed());
    ASSERT_GT(probed.size(), 2u);

    vfw::CompressorCatalogue second(file, key, countingProbe);
    ASSERT_NE(second.KnownEntries(), nullptr);
    EXPECT_EQ(Lines(second.Entries()), probed);
    EXPECT_FALSE(second.Probed());
    EXPECT_EQ(probes, 0);
    // The key stays the same from one reading of the machine to the next.
    EXPECT_EQ(vfw::InstalledCompressorsKey(), key);
}

TEST_F(CompressorCatalogueTest, AnotherKeyIsProbedAgainAndReplacesTheFile) {
    const std::vector<Line> expected = Read("build one");
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(Read("build one"), expected);
    EXPECT_EQ(probes, 1);

    EXPECT_EQ(Read("build two"), expected);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(Read("build two"), expected);
    EXPECT_EQ(probes, 2);
    vfw::CompressorCatalogue unknown(file, "build one", countingProbe);
    EXPECT_EQ(unknown.KnownEntries(), nullptr);
}

QByteArray Sum(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A file that says what the catalogue reads, with a correct sum: only its lines are wrong.
QByteArray Signed(const QByteArray& key, const QByteArray& libraries, const QByteArray& lines) {
    const QByteArray body = "Reelkin compressors 2\nkey " + key + '\n' + libraries + lines;
    return body + "sum " + Sum(body) + '\n';
}

// The lines of a written file that name its libraries.
QByteArray LibraryLines(const QByteArray& file) {
    QByteArray lines;
    for (const QByteArray& line : file.split('\n'))
        if (line.startsWith("library "))
            lines += line + '\n';
    return lines;
}

class KeptFileTest : public CompressorCatalogueTest {
protected:
    const QByteArray key = "this build";
    std::vector<Line> expected;
    QByteArray good, libraries;

    void SetUp() override {
        expected = Read(key);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        good = written.readAll();
        ASSERT_TRUE(good.endsWith('\n'));
        libraries = LibraryLines(good);
        ASSERT_FALSE(libraries.isEmpty());
    }

    void Put(const QByteArray& content) {
        QFile::remove(file);
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
    }
};

TEST_F(KeptFileTest, ADamagedForeignOrStaleFileIsProbedAgainAndRewritten) {
    QByteArray flipped = good;
    flipped[flipped.indexOf("mjpeg")] = 'n';
    // The first library as another file than the one the catalogue was probed with.
    QByteArray changedLibrary = libraries;
    const qsizetype stateEnd = changedLibrary.indexOf('\n');
    changedLibrary[stateEnd - 1] = changedLibrary[stateEnd - 1] == '1' ? '2' : '1';
    const QByteArray mjpeg = "4D4A5047 mjpeg\tMotion JPEG\tMotion JPEG, high quality\n";
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"cut before the sum", good.left(good.lastIndexOf("sum "))},
        {"cut within a line", good.left(good.size() / 2)},
        {"without its last line end", good.chopped(1)},
        {"one letter changed", flipped},
        {"not ours at all", QByteArray(5000, '\x7f')},
        {"written by the catalogue's first version",
         "Reelkin compressors 1\nkey " + key + "\n4D4A5047 mjpeg\nsum x\n"},
        {"a library changed since", Signed(key, changedLibrary, mjpeg)},
        {"a library that is gone",
         Signed(key, "library " + QFile::encodeName(testenv::Sandbox()) + "/gone.so\t1:2:3:4.0:5.0\n",
                mjpeg)},
        {"a library named by a relative path", Signed(key, "library gone.so\t1:2\n", mjpeg)},
        {"no library", Signed(key, "", mjpeg)},
        {"uncompressed frames as an encoder", Signed(key, libraries, "20424944 rawvideo\tRaw\tRaw\n")},
        {"one code twice", Signed(key, libraries, mjpeg + mjpeg)},
        {"a name with a path in it", Signed(key, libraries, "4D4A5047 ../mjpeg\tM\tM\n")},
        {"a code that is no number", Signed(key, libraries, "4D4A50G7 mjpeg\tM\tM\n")},
        {"a field missing", Signed(key, libraries, "4D4A5047 mjpeg\tMotion JPEG\n")},
        {"no name", Signed(key, libraries, "4D4A5047 mjpeg\t\tMotion JPEG\n")},
        {"a name longer than its field", Signed(key, libraries, "4D4A5047 mjpeg\tMotion JPEG 12345\tM\n")},
        {"a terminal escape in a description",
         Signed(key, libraries, "4D4A5047 mjpeg\tMotion JPEG\t\x1b[2J\n")},
        {"a description that is not UTF-8", Signed(key, libraries, "4D4A5047 mjpeg\tM\t\xff\xfe\n")},
        {"an empty line", Signed(key, libraries, mjpeg + "\n")},
        {"larger than any catalogue", Signed(key, libraries, QByteArray(70000, '#') + '\n')},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Put(test.content);
        probes = 0;
        EXPECT_EQ(Read(key), expected);
        EXPECT_EQ(probes, 1);
        EXPECT_EQ(Read(key), expected);
        EXPECT_EQ(probes, 1) << "the probed catalogue was not kept";
    }
}

// A kept file is read without FFmpeg, so what its lines name is checked when an encoder is
// used: a line that names no video encoder of this build under a code of its format gives no
// encoder, and the file goes, so that the next start probes.
TEST_F(KeptFileTest, ALineNamingWhatThisBuildCannotGiveYieldsNoEncoderAndIsProbedNextTime) {
    const struct {
        const char* what;
        QByteArray line;
    } cases[] = {
        {"an encoder this build lacks", "4D4A5047 nosuchencoder\tMotion JPEG\tM\n"},
        {"an encoder under another format's code", "31564646 mjpeg\tFFV1\tM\n"},
        {"an audio encoder", "00000001 pcm_s16le\tPCM\tM\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Put(Signed(key, libraries, test.line));
        probes = 0;
        vfw::CompressorCatalogue catalogue(file, key, countingProbe);
        const std::vector<vfw::CompressorEntry>& listed = catalogue.Entries();
        EXPECT_EQ(probes, 0);
        ASSERT_EQ(listed.size(), 2u);
        for (const vfw::CompressorEntry& entry : listed)
            EXPECT_EQ(vfw::EncoderOf(entry), nullptr) << entry.encoderName.constData();
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(Read(key), expected);
        EXPECT_EQ(probes, 1);
    }
    // The lines of an intact file do give their encoders.
    vfw::CompressorCatalogue intact(file, key, countingProbe);
    for (const vfw::CompressorEntry& entry : intact.Entries())
        EXPECT_EQ(vfw::EncoderOf(entry) == nullptr, entry.encoderName.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(CompressorKey, IsTheSameForEachReadingAndFollowsTheRules) {
    const QByteArray key = vfw::CompressorKey("rules");
    EXPECT_EQ(vfw::CompressorKey("rules"), key);
    EXPECT_NE(vfw::CompressorKey("other rules"), key);
}

#ifdef Q_OS_UNIX
TEST_F(CompressorCatalogueTest, AFileThatIsNotAPlainFileOfThisUserIsNotRead) {
    const QByteArray key = "this build";
    const std::vector<Line> expected = Read(key);
    const QString kept = testenv::Sandbox() + QStringLiteral("/kept");
    ASSERT_TRUE(QFile::copy(file, kept));

    // A link to an intact file.
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(kept, file));
    probes = 0;
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(QFileInfo(file).isSymLink()) << "the link was not replaced by a file";
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(probes, 1);

    // An intact file that others may write to.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    probes = 0;
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(probes, 1);

    // A named pipe is not waited on, and a folder in the file's place is left alone.
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    probes = 0;
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(probes, 1);
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(probes, 3);
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST_F(CompressorCatalogueTest, AnotherUsersFileOrAFolderItMayNotWriteStillGivesTheCatalogue) {
    const QByteArray key = "this build";
    const std::vector<Line> expected = Read(key);
    // The folder and its intact file are root's; the catalogue is read as another user.
    const QString folder = QFileInfo(file).path();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(testenv::CacheFolder()).constData(), 0755), 0);
    const int status = testenv::RunUnprivileged(testenv::Sandbox(), [&] {
        if (::geteuid() == 0) return 0;  // not run as root: nothing to try
        if (Read(key) != expected || probes != 2) return 1;
        if (Read(key) != expected || probes != 3) return 2;  // nothing could be kept
        // A cache folder that cannot be made.
        vfw::CompressorCatalogue nowhere(folder + QStringLiteral("/sub/compressors"), key,
                                         countingProbe);
        return Lines(nowhere.Entries()) == expected ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    // The owner's file is untouched and still read.
    probes = 0;
    EXPECT_EQ(Read(key), expected);
    EXPECT_EQ(probes, 0);
}
#endif

TEST_F(CompressorCatalogueTest, NoCacheFolderAtAll) {
    vfw::CompressorCatalogue catalogue(QString(), "this build", countingProbe);
    EXPECT_EQ(catalogue.KnownEntries(), nullptr);
    EXPECT_EQ(Lines(catalogue.Entries()), Lines(Small()));
    EXPECT_EQ(probes, 1);
}

TEST_F(CompressorCatalogueTest, TwoStartsAtOnceBothGetTheCatalogueAndLeaveAnIntactFile) {
    const QByteArray key = "this build";
    std::vector<Line> seen[2];
    std::thread first([&] { seen[0] = Read(key); });
    std::thread second([&] { seen[1] = Read(key); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], Lines(Small()));
    probes = 0;
    EXPECT_EQ(Read(key), seen[0]);
    EXPECT_EQ(probes, 0);
}

}  // namespace
