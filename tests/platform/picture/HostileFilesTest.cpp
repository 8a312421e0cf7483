// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files as a hostile folder holds them: links to devices, named pipes, folders, files
// of gigabytes that hold a small picture or none. Every reader must refuse or read them at
// once, reading no more than the picture needs (counted by the kernel for this process), and
// in memory bounded by the picture, never by the file.
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/PictureFile.h"
#include "platform/picture/PictureMemoryBudget.h"
#include "tests/platform/picture/HostileFixtures.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace gdi = platform::gdi;
namespace picture = platform::picture;
#ifdef Q_OS_UNIX
using hostilefixture::PeakMemory;
#endif
using hostilefixture::SmallBmp;
using hostilefixture::WriteFile;

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;
constexpr int64_t kGiB = int64_t(1) << 30;

// What each reader says of the file at `path`; empty when it read a picture.
struct Verdicts {
    QString load, loadBmp, size;
};

Verdicts ReadEveryWay(const QString& path) {
    Verdicts v;
    if (gdi::HBITMAP b = picture::LoadPictureFile(path, &v.load)) gdi::DeleteObject(b);
    if (gdi::HBITMAP b = picture::LoadBmpFile(path, &v.loadBmp)) gdi::DeleteObject(b);
    int32_t w = 0, h = 0;
    if (picture::ReadPictureSize(path, &w, &h, &v.size)) v.size.clear();
    return v;
}

#ifdef Q_OS_LINUX
// Bytes this process has asked the kernel to read so far.
int64_t BytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}
#endif

}  // namespace

#ifdef Q_OS_UNIX
TEST(HostileFiles, WhatIsNotARegularFileIsRefusedAtOnceByEveryReader) {
    const QString folder = testenv::MakeFolder(QStringLiteral("odd"));
    const QString pipe = folder + QStringLiteral("/pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socketPath = folder + QStringLiteral("/socket");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QDir(folder).mkdir(QStringLiteral("folder.bmp"));
    QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.jpg"));
    QFile::link(QStringLiteral("/dev/urandom"), folder + QStringLiteral("/random.bmp"));
    QFile::link(pipe, folder + QStringLiteral("/pipe.jpg"));
    QFile::link(socketPath, folder + QStringLiteral("/socket.bmp"));

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"zero.jpg", "it is a device, not a file"},
        {"random.bmp", "it is a device, not a file"},
        {"pipe.jpg", "it is a named pipe, not a file"},
        {"pipe", "it is a named pipe, not a file"},
        {"socket.bmp", "it cannot be read"},
        {"folder.bmp", "it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        const Verdicts v = ReadEveryWay(path);
        const QString expected = QStringLiteral("The picture %1 cannot be loaded (").arg(path);
        for (const QString& said : {v.load, v.loadBmp, v.size}) {
            EXPECT_TRUE(said.startsWith(expected)) << said.toStdString();
            if (QLatin1String(c.name) != QLatin1String("socket.bmp")) {
                EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << said.toStdString();
            }
        }
    }
    close(sock);
}
#endif

