// SPDX-License-Identifier: GPL-3.0-or-later
// cBmp.Load never raises: a file that does not load leaves the holder empty, and LoadFailure
// says why, naming the file, for each way a bitmap file can fail.
#include "imaging/cBmp.h"

#include "tests/platform/picture/HostileFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

using hostilefixture::AsBytes;

QString Write(const QString& name, const QByteArray& bytes, qint64 sparseSize = 0) {
    const QString path = testenv::Sandbox() + QLatin1Char('/') + name;
    hostilefixture::WriteFile(path, bytes, sparseSize);
    return path;
}

const bmpfixture::File kGood{40, 4, 2, 24, 0, {}, {}, 0, bmpfixture::Bytes(2 * 12, 0x40)};

}  // namespace

TEST(cBmpLoad, AFailureLeavesTheHolderEmptyAndSaysWhy) {
    auto with = [](auto change) {
        bmpfixture::File f = kGood;
        change(f);
        return AsBytes(bmpfixture::Build(f));
    };
    const QByteArray good = AsBytes(bmpfixture::Build(kGood));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "it is empty"},
        {"not a bitmap", "GIF89a and more", "it is not a bitmap file"},
        {"cut short", good.left(good.size() - 10), "it is cut short at byte 68 of the 78 its picture needs"},
        {"header cut short", good.left(30), "it is cut short at byte 30 of the 54 its picture needs"},
        {"compression", with([](bmpfixture::File& f) { f.compression = 4; }),
         "its compression (4) is not supported; only uncompressed, RLE4, RLE8 and bit-field "
         "pixels are read"},
        {"depth", with([](bmpfixture::File& f) { f.bpp = 7; }),
         "it has 7 bits per pixel, which its compression (0) does not take"},
        {"over the limit", with([](bmpfixture::File& f) { f.width = 10000; f.height = 10000; }),
         "it is 10,000 x 10,000 pixels, more than the 67,108,864 (8,192 x 8,192) a picture may have"},
        {"no size", with([](bmpfixture::File& f) { f.width = 0; }), "its header gives a size of 0 x 2 pixels"},
        {"run-length data cut short",
         with([](bmpfixture::File& f) {
             f.bpp = 8;
             f.compression = 1;
             f.height = 3;
             f.palette = {0, 0xFF};
             f.pixels = {4, 1, 0, 0};  // one row, then nothing: no end mark
         }),
         "it is cut short at byte 66"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("frame.bmp"), c.bytes);
        cBmp picture;
        picture.Load(Write(QStringLiteral("good.bmp"), good));
        ASSERT_NE(picture.hBmp(), nullptr);
        EXPECT_TRUE(picture.LoadFailure().isEmpty());

        picture.Load(path);
        EXPECT_EQ(picture.hBmp(), nullptr);
        EXPECT_EQ(picture.Width(), 0);
        EXPECT_EQ(picture.Height(), 0);
        EXPECT_EQ(picture.LoadFailure(),
                  QStringLiteral("The picture %1 cannot be loaded (%2).").arg(path, QLatin1String(c.reason)));
    }
}

#if defined(Q_OS_UNIX) && !defined(__SANITIZE_ADDRESS__)
// Lets the process take `bytes` more address space than it has.
void LimitAddressSpace(rlim_t bytes) {
    QFile status(QStringLiteral("/proc/self/status"));
    rlim_t now = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) now = rlim_t(line.mid(7).trimmed().split(' ')[0].toLongLong()) << 10;
    const rlimit space{now + bytes, now + bytes};
    setrlimit(RLIMIT_AS, &space);
}

// Out of memory (200 MB more address space, too little for the picture's 134 MB of run-length
// data and 256 MB of pixels):
// Load leaves the holder empty and says so, where std::bad_alloc once escaped from it.
TEST(cBmpLoadDeathTest, RunningOutOfMemoryIsAFailureNotAnException) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bmpfixture::File rle{40, 8192, 8192, 8, 1, {0, 0xFF}, {}, 2, {}};
    for (int i = 0; i < 100; ++i) rle.pixels.insert(rle.pixels.end(), {255, 1});
    // Run-length data to the end of a sparse 3 GB file: ends of line only, then the end mark.
    const QString path = Write(QStringLiteral("huge.bmp"), AsBytes(bmpfixture::Build(rle)), 3'000'000'000);
    EXPECT_EXIT(
        {
            LimitAddressSpace(rlim_t(200) << 20);
            cBmp picture;
            picture.Load(path);
            std::_Exit(picture.hBmp() == nullptr &&
                               picture.LoadFailure().contains(QLatin1String("not enough memory"))
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif
