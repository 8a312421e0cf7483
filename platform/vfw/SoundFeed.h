// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The samples of a soundtrack as the AVI file library takes them: 16-bit signed samples,
// interleaved by channel, at one rate, asked for a little at a time while the frames are
// written. The library asks from the thread that writes the file.

#include <QString>

#include <cstdint>

struct AVCodecParameters;
struct AVPacket;

namespace platform::vfw {

class SoundFeed {
public:
    virtual ~SoundFeed() = default;
    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;
    // Fills `into` with up to `frames` sample frames (Channels() samples each): the number
    // filled, fewer only at the end of the sound (0 once it is over), -1 when the sound cannot
    // be read on, and Failure() then says why.
    virtual int64_t Read(int16_t* into, int64_t frames) = 0;
    virtual QString Failure() const = 0;
};

// The coded packets of a sound, copied into the file as they are: MP3 frames.
class SoundPacketFeed {
public:
    virtual ~SoundPacketFeed() = default;
    virtual int SampleRate() const = 0;
    // The packets' codec, for the stream's format.
    virtual void FillParameters(AVCodecParameters* parameters) const = 0;
    // Fills `packet` with the next one, its time and duration in samples from the sound's
    // start: 1, or 0 at the end of the sound, -1 when it cannot be read on (Failure() says why).
    virtual int ReadPacket(AVPacket* packet) = 0;
    virtual QString Failure() const = 0;
};

}  // namespace platform::vfw
