// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sound file decoded as it is read: FFmpeg's demuxers and decoders, resampled to 16-bit
// samples at the file's own rate (or one asked for), in one channel for a mono file and two for anything else.
// Only a regular file is opened, through our own reader (the demuxers never open a file or an
// address of their own, as playlists would have them); the whole sound is decoded once on
// opening, so that a file that is not sound, holds no sound, is cut short or cannot be decoded
// is refused before anything is made of it, and its length is known. Memory stays bounded:
// a packet and a decoded frame at a time.

#include "platform/vfw/SoundFeed.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::sound {

class SoundSource final : public vfw::SoundFeed, public vfw::SoundPacketFeed {
public:
    // The sound of the regular file at `path`; null when there is none, and `reason` then says
    // why in words that follow the file's name ("it holds no sound"). `stop`, when given and
    // set, ends the opening early (null, empty reason) and later reading (-1). With `rateFor`,
    // the samples are resampled to the rate it gives for the sound's own. `percentRead`, when
    // given, follows the part of the file read through while it opens (0 to 100), for another
    // thread to show.
    static std::unique_ptr<SoundSource> Open(const QString& path, QString* reason,
                                             const std::atomic<bool>* stop = nullptr,
                                             std::function<int(int)> rateFor = {},
                                             std::atomic<int>* percentRead = nullptr);
    // The same over bytes that the caller keeps alive for the source's life.
    static std::unique_ptr<SoundSource> FromMemory(const uint8_t* data, size_t size,
                                                   QString* reason);
    ~SoundSource() override;
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    int SampleRate() const override;
    int Channels() const override;
    // The sample frames of the whole sound, as decoded on opening.
    int64_t Length() const;
    int64_t Read(int16_t* into, int64_t frames) override;
    QString Failure() const override;

    // Whether the sound is coded as MP3, so that its packets can be copied as they are. A
    // source is either read as samples or as packets, not both.
    bool IsMp3() const;
    void FillParameters(AVCodecParameters* parameters) const override;
    int ReadPacket(AVPacket* packet) override;

    // The longest sound taken, in seconds (ten hours), and the highest sample rate.
    static constexpr int64_t kLongestSeconds = int64_t(10) * 3600;
    static constexpr int kHighestRate = 384000;

    struct Decoding;

private:
    explicit SoundSource(std::unique_ptr<Decoding> decoding);
    std::unique_ptr<Decoding> decoding_;
};

}  // namespace platform::sound
