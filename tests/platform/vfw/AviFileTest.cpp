// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/AviFile.h"
#include "platform/vfw/CompressorTable.h"
#include "platform/vfw/FourCC.h"
#include "platform/vfw/FrameEncoder.h"

#include "tests/platform/vfw/support/AviProbe.h"
#include "tests/platform/vfw/support/RiffWalk.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
}

using namespace platform::vfw;
namespace gdi = platform::gdi;

namespace {

// A file with one compressed stream over `handler`, at `width` x `height` 24-bit frames.
struct Writer {
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    PAVISTREAM compressed = nullptr;

    HRESULT Open(const QString& path) { return AVIFileOpen(&file, path, OF_CREATE | OF_WRITE); }

    HRESULT MakeStreams(const char* handler, uint32_t scale = 100000, uint32_t rate = 2000000,
                        const char* name = "", const FrameTiming* timing = nullptr) {
        AVISTREAMINFOA info{};
        info.fccType = streamtypeVIDEO;
        info.fccHandler = FourCCFromString(handler);
        info.dwScale = scale;
        info.dwRate = rate;
        std::memcpy(info.szName, name, strnlen(name, sizeof info.szName));
        HRESULT result = AVIFileCreateStream(file, &stream, &info, timing);
        if (result < 0)
            return result;
        AVICOMPRESSOPTIONS options{};
        options.fccType = streamtypeVIDEO;
        options.fccHandler = info.fccHandler;
        return AVIMakeCompressedStream(&compressed, stream, &options);
    }

    HRESULT SetFormat24(int32_t width, int32_t height) {
        gdi::BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biSizeImage = uint32_t(gdi::DibStride(width, 24) * height);
        return AVIStreamSetFormat(compressed, 0, &header, 40);
    }

    HRESULT Write(int32_t position, const std::vector<uint8_t>& frame) {
        return AVIStreamWrite(compressed, position, 1, frame.data(), int32_t(frame.size()), 0,
                              nullptr, nullptr);
    }

