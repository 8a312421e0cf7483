// SPDX-License-Identifier: GPL-3.0-or-later
// A creation run to Motion JPEG whose view shows no pictures (the command line's) decodes each
// JPEG picture that fills the frame as it is straight into 4:2:2 planes for our coder, in its
// place among pictures that go the usual way: those keep their bytes exactly, the others decode
// near the pictures, at any number of the coder's threads; a damaged picture fails as ever.
#include "avi/cAVICreator.h"
#include "imaging/cBmp.h"
#include "platform/core/ScopeExit.h"
#include "platform/vfw/CompressorTable.h"
#include "platform/vfw/FrameEncoder.h"
#include "run/CreationRun.h"
#include "tests/app/CreationRunFixtures.h"
#include "tests/platform/picture/JpegFixtures.h"
#include "tests/platform/vfw/support/RiffWalk.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// An odd height: 4:2:2 frames halve only the width.
constexpr int kWidth = 48, kHeight = 33;

class QuietView final : public RunView {
public:
    explicit QuietView(bool showsFrames, UnreadableAnswer answer = UnreadableAnswer::Stop)
        : showsFrames_(showsFrames), answer_(answer) {}
    QStringList unreadable;
    QString finishedDetail;

    void RunStarted() override {}
    void PreparingStarted(int32_t) override {}
    void PicturePrepared(int32_t) override {}
    void WritingStarted(int32_t) override {}
    void ShowFrame(const std::shared_ptr<cBmp>&) override {}
    bool ShowsFrames() const override { return showsFrames_; }
    void FrameWritten(int32_t) override {}
    void CancelTaken() override {}
    void Finished(RunOutcome, const QString& detail) override { finishedDetail = detail; }
    UnreadableAnswer PictureUnreadable(const QString& description) override {
        unreadable << description;
        return answer_;
    }
    void Yield() override {}
    void WhileWaiting() override {}

private:
    bool showsFrames_;
    UnreadableAnswer answer_;
};

RunSettings MotionJpegTo(const QString& output) {
    RunSettings settings;
    settings.outputFile = output;
    settings.replaceExisting = true;
    settings.compressorFourCC = platform::vfw::kMotionJpegFourCC;
    return settings;
}

// Smooth colours of picture `number`, its own, so that a frame out of place shows.
jpegfixture::Sample SampleOf(int number) {
    return [number](int x, int y, int c) {
        // The fourth is black, for CMYK pictures.
        const double values[4] = {120 + 90 * std::sin(x * 0.13 + number), 40 + y * 4.0 + number * 9,
                                  200 - number * 14 + 20 * std::cos(x * 0.2 + y * 0.1), 30};
        return uint8_t(std::clamp(values[c], 0.0, 255.0));
    };
}

QByteArray Jpeg(int number, const std::function<void(jpegfixture::Options&)>& change) {
    jpegfixture::Options options;
    options.width = kWidth;
    options.height = kHeight;
    options.quality = 95;
    change(options);
    return jpegfixture::Encode(options, SampleOf(number));
}

struct Picture {
    const char* name;
    bool inPlanes;
    std::function<void(jpegfixture::Options&)> change;  // null: a PNG picture
};

// In natural name order.
const Picture kPictures[] = {
    {"01-420.jpg", true, [](auto&) {}},
    {"02-422.jpg", true, [](auto& o) { o.lumaH = 2, o.lumaV = 1; }},
    {"03-444.jpg", true, [](auto& o) { o.lumaH = 1, o.lumaV = 1; }},
    {"04-grey.jpg", false, [](auto& o) { o.components = 1; }},
    {"05-larger.jpg", false, [](auto& o) { o.width = kWidth + 16, o.height = kHeight + 6; }},
    {"06-progressive.jpg", true, [](auto& o) { o.progressive = true; }},
    {"07-picture.png", false, nullptr},
    {"08-411.jpg", false, [](auto& o) { o.lumaH = 4, o.lumaV = 1; }},
    {"09-cmyk.jpg", false, [](auto& o) { o.components = 4; }},
    {"10-smaller.jpg", false, [](auto& o) { o.width = kWidth - 8; }},
    {"11-420.jpg", true, [](auto& o) { o.restartRows = 1; }},
};

// Pictures load side by side, up to this many at once: a folder begins with as many of the
// frame's size, named before the others, so that the frame size is decided by the time the
// pictures under test load.
constexpr int kLeads = FrameReader::kMostLoaders;

void WriteLeads(const QString& folder,
                const std::function<void(jpegfixture::Options&)>& change = [](auto&) {}) {
    for (int k = 0; k < kLeads; ++k)
        runfixtures::WriteFile(QDir(folder).filePath(QStringLiteral("0-lead-%1.jpg").arg(k)),
                               Jpeg(20 + k, change));
}

