// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// MP3 frames made of a sound stream's 16-bit samples with libmp3lame, for a sound stream stored
// as MP3: the samples are gathered into the encoder's frames and what comes out is handed on,
// its times counted in samples from the stream's start.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace platform::vfw {

class SoundEncoder {
public:
    using PacketSink = std::function<bool(AVPacket* packet)>;

    // An MP3 encoder for `rate` and `channels` (1 or 2) at `bitsPerSecond`; null when this
    // machine's libraries have none or it refuses these, with `reason` saying so.
    static std::unique_ptr<SoundEncoder> OpenMp3(int rate, int channels, int64_t bitsPerSecond,
                                                 QString* reason);
    // The rates MP3 takes; another rate is resampled to the nearest of them.
    static bool Mp3Takes(int rate);
    static int NearestMp3Rate(int rate);
    // Whether this machine's libraries can store MP3.
    static bool Mp3Available();

    ~SoundEncoder();
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    void FillParameters(AVCodecParameters* parameters) const;
    // Takes `frames` sample frames (interleaved) and hands on every packet they complete.
    bool Encode(const int16_t* samples, int64_t frames, const PacketSink& sink);
    // Encodes what is gathered and what the encoder holds back.
    bool Flush(const PacketSink& sink);

private:
    SoundEncoder() = default;
    bool EncodeFrame(const AVFrame* frame, const PacketSink& sink);

    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int channels_ = 0;
    int frameSize_ = 0;
    std::vector<int16_t> gathered_;  // interleaved, fewer than a frame
    int64_t nextSample_ = 0;         // of the next frame handed to the encoder
};

}  // namespace platform::vfw
