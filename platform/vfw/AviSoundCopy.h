// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sound stream whose coded packets (MP3 frames) are copied into an AVI file as they are:
// after each frame's chunk, the packets that end within the frames written; at the end, the
// packets that begin before the end of the last frame. The sound is cut at a packet's end,
// within one packet of the last frame's end, neither faded nor padded: that would take
// decoding and coding again.

#include "platform/vfw/SoundFeed.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct AVPacket;

namespace platform::vfw {

class AviSoundCopy {
public:
    // Writes one packet, its times in samples; false when the file cannot take it.
    using PacketWriter = std::function<bool(AVPacket* packet)>;

    AviSoundCopy(std::shared_ptr<SoundPacketFeed> feed, int64_t frameNumerator,
                 int64_t frameDenominator);
    ~AviSoundCopy();
    AviSoundCopy(const AviSoundCopy&) = delete;
    AviSoundCopy& operator=(const AviSoundCopy&) = delete;

    int SampleRate() const { return feed_->SampleRate(); }
    bool FramesWritten(int64_t frames, const PacketWriter& write);
    bool Finish(int64_t frames, const PacketWriter& write);
    const QString& Failure() const { return failure_; }

private:
    // Writes the packets for which `due(start, end)` holds, up to the first that it does not.
    bool WriteWhile(const std::function<bool(int64_t start, int64_t end)>& due,
                    const PacketWriter& write);

    std::shared_ptr<SoundPacketFeed> feed_;
    int64_t frameNumerator_;
    int64_t frameDenominator_;
    AVPacket* next_ = nullptr;  // read, not written
    bool held_ = false;         // next_ holds a packet
    bool ended_ = false;
    QString failure_;
};

}  // namespace platform::vfw
