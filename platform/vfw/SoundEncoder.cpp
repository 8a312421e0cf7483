// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/SoundEncoder.h"

#include "platform/vfw/FfmpegLibraries.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace platform::vfw {

namespace {

// Wraps FFmpeg's libmp3lame encoder. OpenMp3 hands out an object only once its codec is open, and
// Encode then cuts interleaved input into frames of the size the codec chose. EncodeFrame sends
// each one and passes finished packets to the caller's sink. Samples short of a frame wait in
// gathered_ for the next Encode, so Flush has to come last to pad and drain them.
constexpr std::array<int, 9> kMp3Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr const char* kMp3Encoder = "libmp3lame";

}  // namespace

bool SoundEncoder::Mp3Takes(int rate) {
    return std::find(kMp3Rates.begin(), kMp3Rates.end(), rate) != kMp3Rates.end();
}

// On a tie the lower rate wins, as min_element keeps the first smallest: 14000 is 2000 from both
// 12000 and 16000 and gives 12000.
int SoundEncoder::NearestMp3Rate(int rate) {
    return *std::min_element(kMp3Rates.begin(), kMp3Rates.end(), [rate](int a, int b) {
        return std::abs(a - rate) < std::abs(b - rate);
    });
}

bool SoundEncoder::Mp3Available() {
    return Ffmpeg().avcodec_find_encoder_by_name(kMp3Encoder) != nullptr;
}

std::unique_ptr<SoundEncoder> SoundEncoder::OpenMp3(int rate, int channels, int64_t bitsPerSecond,
                                                    QString* reason) {
    const FfmpegLibraries& ffmpeg = Ffmpeg();
    const AVCodec* mp3 = ffmpeg.avcodec_find_encoder_by_name(kMp3Encoder);
    if (!mp3) {
        *reason = QStringLiteral("this machine's FFmpeg has no MP3 encoder (libmp3lame)");
        return nullptr;
    }
    // From here on an early return destroys the object, whose destructor frees whatever was
    // allocated; the FFmpeg free calls accept null pointers.
    std::unique_ptr<SoundEncoder> made(new SoundEncoder);
    made->codec_ = ffmpeg.avcodec_alloc_context3(mp3);
    made->frame_ = ffmpeg.av_frame_alloc();
    made->packet_ = ffmpeg.av_packet_alloc();
    if (!made->codec_ || !made->frame_ || !made->packet_) {
        *reason = QStringLiteral("there is not enough memory");
        return nullptr;
    }
    AVCodecContext* codec = made->codec_;
    codec->sample_rate = rate;
    codec->sample_fmt = AV_SAMPLE_FMT_S16P;
    ffmpeg.av_channel_layout_default(&codec->ch_layout, channels);
    codec->bit_rate = bitsPerSecond;
    // One tick is one sample, so the frame times that Encode sets are plain sample counts.
    codec->time_base = AVRational{1, rate};
    // A frame size of zero would keep Encode's loop from ever advancing.
    if (ffmpeg.avcodec_open2(codec, mp3, nullptr) < 0 || codec->frame_size <= 0) {
        *reason = QStringLiteral("the MP3 encoder refuses %1 Hz in %2 channels").arg(rate).arg(channels);
        return nullptr;
    }
    made->channels_ = channels;
    made->frameSize_ = codec->frame_size;
    return made;
}

SoundEncoder::~SoundEncoder() {
    const FfmpegLibraries& ffmpeg = Ffmpeg();
    ffmpeg.av_packet_free(&packet_);
    ffmpeg.av_frame_free(&frame_);
    ffmpeg.avcodec_free_context(&codec_);
}

void SoundEncoder::FillParameters(AVCodecParameters* parameters) const {
    Ffmpeg().avcodec_parameters_from_context(parameters, codec_);
}

// A null frame tells the codec that the input has ended; it then gives up its delayed packets and
// takes no more frames.
bool SoundEncoder::EncodeFrame(const AVFrame* frame, const PacketSink& sink) {
    const FfmpegLibraries& ffmpeg = Ffmpeg();
    if (ffmpeg.avcodec_send_frame(codec_, frame) < 0)
        return false;
    for (;;) {
        const int received = ffmpeg.avcodec_receive_packet(codec_, packet_);
        // EAGAIN means the codec wants more input, EOF that it is drained; both are success.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        const bool sent = sink(packet_);
        // The packet is reused, so a sink that keeps the data needs its own reference.
        ffmpeg.av_packet_unref(packet_);
        if (!sent)
            return false;
    }
}

bool SoundEncoder::Encode(const int16_t* samples, int64_t frames, const PacketSink& sink) {
    const FfmpegLibraries& ffmpeg = Ffmpeg();
    gathered_.insert(gathered_.end(), samples, samples + frames * channels_);
    const size_t frameSamples = size_t(frameSize_) * size_t(channels_);
    size_t used = 0;
    // With frames of 1152 samples, 3000 stereo sample frames make two codec frames, timed 0 and
    // 1152, and leave 696 gathered.
    while (gathered_.size() - used >= frameSamples) {
        // Unref also resets the fields, so format, sample count and layout are set again before
        // the new buffer is sized from them.
        ffmpeg.av_frame_unref(frame_);
        frame_->format = AV_SAMPLE_FMT_S16P;
        frame_->nb_samples = frameSize_;
        frame_->sample_rate = codec_->sample_rate;
        ffmpeg.av_channel_layout_default(&frame_->ch_layout, channels_);
        if (ffmpeg.av_frame_get_buffer(frame_, 0) < 0)
            return false;
        for (int c = 0; c < channels_; ++c) {
            auto* plane = reinterpret_cast<int16_t*>(frame_->extended_data[c]);
            for (int i = 0; i < frameSize_; ++i)
                plane[i] = gathered_[used + size_t(i) * size_t(channels_) + size_t(c)];
        }
        frame_->pts = nextSample_;
        nextSample_ += frameSize_;
        used += frameSamples;
        if (!EncodeFrame(frame_, sink))
            return false;
    }
    gathered_.erase(gathered_.begin(), gathered_.begin() + ptrdiff_t(used));
    return true;
}

bool SoundEncoder::Flush(const PacketSink& sink) {
    // The last frame is filled up with silence.
    const int64_t gathered = int64_t(gathered_.size()) / channels_;
    // Continuing that example, 696 gathered sample frames get 456 of silence, which completes
    // exactly one frame.
    if (gathered > 0) {
        std::vector<int16_t> silence(size_t(frameSize_ - gathered) * size_t(channels_), 0);
        if (!Encode(silence.data(), frameSize_ - gathered, sink))
            return false;
    }
    return EncodeFrame(nullptr, sink);
}

}  // namespace platform::vfw