    void Release() {
        AVIStreamRelease(compressed);
        AVIStreamRelease(stream);
        AVIFileRelease(file);
        compressed = stream = nullptr;
        file = nullptr;
    }
};

QString Scratch(const QString& name) {
    return testenv::MakeFolder("vfw") + "/" + name;
}

TEST(AviFile, OpenFailsForAMissingFolderAFolderAndAnUnwritableFolder) {
    const QString locked = testenv::MakeFolder("locked");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool lockHolds = !QFileInfo(locked).isWritable();  // not when run as root
    struct Case {
        QString path;
        bool skip;
    } cases[] = {
        {testenv::Sandbox() + "/missing/out.avi", false},
        {testenv::MakeFolder("folder"), false},
        {locked + "/out.avi", !lockHolds},
        {QString(), false},
    };
    for (const Case& c : cases) {
        if (c.skip)
            continue;
        PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
        EXPECT_LT(AVIFileOpen(&file, c.path, OF_CREATE | OF_WRITE), 0) << c.path.toStdString();
        EXPECT_EQ(file, nullptr);
        EXPECT_FALSE(AVILastErrorReason().isEmpty());
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
}

TEST(AviFile, AnExistingFileIsReplacedOnlyByACompleteFile) {
    const QString path = Scratch("keep.avi");
    {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("the user's own file");
    }
    // A file whose stream never got a format is not written at all.
    Writer abandoned;
    ASSERT_GE(abandoned.Open(path), 0);
    ASSERT_GE(abandoned.MakeStreams("DIB "), 0);
    abandoned.Release();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's own file"));
    kept.close();

    Writer complete;
    ASSERT_GE(complete.Open(path), 0);
    ASSERT_GE(complete.MakeStreams("DIB "), 0);
    ASSERT_GE(complete.SetFormat24(8, 8), 0);
    ASSERT_GE(complete.Write(0, std::vector<uint8_t>(8 * 24, 0x40)), 0);
    complete.Release();
    EXPECT_EQ(aviprobe::ProbeVideoStream(path).value("nb_read_frames").toString(), "1");
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);
}

TEST(AviFile, TheStreamHeaderKeepsTheRateAndHandlerAsGiven) {
    struct Case {
        uint32_t rate;
        const char* frameRate;  // ffprobe's r_frame_rate
    } cases[] = {{2000000, "20/1"}, {33333333, "33333333/100000"}, {195312, "12207/6250"}};
    for (const Case& c : cases) {
        const QString path = Scratch("rate.avi");
        Writer writer;
        ASSERT_GE(writer.Open(path), 0);
        ASSERT_GE(writer.MakeStreams("MJPG", 100000, c.rate, "clip"), 0);
        ASSERT_GE(writer.SetFormat24(16, 16), 0);
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_GE(writer.Write(i, std::vector<uint8_t>(16 * 48, uint8_t(i * 50))), 0);
        writer.Release();
        const aviprobe::Chunks chunks = aviprobe::ReadChunks(path);
        EXPECT_EQ(chunks.dwScale, 100000u);
        EXPECT_EQ(chunks.dwRate, c.rate);
        EXPECT_EQ(chunks.fccHandler, uint32_t(FourCCFromString("MJPG")));
        EXPECT_EQ(chunks.biCompression, uint32_t(FourCCFromString("MJPG")));
        EXPECT_EQ(chunks.dwLength, 3u);
        EXPECT_EQ(chunks.name, QByteArray("clip"));
        const QJsonObject stream = aviprobe::ProbeVideoStream(path);
        EXPECT_EQ(stream.value("r_frame_rate").toString(), c.frameRate);
        EXPECT_EQ(stream.value("avg_frame_rate").toString(), c.frameRate);
    }
}

// A rate alone is taken as it is. Given with the duration it was rounded from, the encoder is
// told that duration and the stream header keeps the rate: 33 ms makes 3,030,303 frames in
// 100,000 seconds, a fraction that MPEG-4 Part 2 cannot store, where 33/1000 s it can.
TEST(AviFile, TheEncoderIsToldTheFrameDurationGivenWithTheRate) {
    if (!FindCompressor(FourCCFromString("FMP4")))
        GTEST_SKIP() << "MPEG-4 Part 2 is not installed here";
    const FrameTiming timing{33, 100000, 3030303};
    const FrameTiming otherRate{33, 100000, 2000000};
    struct Case {
        const char* what;
        const FrameTiming* timing;
        bool made;    // the stream
        bool taken;   // the format
    } cases[] = {
        {"the rate alone", nullptr, true, false},
        {"the rate with its duration", &timing, true, true},
        {"a timing of another rate than the header's", &otherRate, false, false},
    };
    for (const Case& c : cases) {
        const QString path = Scratch("timing.avi");
        Writer writer;
        ASSERT_GE(writer.Open(path), 0);
        const HRESULT made = writer.MakeStreams("FMP4", 100000, 3030303, "", c.timing);
        EXPECT_EQ(made >= 0, c.made) << c.what;
        if (made < 0) {
            AVIFileRelease(writer.file);
            continue;
        }
        const HRESULT taken = writer.SetFormat24(16, 16);
        EXPECT_EQ(taken >= 0, c.taken) << c.what << ": " << AVILastErrorReason().toStdString();
        if (!c.taken) {
            EXPECT_TRUE(AVILastErrorReason().contains("frame rate")) << c.what;
            writer.Release();
            continue;
        }
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_GE(writer.Write(i, std::vector<uint8_t>(16 * 48, uint8_t(i * 50))), 0);
        writer.Release();
        EXPECT_FALSE(AVICheckAndClearDataLost()) << c.what;
        EXPECT_EQ(aviprobe::ReadChunks(path).dwRate, 3030303u) << c.what;
        EXPECT_EQ(aviprobe::ProbeVideoStream(path).value("nb_read_frames").toString(), "3")
            << c.what;
    }
}

// A skipped position is an empty chunk, one frame of the stream's time: the most bytes in one
// second of the main header count those that do begin within it, at 3 frames a second.
TEST(AviFile, SkippedPositionsTakeTheirTimeInTheMostBytesOfASecond) {
    const QString path = Scratch("skipped.avi");
    Writer writer;
    ASSERT_GE(writer.Open(path), 0);
    ASSERT_GE(writer.MakeStreams("DIB ", 1, 3), 0);
    ASSERT_GE(writer.SetFormat24(8, 8), 0);
    for (const int32_t position : {0, 1, 2, 4, 9, 10})
        ASSERT_GE(writer.Write(position, std::vector<uint8_t>(8 * 24, uint8_t(position))), 0);
    writer.Release();
    ASSERT_FALSE(AVICheckAndClearDataLost());
    const riffwalk::AviFileChunks chunks = riffwalk::Walk(path);
    ASSERT_TRUE(chunks.walked);
    std::vector<int64_t> expected;
    for (const int32_t position : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        expected.push_back(position == 3 || (position > 4 && position < 9) ? 0 : 8 * 24);
    EXPECT_EQ(chunks.frameChunks, expected);
    EXPECT_EQ(riffwalk::MostBytesInASecond(chunks), 3 * (8 + 8 * 24));
    EXPECT_EQ(chunks.maxBytesPerSec, uint32_t(3 * (8 + 8 * 24)));
}

TEST(AviFile, WritingRefusesWhatTheFileCannotHold) {
    {
        Writer unknown;
        ASSERT_GE(unknown.Open(Scratch("unknown.avi")), 0);
        EXPECT_EQ(unknown.MakeStreams("ZZZZ"), AVIERR_NOCOMPRESSOR);
        EXPECT_NE(AVILastErrorReason().indexOf("ZZZZ"), -1);
        unknown.Release();
    }
    {
        Writer noRate;
        ASSERT_GE(noRate.Open(Scratch("rate.avi")), 0);
        EXPECT_EQ(noRate.MakeStreams("DIB ", 100000, 0), AVIERR_BADPARAM);
        EXPECT_EQ(noRate.stream, nullptr);
        noRate.Release();
    }
    Writer writer;
    ASSERT_GE(writer.Open(Scratch("refuse.avi")), 0);
    ASSERT_GE(writer.MakeStreams("DIB "), 0);
    std::vector<uint8_t> frame(4 * 12, 0);
    EXPECT_LT(writer.Write(0, frame), 0);  // no format yet
    ASSERT_GE(writer.SetFormat24(4, 4), 0);
    EXPECT_LT(writer.SetFormat24(4, 4), 0);  // the format cannot change
    EXPECT_LT(writer.Write(0, std::vector<uint8_t>(3)), 0);  // too short
    EXPECT_GE(writer.Write(0, frame), 0);
    EXPECT_LT(writer.Write(0, frame), 0);  // the same position again
    writer.Release();
}

TEST(AviFile, KeyFramesAreMarkedAndHeldBackFramesAreDrained) {
    // x264 holds frames back for its look-ahead: all must reach the file.
    for (const char* handler : {"H264", "MJPG", "FMP4"}) {
        const QString path = Scratch("drain.avi");
        Writer writer;
        ASSERT_GE(writer.Open(path), 0);
        const HRESULT made = writer.MakeStreams(handler);
        if (made == AVIERR_NOCOMPRESSOR) {
            AVIStreamRelease(writer.stream);
            AVIFileRelease(writer.file);
            continue;  // not installed here
        }
        ASSERT_GE(made, 0);
        ASSERT_GE(writer.SetFormat24(64, 48), 0);
        for (int32_t i = 0; i < 30; ++i)
            ASSERT_GE(writer.Write(i, std::vector<uint8_t>(64 * 48 * 3, uint8_t(i * 8))), 0);
        writer.Release();
        const QByteArray keyFrames = aviprobe::Run(
            "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "packet=flags", "-of", "csv=p=0", path});
        const QList<QByteArray> flags = keyFrames.trimmed().split('\n');
        EXPECT_EQ(flags.size(), 30) << handler;
        ASSERT_FALSE(flags.isEmpty());
        EXPECT_TRUE(flags.first().startsWith('K')) << handler;
    }
}

// The grey of the band that names frame `index`.
uint8_t BandGrey(int32_t index) {
    return uint8_t(16 + index * 5);
}

// The mean byte of the first `rows` rows of a decoded top-down frame of `width` pixels.
double MeanOfTopRows(const QByteArray& frame, int32_t width, int32_t rows) {
    const qsizetype bytes = qsizetype(width) * 3 * rows;
    double sum = 0;
    for (qsizetype i = 0; i < bytes && i < frame.size(); ++i)
        sum += uint8_t(frame[i]);
    return sum / double(bytes);
}

// Frames of `side` x `side` noise (slow to compress, so that frames pile up in an encoder's
// threads), each with a band of 16 rows at its top in a grey of its own that names the frame.
std::vector<std::vector<uint8_t>> NumberedNoise(int32_t count, int32_t side) {
    std::mt19937 random(7);
    const size_t stride = size_t(side) * 3;
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> frame(stride * size_t(side));
        for (uint8_t& byte : frame)
            byte = uint8_t(random());
        const size_t bandStart = stride * size_t(side - 16);  // rows are stored bottom-up
        std::fill(frame.begin() + std::ptrdiff_t(bandStart), frame.end(), BandGrey(i));
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Encoders opened meanwhile use `forced` threads (0: one per processor), as if the machine had
// `processors` processors (0: as many as it has).
struct MachineOfThreads {
    MachineOfThreads(int32_t forced, int32_t processors) {
        SetEncoderThreads(forced);
        av_cpu_force_count(processors);
    }
    ~MachineOfThreads() {
        SetEncoderThreads(0);
        av_cpu_force_count(0);
    }
    MachineOfThreads(const MachineOfThreads&) = delete;
    MachineOfThreads& operator=(const MachineOfThreads&) = delete;
};

// Frame-threaded encoders keep each frame until the thread that took it has compressed it: on a
// machine with many processors they hold many frames at once. Every frame must still reach the
// file, in order, whether the thread count is forced or follows the processors reported.
TEST(AviFile, FrameThreadedEncodersTakeEveryFrameWithManyThreads) {
    constexpr int32_t kSide = 256;  // the smallest picture that is compressed on threads
    constexpr int32_t kFrames = 40;
    const std::vector<std::vector<uint8_t>> frames = NumberedNoise(kFrames, kSide);
    struct Case {
        int32_t forced;      // SetEncoderThreads
        int32_t processors;  // processors reported, 0: this machine's
    } cases[] = {{24, 0}, {32, 0}, {64, 0}, {0, 64}};
    int tried = 0;
    for (const CompressorEntry& compressor : InstalledCompressors()) {
        const AVCodec* encoder = EncoderOf(compressor);
        if (!encoder || !(encoder->capabilities & AV_CODEC_CAP_FRAME_THREADS))
            continue;
        ++tried;
        const std::string code = FourCCToString(compressor.fourCC).toStdString();
        for (const Case& c : cases) {
            const QString path = Scratch("threads.avi");
            int32_t written = 0;
            {
                const MachineOfThreads machine(c.forced, c.processors);
                Writer writer;
                ASSERT_GE(writer.Open(path), 0);
                ASSERT_GE(writer.MakeStreams(code.c_str()), 0);
                ASSERT_GE(writer.SetFormat24(kSide, kSide), 0)
                    << AVILastErrorReason().toStdString();
                while (written < kFrames && writer.Write(written, frames[size_t(written)]) >= 0)
                    ++written;
                writer.Release();
            }
            const bool lost = AVICheckAndClearDataLost();
            const std::string what = code + " with " + std::to_string(c.forced) +
                                     " threads, " + std::to_string(c.processors) + " processors";
            EXPECT_EQ(written, kFrames) << what << ": " << AVILastErrorReason().toStdString();
            EXPECT_FALSE(lost) << what << ": " << AVILastErrorReason().toStdString();
            const std::vector<QByteArray> decoded = aviprobe::DecodeFrames(path, kSide, kSide);
            EXPECT_EQ(decoded.size(), size_t(kFrames)) << what;
            for (int32_t i = 0; i < kFrames && size_t(i) < decoded.size(); ++i)
                EXPECT_NEAR(MeanOfTopRows(decoded[size_t(i)], kSide, 16), BandGrey(i), 3.0)
                    << what << ", frame " << i;
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "no frame-threaded compressor here";
}

// A frame given a band of rows at a time, or as the top-left part of larger 32-bit pixels,
// makes the file that the same frame given whole makes, whether the encoder takes bands (a
// frame-threaded YUV encoder, also on a machine of many processors) or not (one thread, or no
// encoder at all). Every row is asked for once; given pixels, an encoder that takes them asks
// for none.
TEST(AviFile, FramesGivenInRowsOrPixelsMakeTheFileThatWholeFramesMake) {
    constexpr int32_t kSide = 256;  // the smallest picture that is compressed on threads
    constexpr int32_t kFrames = 6;
    // The pixels reach past the frame on the right and at the bottom, with other noise there.
    constexpr int32_t kPixelsStride = kSide + 5;
    const std::vector<std::vector<uint8_t>> frames = NumberedNoise(kFrames, kSide);
    const size_t stride = size_t(gdi::DibStride(kSide, 24));
    std::mt19937 rng(27);
    std::vector<std::vector<uint32_t>> pixels;
    for (const std::vector<uint8_t>& frame : frames) {
        std::vector<uint32_t>& top = pixels.emplace_back(size_t(kPixelsStride) * (kSide + 3));
        for (uint32_t& pixel : top)
            pixel = rng() & 0xFFFFFF;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const uint8_t* bgr = frame.data() + size_t(kSide - 1 - y) * stride + size_t(3 * x);
                top[size_t(y) * kPixelsStride + size_t(x)] =
                    uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
            }
    }
    struct Case {
        const char* handler;
        int32_t forced;      // SetEncoderThreads
        int32_t processors;  // processors reported, 0: this machine's
    } cases[] = {{"MJPG", 0, 0}, {"MJPG", 0, 64}, {"MJPG", 1, 0}, {"DIB ", 0, 0}};
    enum Given { Whole, Rows, Pixels };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.handler) + " with " + std::to_string(c.forced) + " threads, " +
            std::to_string(c.processors) + " processors";
        if (!FindCompressor(FourCCFromString(c.handler))) {
            ADD_FAILURE() << what << ": not installed";
            continue;
        }
        const MachineOfThreads machine(c.forced, c.processors);
        QByteArray files[3];
        for (const Given given : {Whole, Rows, Pixels}) {
            const QString path = Scratch(QStringLiteral("given%1.avi").arg(int(given)));
            Writer writer;
            ASSERT_GE(writer.Open(path), 0);
            ASSERT_GE(writer.MakeStreams(c.handler), 0);
            ASSERT_GE(writer.SetFormat24(kSide, kSide), 0) << AVILastErrorReason().toStdString();
            for (int32_t i = 0; i < kFrames; ++i) {
                const std::vector<uint8_t>& frame = frames[size_t(i)];
                if (given == Whole) {
                    ASSERT_GE(writer.Write(i, frame), 0) << what;
                    continue;
                }
                std::vector<int> asked(size_t(kSide), 0);
                const FrameRows rows = [&](int32_t startLine, int32_t lines, uint8_t* bits) {
                    for (int32_t line = startLine; line < startLine + lines; ++line)
                        ++asked.at(size_t(line));
                    std::memcpy(bits, frame.data() + size_t(startLine) * stride,
                                size_t(lines) * stride);
                };
                FramePixels framePixels;
                if (given == Pixels)
                    framePixels = {pixels[size_t(i)].data(), kPixelsStride, {}};
                ASSERT_GE(AVIStreamWriteRows(writer.compressed, i, rows, framePixels), 0) << what;
                if (given == Rows || asked.front() != 0)
                    EXPECT_EQ(asked, std::vector<int>(size_t(kSide), 1)) << what << ", frame " << i;
                else
                    EXPECT_EQ(asked, std::vector<int>(size_t(kSide), 0)) << what << ", frame " << i;
            }
            writer.Release();
            EXPECT_FALSE(AVICheckAndClearDataLost()) << what;
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            files[given] = written.readAll();
        }
        EXPECT_FALSE(files[Whole].isEmpty()) << what;
        EXPECT_TRUE(files[Whole] == files[Rows]) << what << ": rows";
        EXPECT_TRUE(files[Whole] == files[Pixels]) << what << ": pixels";
    }
}

}  // namespace