// The leads and the pictures, each picture changed by `all` too.
QString MixedFolder(const std::function<void(jpegfixture::Options&)>& all = [](auto&) {}) {
    const QString folder = testenv::MakeFolder(QStringLiteral("jpeg-planes"));
    WriteLeads(folder, all);
    for (int k = 0; k < int(std::size(kPictures)); ++k) {
        const QString path = QDir(folder).filePath(kPictures[k].name);
        if (kPictures[k].change) {
            runfixtures::WriteFile(path, Jpeg(k, [&](jpegfixture::Options& options) {
                                       kPictures[k].change(options);
                                       all(options);
                                   }));
        } else {
            QImage image(kWidth, kHeight, QImage::Format_RGB32);
            const jpegfixture::Sample sample = SampleOf(k);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    image.setPixel(x, y, qRgb(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)));
            EXPECT_TRUE(image.save(path));
        }
    }
    return folder;
}

// The frames' data of `file`, from frame `from` on.
QList<QByteArray> Chunks(const QString& file, size_t from = 0) {
    const riffwalk::AviFileChunks chunks = riffwalk::Walk(file);
    EXPECT_TRUE(chunks.walked);
    QList<QByteArray> data;
    QFile avi(file);
    EXPECT_TRUE(avi.open(QIODevice::ReadOnly));
    for (size_t k = from; k < chunks.frameChunks.size(); ++k) {
        avi.seek(chunks.frameOffsets[k]);
        data << avi.read(chunks.frameChunks[k]);
    }
    return data;
}

// The file of a run over `folder` whose view shows its frames or not.
QString RunOver(const QString& folder, bool showsFrames, const QString& name) {
    const QString output = testenv::Sandbox() + QStringLiteral("/out/") + name;
    QDir().mkpath(testenv::Sandbox() + QStringLiteral("/out"));
    QuietView view(showsFrames);
    CreationRun run(view);
    EXPECT_EQ(run.Run(MotionJpegTo(output), folder), RunOutcome::Created)
        << view.finishedDetail.toStdString() << view.unreadable.join("; ").toStdString();
    return output;
}

// The file of a run whose view shows its frames or not, in the sandbox.
QString OutputFor(bool showsFrames) {
    QDir().mkpath(testenv::Sandbox() + QStringLiteral("/out"));
    return testenv::Sandbox() + (showsFrames ? QStringLiteral("/out/usual.avi") : QStringLiteral("/out/planes.avi"));
}

// A run over `folder` whose view shows its frames or not and answers `answer` about pictures that
// cannot be loaded, its settings changed by `change`: the frames' data of its file from frame
// `from` on, the file's size as ffprobe reads it, and the frames copied. It must make its file.
struct ViewRun {
    QList<QByteArray> chunks;
    QString size;
    int32_t copied = 0;
};
ViewRun RunInView(const QString& folder, bool showsFrames,
                  const std::function<void(RunSettings&)>& change = {},
                  UnreadableAnswer answer = UnreadableAnswer::Stop, size_t from = 0) {
    const QString output = OutputFor(showsFrames);
    QuietView view(showsFrames, answer);
    CreationRun run(view);
    RunSettings settings = MotionJpegTo(output);
    if (change) change(settings);
    EXPECT_EQ(run.Run(settings, folder), RunOutcome::Created) << view.finishedDetail.toStdString();
    return {Chunks(output, from), runfixtures::ProbeStream(output, QStringLiteral("width,height")),
            run.FramesCopied()};
}

using runfixtures::MeanDifference;

class JpegPlanesRun : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { platform::vfw::SetEncoderThreads(GetParam()); }
    void TearDown() override { platform::vfw::SetEncoderThreads(0); }
};

TEST_P(JpegPlanesRun, TakesThePicturesThatFitInPlanesAndTheOthersAsEver) {
    const QString folder = MixedFolder();
    const QString planar = RunOver(folder, false, QStringLiteral("planes.avi"));
    const QString usual = RunOver(folder, true, QStringLiteral("usual.avi"));

    const QList<QByteArray> planarChunks = Chunks(planar, kLeads), usualChunks = Chunks(usual, kLeads);
    ASSERT_EQ(planarChunks.size(), qsizetype(std::size(kPictures)));
    ASSERT_EQ(usualChunks.size(), qsizetype(std::size(kPictures)));
    for (size_t k = 0; k < std::size(kPictures); ++k)
        EXPECT_EQ(planarChunks[qsizetype(k)] == usualChunks[qsizetype(k)], !kPictures[k].inPlanes)
            << kPictures[k].name;

    // Frame by frame, ffmpeg's decoder gives each picture in its place, as Qt's reader decodes
    // it within our coder's loss (the larger one cut to the frame, the smaller one on black).
    QList<QImage> frames = runfixtures::DecodedFrames(planar);
    ASSERT_EQ(frames.size(), qsizetype(kLeads + std::size(kPictures)));
    frames.remove(0, kLeads);
    for (size_t k = 0; k < std::size(kPictures); ++k) {
        const QImage picture(QDir(folder).filePath(kPictures[k].name));
        ASSERT_FALSE(picture.isNull()) << kPictures[k].name;
        QImage expected(kWidth, kHeight, QImage::Format_RGB32);
        expected.fill(Qt::black);
        for (int y = 0; y < std::min(kHeight, picture.height()); ++y)
            for (int x = 0; x < std::min(kWidth, picture.width()); ++x)
                expected.setPixel(x, y, picture.pixel(x, y));
        EXPECT_LT(MeanDifference(frames[qsizetype(k)], expected), 3.0) << kPictures[k].name;
    }
}

