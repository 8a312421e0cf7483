// SPDX-License-Identifier: GPL-3.0-or-later
// The file library's sound stream, fed by sounds of the test's own making.
#include "platform/vfw/AviFile.h"
#include "platform/vfw/FourCC.h"

#include "tests/platform/vfw/support/AviProbe.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace platform::vfw;
namespace gdi = platform::gdi;

namespace {

// A tone of `rate` samples a second in one channel that cannot be read on past `failAt`.
class ToneFeed : public SoundFeed {
public:
    // With `rate` 8000 and `failAt` 8000 the feed gives exactly one second of sound; the limit
    // counts sample frames, not bytes or calls.
    ToneFeed(int rate, int64_t failAt) : rate_(rate), failAt_(failAt) {}
    int SampleRate() const override { return rate_; }
    int Channels() const override { return 1; }
    // A request that would cross the limit fails as a whole with -1 instead of returning a short
    // count. `read_` then stays where it was, so with 7900 frames read and a limit of 8000, a
    // request for 200 fails but one for 100 still succeeds.
    int64_t Read(int16_t* into, int64_t frames) override {
        if (read_ + frames > failAt_) return -1;
        // The ramp runs from 0 to 9900 and starts again after 100 frames. Counting from `read_`
        // keeps it continuous however the reader divides its requests.
        for (int64_t i = 0; i < frames; ++i) into[i] = int16_t(((read_ + i) % 100) * 100);
        read_ += frames;
        return frames;
    }
    QString Failure() const override { return QStringLiteral("the disk went away"); }

private:
    int rate_;
    int64_t failAt_;
    int64_t read_ = 0;
};

// The derived fields agree with each other: 44100 Hz in 2 channels gives blocks of 4 bytes and
// 176400 bytes a second. The format cases below start from this and change fields to break that
// agreement.
WAVEFORMATEX Pcm(int rate, int channels) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = uint16_t(channels);
    format.nSamplesPerSec = uint32_t(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = uint16_t(2 * channels);
    format.nAvgBytesPerSec = uint32_t(rate * 2 * channels);
    return format;
}

// A file of uncompressed 8 x 8 frames of 100 ms, and a sound stream.
struct SoundWriter {
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    PAVISTREAM compressed = nullptr;
    PAVISTREAM sound = nullptr;

