// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli on what a hostile or careless user gives it: pictures that are links to devices
// or named pipes, files of gigabytes, decompression bombs, pictures over the limit, odd
// arguments. Each run must end by itself with a clear message (or an AVI), in an address space
// of 1 GiB: memory follows the pictures, never the files.
#include "tests/app/CreationRunFixtures.h"
#include "tests/cli/BoundedRun.h"
#include "tests/cli/CliProcess.h"
#include "tests/platform/picture/HostileFixtures.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using clitest::Output;
using runfixtures::FrameCount;
using runfixtures::WritePictures;
using hostilefixture::AsBytes;
using hostilefixture::SmallBmp;
using hostilefixture::WriteFile;

namespace {

using clitest::kGiB;
using clitest::RunBounded;
using Result = clitest::BoundedResult;

// A few hundred bytes of JPEG that declare width x height.
QByteArray JpegBomb(int width, int height) {
    const QByteArray tiny = jpegfixture::Encode({8, 8, 1}, jpegfixture::Pattern);
    // The cut comes 8 bytes into the first scan, so the headers are whole and the size can be
    // read, but nearly all the pixel data is missing. FirstScanData is taken from the tiny
    // picture, so the cut relies on DeclaringSize leaving its length as it was.
    return jpegfixture::DeclaringSize(tiny, width, height).left(jpegfixture::FirstScanData(tiny) + 8);
}

// One row of the table: `make` fills the pictures folder before the run, `arguments` go ahead of
// the output and folder, and the rest is what the run must give. With `frames` left at -1 the
// output is not opened at all, which suits the rows that expect a refusal.
struct Case {
    const char* name;
    std::function<void(const QString& folder)> make;
    QStringList arguments;
    int status;
    QStringList said;  // in what the tool prints on its standard error
    int frames = -1;   // of the AVI written, when it is
};
// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A failed ASSERT leaves only this helper, not the test that called it: the case is marked as
// failed, yet the tool still runs.
void Link(const QString& target, const QString& link) { ASSERT_TRUE(QFile::link(target, link)); }

#ifdef Q_OS_UNIX
// The pipe gets a folder apart from the pictures, so that the tool meets it only through the link.
// No one opens it for writing, so a plain blocking open for reading would wait for ever. EXPECT is
// used because ASSERT cannot stand in a function that returns a value.
QString MakePipe() {
    const QString pipe = testenv::MakeFolder(QStringLiteral("pipes")) + QStringLiteral("/pipe");
    EXPECT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    return pipe;
}
#endif

class HostileInput : public ::testing::TestWithParam<Case> {};

TEST_P(HostileInput, EndsByItselfWithAClearMessageInBoundedMemory) {
    const Case& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    c.make(folder);
    const QString output = Output();
    // The folder comes last, after the options of the case, as the tool takes it in the other runs
    // here.
    const QStringList arguments = c.arguments + QStringList{QStringLiteral("-o"), output, folder};

    const Result result = RunBounded(arguments);

    // This must stop the test: the status and messages of a run that did not end by itself say
    // nothing about the case.
    ASSERT_TRUE(result.ended) << "still running after two minutes";
    EXPECT_EQ(result.status, c.status) << result.err.toStdString();
    // The text is a copy because replace() changes it in place and the case is const. The folder's
    // path is known only once the test runs, so the table writes FOLDER for it.
    for (QString text : c.said) {
        text.replace(QStringLiteral("FOLDER"), folder);
        EXPECT_TRUE(result.err.contains(text)) << "missing: " << text.toStdString() << "\nin: "
                                               << result.err.toStdString();
    }
    if (c.frames >= 0) {
        EXPECT_EQ(FrameCount(output), c.frames);
    }
}

// Each row fills in %1 with a file name and leaves FOLDER for the test: arg("2.bmp") gives "The
// picture FOLDER/2.bmp cannot be loaded". Rows that also expect a certain reason append it.
const QString kCannotLoad = QStringLiteral("The picture FOLDER/%1 cannot be loaded");

// The last argument turns each row's name into part of a test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    ::testing::Values(
#ifdef Q_OS_UNIX
        Case{"jpg_linked_to_dev_zero",
             [](const QString& f) {
                 // Three ordinary pictures go with the link because one or two .jpg pictures take
                 // no part, and the link might then never be read.
                 WritePictures(f, {"a.jpg", "b.jpg", "c.jpg"});
                 Link(QStringLiteral("/dev/zero"), f + QStringLiteral("/d.jpg"));
             },
             {}, 1, {kCannotLoad.arg("d.jpg") + QStringLiteral(" (it is a device, not a file).")}},
        Case{"bmp_linked_to_dev_zero",
             [](const QString& f) {
                 WriteFile(f + QStringLiteral("/1.bmp"), SmallBmp());
                 // Reading /dev/zero never reaches an end, so a reader that waits for the end of
                 // the file would not finish.
                 Link(QStringLiteral("/dev/zero"), f + QStringLiteral("/2.bmp"));
             },
             {}, 1, {kCannotLoad.arg("2.bmp")}},
        Case{"bmp_linked_to_a_named_pipe",
             [](const QString& f) {
                 WriteFile(f + QStringLiteral("/1.bmp"), SmallBmp());
                 Link(MakePipe(), f + QStringLiteral("/2.bmp"));
             },
             {}, 1, {kCannotLoad.arg("2.bmp")}},
#endif
        Case{"sparse_3_gb_bmp",
             [](const QString& f) { WriteFile(f + QStringLiteral("/1.bmp"), {}, 3'000'000'000); },
             {}, 1, {kCannotLoad.arg("1.bmp")}},
        Case{"junk_2_gib_bmp",
             [](const QString& f) {
                 // The fixed seed gives the same junk in every run, so a failure can be repeated.
                 std::mt19937 random(5);
                 QByteArray junk(1 << 20, Qt::Uninitialized);
                 for (char& byte : junk) byte = char(random());
                 // A BMP file starts with the letters BM; this makes sure that the random bytes
                 // cannot.
                 junk[0] = 'J';
                 // 1 MiB of junk heads a file of 2 GiB, twice the address space the run is given,
                 // so the file cannot be held whole.
                 WriteFile(f + QStringLiteral("/1.bmp"), junk, 2 * kGiB);
             },
             {}, 1, {kCannotLoad.arg("1.bmp")}},
        Case{"small_bmp_padded_to_4_gib",
             [](const QString& f) { WriteFile(f + QStringLiteral("/1.bmp"), SmallBmp(), 4 * kGiB); },
             {}, 0, {}, 1},
        Case{"photo_followed_by_2_gib",
             [](const QString& f) {
                 WritePictures(f, {"a.jpg", "b.jpg", "c.jpg"});
                 WriteFile(f + QStringLiteral("/d.jpg"),
                            jpegfixture::Encode({64, 48, 3}, jpegfixture::Pattern), 2 * kGiB);
             },
             {}, 0, {}, 4},
        Case{"four_jpegs_declaring_8192_x_8192",
             [](const QString& f) {
                 // 8192 x 8192 is 67,108,864 pixels, exactly the limit, so the size is allowed and
                 // the missing data has to be what is reported.
                 for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
                     WriteFile(f + QLatin1Char('/') + QLatin1String(name), JpegBomb(8192, 8192));
             },
             {}, 1, {kCannotLoad.arg("a.jpg") + QStringLiteral(" (it is cut short at byte")}},
        Case{"four_jpegs_declaring_16384_x_16384",
             [](const QString& f) {
                 // 268,435,456 pixels, four times the limit. These files are cut short too, but
                 // the message expected is the one about the size.
                 for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
                     WriteFile(f + QLatin1Char('/') + QLatin1String(name), JpegBomb(16384, 16384));
             },
             {}, 1,
             {kCannotLoad.arg("a.jpg") + QStringLiteral(" (it is 16,384 x 16,384 pixels, more than "
                                                        "the 67,108,864 (8,192 x 8,192) a picture "
                                                        "may have).")}},
        // Valid pictures just over the limit: refused from the header, naming the user's .jpg.
        Case{"three_valid_jpegs_over_the_limit",
             [](const QString& f) {
                 // 8200 x 8200 is 67,240,000 pixels, 131,136 over the limit. The shift by 5 gives
                 // each 32 x 32 square a single value, so the 8 x 8 blocks of the JPEG are flat
                 // and the file stays small for its size.
                 const QByteArray jpeg = jpegfixture::Encode(
                     {8200, 8200, 1, false, false, 50}, [](int x, int y, int) { return uint8_t((x ^ y) >> 5); });
                 for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
                     WriteFile(f + QLatin1Char('/') + QLatin1String(name), jpeg);
             },
             {}, 1, {kCannotLoad.arg("a.jpg") + QStringLiteral(" (it is 8,200 x 8,200 pixels")}},
        Case{"three_run_length_bombs_with_h264",
             [](const QString& f) {
                 bmpfixture::File rle{40, 8192, 8192, 8, 1, {0, 0xFFFFFF}, {}, 2, {}};
                 // Each pair is a run of 255 pixels of colour 1. The 480 pairs take 960 bytes and
                 // stand for at most 122,400 pixels, while the header declares 67,108,864.
                 for (int i = 0; i < 480; ++i) rle.pixels.insert(rle.pixels.end(), {255, 1});
                 for (const char* name : {"1.bmp", "2.bmp", "3.bmp"})
                     WriteFile(f + QLatin1Char('/') + QLatin1String(name), AsBytes(bmpfixture::Build(rle)));
             },
             {QStringLiteral("-c"), QStringLiteral("H264")}, 1, {kCannotLoad.arg("1.bmp")}},
        Case{"motion_jpeg_1_x_65535",
             [](const QString& f) {
                 // A row of one 24-bit pixel takes 3 bytes, padded to 4, hence 65535 * 4 bytes.
                 // The picture is valid and far below the pixel limit; only its height is too much
                 // for the compressor.
                 WriteFile(f + QStringLiteral("/1.bmp"),
                            AsBytes(bmpfixture::Build({40, 1, 65535, 24, 0, {}, {}, 0,
                                                     bmpfixture::Bytes(65535 * 4, 0x80)})));
             },
             {QStringLiteral("-c"), QStringLiteral("MJPG")}, 1,
             {QStringLiteral("Motion JPEG cannot compress pictures of 1 x 65535 pixels; it takes "
                             "at most 65,500 pixels on a side")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike in Case, `said` is one text and is searched for as it stands. In `arguments`, OUTPUT and
// OUTDIR stand for the output file and its folder, which exist only once the test runs.
struct Arguments {
    const char* name;
    QStringList arguments;
    int status;
    QString said;
};
void PrintTo(const Arguments& c, std::ostream* out) { *out << c.name; }

class HostileArguments : public ::testing::TestWithParam<Arguments> {};

TEST_P(HostileArguments, AreRefusedAsBadArgumentsAndWriteNothing) {
    const Arguments& c = GetParam();
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    // One good picture, so that the arguments are the only thing left to refuse.
    WriteFile(folder + QStringLiteral("/1.bmp"), SmallBmp());
    const QString output = Output();
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(QStringLiteral("OUTPUT"), output);
    arguments.replaceInStrings(QStringLiteral("OUTDIR"), QFileInfo(output).absolutePath());
    // Added after the replacements, so that the folder's own path is never altered by them.
    arguments << folder;

    const Result result = RunBounded(arguments);

    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.status, c.status) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(c.said)) << result.err.toStdString();
    // Output() gives a fresh folder, so any file in it came from the run. Hidden files count too,
    // so a leftover under a dotted name would also fail the test.
    EXPECT_TRUE(QDir(QFileInfo(output).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The rows for 0 and 10071 lie just outside the two ends. By the division shown for the longest
// duration, 10071 gives 9929.5005, which rounds to 9930 as well: such a frame would play for 10070
// ms, not the 10071 asked for.
const QString kRange = QStringLiteral("must be a whole number from 1 to 10070 milliseconds");

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArguments,
    ::testing::Values(
        // A rate of 0 frames per 100,000 s, which failed only at run time.
        Arguments{"duration_2147483647", {"-d", "2147483647", "-o", "OUTPUT"}, 2, kRange},
        // 100,000 s per frame instead of 150,000 s.
        Arguments{"duration_150000001", {"-d", "150000001", "-o", "OUTPUT"}, 2, kRange},
        Arguments{"duration_10071", {"-d", "10071", "-o", "OUTPUT"}, 2, kRange},
        Arguments{"duration_0", {"-d", "0", "-o", "OUTPUT"}, 2, kRange},
        Arguments{"output_ending_in_a_separator", {"-o", "OUTDIR/"}, 2,
                  QStringLiteral("names a folder, not a file")},
        Arguments{"output_ending_in_a_dot", {"-o", "OUTDIR/."}, 2,
                  QStringLiteral("names a folder, not a file")}),
    [](const auto& info) { return std::string(info.param.name); });

// The longest duration is written exactly: 100,000,000 / 10070 rounds to 9930 frames per
// 100,000 s, which plays each frame for 10070.5 ms, 10070 to the millisecond.
TEST(HostileDurations, TheLongestIsWrittenAsTheAvisRate) {
    const QString folder = testenv::MakeFolder(QStringLiteral("pictures"));
    WriteFile(folder + QStringLiteral("/1.bmp"), SmallBmp());
    const QString output = Output();
    ASSERT_EQ(RunBounded({QStringLiteral("-d"), QStringLiteral("10070"), QStringLiteral("-o"), output,
                          folder})
                  .status,
              0);
    // The rate comes back in lowest terms: 9930 / 100,000 is 993/10000.
    EXPECT_EQ(runfixtures::ProbeStream(output, QStringLiteral("r_frame_rate")),
              QStringLiteral("993/10000"));
}

}  // namespace