TEST_P(JpegPlanesRun, GivesTheSameFileAtAnyNumberOfTheCodersThreads) {
    const QString folder = MixedFolder();
    const QString here = RunOver(folder, false, QStringLiteral("here.avi"));
    platform::vfw::SetEncoderThreads(1);
    const QString alone = RunOver(folder, false, QStringLiteral("alone.avi"));
    EXPECT_TRUE(Chunks(here, kLeads) == Chunks(alone, kLeads));
}

// A first picture that fails part way, left out: the next picture, of another size, decides the
// frame size as ever, and the later ones of the failed one's size are fitted to it the usual way,
// as the view that shows its frames has them.
TEST(JpegPlanesRunDamaged, AFailedFirstPictureDecidesNoFrameSize) {
    const QString folder = testenv::MakeFolder(QStringLiteral("jpeg-planes-first-damaged"));
    const auto sized = [](int width, int height) {
        return [=](jpegfixture::Options& o) { o.width = width, o.height = height; };
    };
    QByteArray first = Jpeg(1, sized(96, 64));
    first = first.left(jpegfixture::FirstScanData(first) + 40);
    runfixtures::WriteFile(QDir(folder).filePath(QStringLiteral("p1.jpg")), first);
    runfixtures::WriteFile(QDir(folder).filePath(QStringLiteral("p2.jpg")), Jpeg(2, sized(64, 48)));
    runfixtures::WriteFile(QDir(folder).filePath(QStringLiteral("p3.jpg")), Jpeg(3, sized(96, 64)));
    runfixtures::WriteFile(QDir(folder).filePath(QStringLiteral("p4.jpg")), Jpeg(4, sized(64, 48)));
    // On one processor the reader loads one picture at a time, in order: the failed one first.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    platform::OnScopeExit restore{[&] { sched_setaffinity(0, sizeof all, &all); }};
    QList<QByteArray> chunks[2];
    for (const bool showsFrames : {false, true}) {
        const ViewRun run = RunInView(folder, showsFrames, {}, UnreadableAnswer::Skip);
        EXPECT_EQ(run.size, QStringLiteral("64,48"));
        chunks[showsFrames] = run.chunks;
    }
    ASSERT_EQ(chunks[0].size(), 3);
    ASSERT_EQ(chunks[1].size(), 3);
    // p3 is cut to the frame as ever; p4 fills it as it is.
    EXPECT_EQ(chunks[0][1], chunks[1][1]);
    EXPECT_NE(chunks[0][2], chunks[1][2]);
}

// A first picture that takes long to load (a large PNG) while the small JPEG pictures after it,
// loaded beside it, are decoded into planes or taken as they are: the frame size stays the first
// picture's, and the others are fitted to it as ever, whether the view shows its frames or not.
TEST(JpegPlanesRunBeside, ASlowFirstPictureKeepsTheFrameSize) {
    const QString folder = testenv::MakeFolder(QStringLiteral("jpeg-planes-slow-first"));
    QImage large(1600, 1000, QImage::Format_RGB32);
    uint32_t noise = 12345;
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x) large.setPixel(x, y, (noise = noise * 1664525u + 1013904223u) >> 8);
    ASSERT_TRUE(large.save(QDir(folder).filePath(QStringLiteral("1.png"))));
    for (int k = 2; k <= 6; ++k)
        runfixtures::WriteFile(QDir(folder).filePath(QStringLiteral("%1.jpg").arg(k)),
                               Jpeg(k, [](auto&) {}));
    for (const bool copyJpeg : {false, true}) {
        SCOPED_TRACE(copyJpeg ? "copying JPEG pictures" : "without copying");
        QList<QByteArray> chunks[2];
        for (const bool showsFrames : {false, true}) {
            const ViewRun run = RunInView(folder, showsFrames,
                                          [&](RunSettings& settings) { settings.copyJpeg = copyJpeg; });
            EXPECT_EQ(run.copied, 0);
            EXPECT_EQ(run.size, QStringLiteral("1600,1000"));
            chunks[showsFrames] = run.chunks;
        }
        ASSERT_EQ(chunks[0].size(), 6);
        EXPECT_TRUE(chunks[0] == chunks[1]);
    }
}