    explicit SoundWriter(const QString& path) {
        // An `ASSERT_` macro cannot be used in a constructor, so a failed open is recorded and the
        // test runs on.
        EXPECT_EQ(AVIFileOpen(&file, path, OF_CREATE | OF_WRITE), AVIERR_OK);
    }
    // 1000000 / 100000 is 10 frames a second, which matches the 100 ms in `timing`. The timing
    // takes its scale and rate from `info`, so the two cannot drift apart.
    HRESULT Video() {
        AVISTREAMINFOA info{};
        info.fccType = streamtypeVIDEO;
        info.fccHandler = FourCCFromString("DIB ");
        info.dwScale = 100000;
        info.dwRate = 1000000;
        const FrameTiming timing{100, info.dwScale, info.dwRate};
        HRESULT result = AVIFileCreateStream(file, &video, &info, &timing);
        AVICOMPRESSOPTIONS options{};
        options.fccHandler = info.fccHandler;
        return result < 0 ? result : AVIMakeCompressedStream(&compressed, video, &options);
    }
    // Only the type is given here; sample rate and channels follow with `AVIStreamSetFormat`.
    HRESULT Sound() {
        AVISTREAMINFOA info{};
        info.fccType = streamtypeAUDIO;
        return AVIFileCreateStream(file, &sound, &info);
    }
    // Kept apart from `Video()` so that a test can set the sound's format and feed in between.
    HRESULT VideoFormat() {
        gdi::BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = header.biHeight = 8;
        header.biPlanes = 1;
        header.biBitCount = 24;
        // A row of 8 pixels takes 24 bytes, already a multiple of 4, so the rows need no padding.
        header.biSizeImage = 8 * 24;
        return AVIStreamSetFormat(compressed, 0, &header, 40);
    }
    HRESULT Frame(int32_t position) {
        std::vector<uint8_t> frame(8 * 24, uint8_t(position));
        return AVIStreamWrite(compressed, position, 1, frame.data(), int32_t(frame.size()), 0,
                              nullptr, nullptr);
    }
    // Also runs when a test stops early, so some of these handles may still be null.
    ~SoundWriter() {
        AVIStreamRelease(sound);
        AVIStreamRelease(compressed);
        AVIStreamRelease(video);
        AVIFileRelease(file);
    }
};

// The order under test is video stream, sound stream, sound format, feed, and last the video's
// format; each block leaves out or upsets one step.
TEST(AviSoundStream, IsMadeAfterTheVideoStreamWithItsFormatAndFeedBeforeTheVideosFormat) {
    const QString folder = testenv::MakeFolder("order");
    {
        SoundWriter early(folder + "/early.avi");
        EXPECT_EQ(early.Sound(), AVIERR_UNSUPPORTED);  // before the video stream
    }
    {
        SoundWriter noFeed(folder + "/nofeed.avi");
        ASSERT_EQ(noFeed.Video(), AVIERR_OK);
        ASSERT_EQ(noFeed.Sound(), AVIERR_OK);
        const WAVEFORMATEX format = Pcm(8000, 1);
        ASSERT_EQ(AVIStreamSetFormat(noFeed.sound, 0, &format, sizeof format), AVIERR_OK);
        // The sound has a format but no feed, so the video's format is refused.
        EXPECT_EQ(noFeed.VideoFormat(), AVIERR_UNSUPPORTED);
        PAVISTREAM second = nullptr;
        AVISTREAMINFOA info{};
        info.fccType = streamtypeAUDIO;
        EXPECT_EQ(AVIFileCreateStream(noFeed.file, &second, &info), AVIERR_UNSUPPORTED);
        EXPECT_EQ(second, nullptr);
    }
    const struct {
        WAVEFORMATEX format;
        HRESULT result;
    } formats[] = {
        {Pcm(8000, 1), AVIERR_OK},
        {Pcm(44100, 2), AVIERR_OK},
        {Pcm(44100, 6), AVIERR_BADFORMAT},
        {[] { auto f = Pcm(8000, 1); f.wBitsPerSample = 8; return f; }(), AVIERR_BADFORMAT},
        {[] { auto f = Pcm(8000, 1); f.wFormatTag = 2; return f; }(), AVIERR_BADFORMAT},
        // MP3 at a rate it takes, and at one it does not.
        {[] { auto f = Pcm(44100, 2); f.wFormatTag = WAVE_FORMAT_MPEGLAYER3; f.nAvgBytesPerSec = 24000; return f; }(), AVIERR_OK},
        {[] { auto f = Pcm(96000, 2); f.wFormatTag = WAVE_FORMAT_MPEGLAYER3; f.nAvgBytesPerSec = 24000; return f; }(), AVIERR_BADFORMAT},
        {[] { auto f = Pcm(8000, 1); f.nAvgBytesPerSec = 1; return f; }(), AVIERR_BADFORMAT},
    };
    for (const auto& f : formats) {
        // A new writer for each row, so that no format set earlier affects the result.
        SoundWriter writer(folder + "/format.avi");
        ASSERT_EQ(writer.Video(), AVIERR_OK);
        ASSERT_EQ(writer.Sound(), AVIERR_OK);
        EXPECT_EQ(AVIStreamSetFormat(writer.sound, 0, &f.format, sizeof f.format), f.result)
            << f.format.nChannels << " " << f.format.wBitsPerSample;
        AVIFileDiscard(writer.file);
    }
    // A feed of another rate than the format's.
    SoundWriter writer(folder + "/rate.avi");
    ASSERT_EQ(writer.Video(), AVIERR_OK);
    ASSERT_EQ(writer.Sound(), AVIERR_OK);
    const WAVEFORMATEX format = Pcm(8000, 1);
    ASSERT_EQ(AVIStreamSetFormat(writer.sound, 0, &format, sizeof format), AVIERR_OK);
    // The limit of 1 << 30 is out of reach and the channel count matches, which leaves 16000
    // against 8000 Hz as the only mismatch.
    EXPECT_EQ(AVIStreamSetSoundFeed(writer.sound, std::make_shared<ToneFeed>(16000, 1 << 30)),
              AVIERR_BADFORMAT);
    AVIFileDiscard(writer.file);
}

// A sound that cannot be read on ends the frames like a frame that cannot be written, with the
// sound's own error and reason; the file is completed, silent from there on.
TEST(AviSoundStream, ASoundThatFailsPartWayFailsTheWritesWithItsOwnErrorAndTheFileIsKept) {
    const QString path = testenv::MakeFolder("fails") + "/fails.avi";
    HRESULT failed = AVIERR_OK;
    QString reason;
    int framesTaken = 0;
    {
        // The inner scope makes the destructor close the file before the loss is checked and the
        // file probed.
        SoundWriter writer(path);
        ASSERT_EQ(writer.Video(), AVIERR_OK);
        ASSERT_EQ(writer.Sound(), AVIERR_OK);
        const WAVEFORMATEX format = Pcm(8000, 1);
        ASSERT_EQ(AVIStreamSetFormat(writer.sound, 0, &format, sizeof format), AVIERR_OK);
        // 8000 samples at 8000 Hz last one second, the time of 10 video frames.
        ASSERT_EQ(AVIStreamSetSoundFeed(writer.sound, std::make_shared<ToneFeed>(8000, 8000)),
                  AVIERR_OK);
        ASSERT_EQ(writer.VideoFormat(), AVIERR_OK);
        // 40 frames would need four seconds of sound, so the feed runs out well before the end;
        // the loop stops at the first refused frame, which is not counted.
        for (int i = 0; i < 40 && failed == AVIERR_OK; ++i) {
            failed = writer.Frame(i);
            if (failed == AVIERR_OK) ++framesTaken;
        }
        reason = AVILastErrorReason();
    }
    const DataLost lost = AVICheckAndClearLoss();
    // The failure may surface in a write or only while the file is closed. In the second case the
    // reason saved above predates it and is fetched again.
    if (failed == AVIERR_OK) {
        EXPECT_EQ(lost, DataLost::Sound);
        reason = AVILastErrorReason();
    } else {
        EXPECT_EQ(failed, AVIERR_FILEREAD);
        // A failure already returned by a write is not reported a second time as lost data.
        EXPECT_EQ(lost, DataLost::Nothing);
    }
    EXPECT_EQ(reason, "the soundtrack cannot be read on: the disk went away");
    const QJsonObject video = aviprobe::ProbeVideoStream(path);
    // ffprobe gives `nb_frames` as a JSON string, hence the conversion through text.
    const int frames = video["nb_frames"].toString().toInt();
    // The second of sound that could be read covers 10 frames, so at least those must be in the
    // file, and no more than the writes accepted.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, framesTaken);
}

}  // namespace