#ifdef Q_OS_LINUX
// Each file holds a small picture (or none) in gigabytes the readers must not read.
TEST(HostileFiles, HugeFilesAreReadOnlyAsFarAsTheirPicturesNeed) {
    const QString folder = testenv::MakeFolder(QStringLiteral("huge"));
    const QByteArray jpeg = jpegfixture::Encode({64, 48, 3}, jpegfixture::Pattern);
    std::mt19937 random(11);
    QByteArray junk(4096, Qt::Uninitialized);
    for (char& byte : junk) byte = char(random());
    junk[0] = 'X';  // not "BM" nor a JPEG's start
    const struct {
        const char* name;
        QByteArray start;
        int64_t size;
        bool picture;
    } cases[] = {
        {"padded.bmp", SmallBmp(), 4 * kGiB, true},
        {"tail.jpg", jpeg, 2 * kGiB, true},
        {"junk.bmp", junk, 2 * kGiB, false},
        {"sparse.bmp", QByteArray(), 3 * kGiB, false},
        {"pixels far away.bmp", SmallBmp().left(54 + 1024), 3 * kGiB, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        QByteArray start = c.start;
        if (QLatin1String(c.name) == QLatin1String("pixels far away.bmp"))
            start.replace(10, 4, QByteArray("\x00\x00\x00\xB0", 4));  // pixels at 2.75 GiB
        WriteFile(path, start, c.size);
        const int64_t before = BytesRead();
        const Verdicts v = ReadEveryWay(path);
        EXPECT_LT(BytesRead() - before, 16 * kMiB);
        // Bitmap files are what LoadBmpFile reads; every other reader takes both kinds.
        const bool bmp = QLatin1String(c.name).endsWith(QLatin1String(".bmp"));
        EXPECT_EQ(v.load.isEmpty(), c.picture) << v.load.toStdString();
        EXPECT_EQ(v.loadBmp.isEmpty(), c.picture && bmp) << v.loadBmp.toStdString();
        EXPECT_EQ(v.size.isEmpty(), c.picture) << v.size.toStdString();
        QFile::remove(path);
    }
}

// Bombs (a few hundred bytes that declare 8192 x 8192) fail before their pixels take memory;
// in a child process of its own, so that the peak is this case's.
TEST(HostileFilesDeathTest, BombsFailBeforeTakingThePicturesMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = testenv::MakeFolder(QStringLiteral("bombs"));
    const QByteArray tiny = jpegfixture::Encode({8, 8, 1}, jpegfixture::Pattern);
    const QByteArray jpegBomb = jpegfixture::DeclaringSize(tiny, 8192, 8192)
                                    .left(jpegfixture::FirstScanData(tiny) + 8);
    using namespace bmpfixture;
    File rle{40, 8192, 8192, 8, 1, {0, 0xFFFFFF}, {}, 2, {}};
    for (int i = 0; i < 400; ++i) rle.pixels.insert(rle.pixels.end(), {255, 1});
    const QByteArray rleBomb = hostilefixture::AsBytes(Build(rle));
    WriteFile(folder + QStringLiteral("/bomb.jpg"), jpegBomb);
    WriteFile(folder + QStringLiteral("/bomb.bmp"), rleBomb);

    EXPECT_EXIT(
        {
            const int64_t before = PeakMemory();
            for (const char* name : {"bomb.jpg", "bomb.bmp"}) {
                const Verdicts v = ReadEveryWay(folder + QLatin1Char('/') + QLatin1String(name));
                if (!v.load.contains(QLatin1String("cut short"))) std::_Exit(2);
            }
            std::_Exit(PeakMemory() - before < 32 * kMiB ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Sixteen pictures loaded at once, on sixteen threads, share one budget: with a budget of three
// pictures, no more than three are decoded at a time. A loaded picture leaves the budget when
// its loading ends, so a thread that has not yet deleted its own adds one more.
TEST(HostileFilesDeathTest, LoadingsOnManyThreadsShareOneMemoryBudget) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = testenv::MakeFolder(QStringLiteral("many"));
    QImage photo(2400, 2000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x, y, x ^ y));
    ASSERT_TRUE(photo.save(folder + QStringLiteral("/0.jpg"), "JPG", 90));
    for (int i = 1; i < 16; ++i)
        ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/0.jpg"), folder + QStringLiteral("/%1.jpg").arg(i)));
    const int64_t pictureBytes = int64_t(2400 * 4) * 2000;  // 19.2 MB

#ifdef __SANITIZE_ADDRESS__
    // The sanitizer keeps freed memory in quarantine, which would count as held.
    const QByteArray options = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", options + ":quarantine_size_mb=0");
#endif
    EXPECT_EXIT(
        {
            picture::PictureMemoryBudget::SetLimit(3 * pictureBytes + kMiB);
            const int64_t before = PeakMemory();
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < 16; ++i) {
                threads.emplace_back([&, i] {
                    const QString source = folder + QStringLiteral("/%1.jpg").arg(i);
                    gdi::HBITMAP loaded = picture::LoadPictureFile(source);
                    if (loaded == nullptr) ++failures;
                    gdi::DeleteObject(loaded);
                });
            }
            for (std::thread& t : threads) t.join();
            const int64_t grown = PeakMemory() - before;
            std::fprintf(stderr, "failures %d, grown %lld\n", failures.load(), (long long)grown);
            // Sixteen at once would hold 307 MB; the budget allows three being decoded, plus
            // pictures loaded and not yet deleted, and a few MB each for the decoder and the
            // threads.
            std::_Exit(failures == 0 && grown < 8 * pictureBytes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#ifdef __SANITIZE_ADDRESS__
    qputenv("ASAN_OPTIONS", options);
#endif
}
#endif

TEST(PictureMemoryBudget, HoldsNoMoreThanItsLimitAndLetsALargerShareGoAlone) {
    const int64_t before = picture::PictureMemoryBudget::SetLimit(100);
    // `held` counts a share only while the budget holds it, so it never exceeds what the
    // budget holds.
    std::atomic<int64_t> held{0};
    std::atomic<bool> overLimit{false}, largeNotAlone{false};
    auto work = [&](int64_t bytes) {
        const picture::PictureMemoryBudget::Share share(bytes);
        const int64_t now = held += bytes;
        if (bytes > 100 && now != bytes) largeNotAlone = true;
        if (bytes <= 100 && now > 100) overLimit = true;
        std::this_thread::yield();
        held -= bytes;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 64; ++i) threads.emplace_back(work, i % 8 == 7 ? 150 : 30 + i % 3 * 5);
    for (std::thread& t : threads) t.join();
    picture::PictureMemoryBudget::SetLimit(before);
    EXPECT_FALSE(overLimit);
    EXPECT_FALSE(largeNotAlone);
}