// Where the fit stands pictures upright, one that its camera recorded turned is turned by the
// usual path, whatever its stored size; the upright ones go into planes.
TEST(JpegPlanesRunFit, TurnedPicturesGoTheUsualWay) {
    const QString folder = testenv::MakeFolder(QStringLiteral("jpeg-planes-turned"));
    const struct {
        const char* name;
        int width, height, orientation;
        bool inPlanes;
    } pictures[] = {{"1.jpg", kWidth, kHeight, 1, true},
                    {"2.jpg", kHeight, kWidth, 6, false},
                    {"3.jpg", kWidth, kHeight, 3, false},
                    {"4.jpg", kWidth, kHeight, 1, true}};
    WriteLeads(folder);
    for (int k = 0; k < int(std::size(pictures)); ++k) {
        const QByteArray jpeg = Jpeg(k, [&](jpegfixture::Options& o) {
            o.width = pictures[k].width, o.height = pictures[k].height;
        });
        runfixtures::WriteFile(QDir(folder).filePath(pictures[k].name),
                               jpegfixture::WithApp1(jpeg, jpegfixture::ExifPayload(pictures[k].orientation)));
    }
    QList<QByteArray> chunks[2];
    for (const bool showsFrames : {false, true}) {
        chunks[showsFrames] =
            RunInView(folder, showsFrames,
                      [](RunSettings& settings) { settings.fit = FrameFit::Mode::Cover; },
                      UnreadableAnswer::Stop, kLeads)
                .chunks;
    }
    ASSERT_EQ(chunks[0].size(), qsizetype(std::size(pictures)));
    ASSERT_EQ(chunks[1].size(), qsizetype(std::size(pictures)));
    for (size_t k = 0; k < std::size(pictures); ++k)
        EXPECT_EQ(chunks[0][qsizetype(k)] == chunks[1][qsizetype(k)], !pictures[k].inPlanes)
            << pictures[k].name;
}

// At an odd width the catalogue's Motion JPEG entry is compressed by libavcodec in 4:4:4, not by
// our coder: every picture goes the usual way.
TEST(JpegPlanesRunOddWidth, TakesNoPlanes) {
    const QString folder = MixedFolder([](jpegfixture::Options& options) { ++options.width; });
    EXPECT_TRUE(Chunks(RunOver(folder, false, QStringLiteral("planes.avi"))) ==
                Chunks(RunOver(folder, true, QStringLiteral("usual.avi"))));
}

INSTANTIATE_TEST_SUITE_P(CodersThreads, JpegPlanesRun, ::testing::Values(1, 2, 16, 64));

// A picture of the frame's size whose data ends part way, among pictures that go into planes:
// the run meets it in its place and says the same of it as the usual loading says, and leaving
// it out gives the same frames.
TEST(JpegPlanesRunDamaged, FailsAsTheUsualLoadingFails) {
    const QString folder = testenv::MakeFolder(QStringLiteral("jpeg-planes-damaged"));
    QStringList names;
    for (int k = 1; k <= 4; ++k) {
        QByteArray jpeg = Jpeg(k, [](auto& o) { o.width = 96, o.height = 64; });
        if (k == 3) jpeg = jpeg.left(jpegfixture::FirstScanData(jpeg) + 40);
        runfixtures::WriteFile(QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(k)), jpeg);
    }
    for (const UnreadableAnswer answer : {UnreadableAnswer::Stop, UnreadableAnswer::Skip}) {
        SCOPED_TRACE(int(answer));
        QStringList said[2];
        QString detail[2];
        int frames[2] = {};
        for (const bool showsFrames : {false, true}) {
            const QString output = OutputFor(showsFrames);
            QFile::remove(output);
            QuietView view(showsFrames, answer);
            CreationRun run(view);
            const RunOutcome outcome = run.Run(MotionJpegTo(output), folder);
            EXPECT_EQ(outcome, answer == UnreadableAnswer::Stop ? RunOutcome::Failed : RunOutcome::Created);
            said[showsFrames] = view.unreadable;
            detail[showsFrames] = view.finishedDetail;
            frames[showsFrames] = QFile::exists(output) ? runfixtures::FrameCount(output) : 0;
        }
        ASSERT_EQ(said[0].size(), 1);
        EXPECT_TRUE(said[0].front().contains(QStringLiteral("p3.jpg"))) << said[0].front().toStdString();
        EXPECT_EQ(said[0], said[1]);
        EXPECT_EQ(detail[0], detail[1]);
        EXPECT_EQ(frames[0], frames[1]);
        EXPECT_EQ(frames[0], answer == UnreadableAnswer::Stop ? 0 : 3);
    }
}

}  // namespace
