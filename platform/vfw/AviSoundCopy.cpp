// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/AviSoundCopy.h"

#include "platform/vfw/AviSoundTrack.h"
#include "platform/vfw/FfmpegLibraries.h"

namespace platform::vfw {

// Copies coded sound packets from a feed to a writer callback, in step with the video frames
// written. FramesWritten and Finish turn a frame count into a sample limit and hand WriteWhile
// different tests against it. WriteWhile reads one packet ahead and keeps it in next_ between
// calls until it is due.
AviSoundCopy::AviSoundCopy(std::shared_ptr<SoundPacketFeed> feed, int64_t frameNumerator,
                           int64_t frameDenominator)
    : feed_(std::move(feed)),
      frameNumerator_(frameNumerator),
      frameDenominator_(frameDenominator),
      next_(Ffmpeg().av_packet_alloc()) {}

AviSoundCopy::~AviSoundCopy() {
    Ffmpeg().av_packet_free(&next_);
}

bool AviSoundCopy::WriteWhile(const std::function<bool(int64_t, int64_t)>& due,
                              const PacketWriter& write) {
    if (!next_)
        return false;
    for (;;) {
        // A packet that was not due in an earlier call still waits in next_, and reading now would
        // lose it.
        if (!held_ && !ended_) {
            const int got = feed_->ReadPacket(next_);
            if (got < 0) {
                failure_ = feed_->Failure();
                return false;
            }
            held_ = got > 0;
            ended_ = got == 0;
        }
        if (!held_ || !due(next_->pts, next_->pts + next_->duration))
            return true;
        const bool written = write(next_);
        Ffmpeg().av_packet_unref(next_);
        held_ = false;
        if (!written)
            return false;
    }
}

bool AviSoundCopy::FramesWritten(int64_t frames, const PacketWriter& write) {
    const int64_t end = SampleAtFrame(frames, frameNumerator_, frameDenominator_, SampleRate());
    return WriteWhile([end](int64_t, int64_t packetEnd) { return packetEnd <= end; }, write);
}

// With the limit at sample 48000, a packet from 47000 to 48152 is held back by FramesWritten but
// written here.
bool AviSoundCopy::Finish(int64_t frames, const PacketWriter& write) {
    const int64_t end = SampleAtFrame(frames, frameNumerator_, frameDenominator_, SampleRate());
    return WriteWhile([end](int64_t start, int64_t) { return start < end; }, write);
}

}  // namespace platform::vfw
