// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sound stream of an AVI file, written between its frames: after each frame's chunk, the
// sound up to that frame's end, less the last half second, which is held back until the end is
// known, so that a sound cut at the end of the last frame can be faded out there. Sound is
// written in chunks of at least a twentieth of a second, however short the frames. At the end
// the sound is cut at the end of the last frame, faded out over its last half second, or padded
// with silence when it is shorter.

#include "platform/vfw/SoundFeed.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::vfw {

// The sample at `rate` at which frame `frames` begins, under frames of `numerator` /
// `denominator` seconds each: floor(frames * duration * rate).
int64_t SampleAtFrame(int64_t frames, int64_t numerator, int64_t denominator, int rate);

class AviSoundTrack {
public:
    // Writes one chunk of `frames` sample frames beginning at sample `first`; false when the
    // file cannot take it.
    using ChunkWriter =
        std::function<bool(const int16_t* samples, int64_t first, int64_t frames)>;

    // Sound from `feed`, under frames of `frameNumerator` / `frameDenominator` seconds each
    // (both above zero).
    AviSoundTrack(std::shared_ptr<SoundFeed> feed, int64_t frameNumerator,
                  int64_t frameDenominator);

    int SampleRate() const { return rate_; }
    int Channels() const { return channels_; }
    int64_t SampleAtFrame(int64_t frames) const {
        return vfw::SampleAtFrame(frames, frameNumerator_, frameDenominator_, rate_);
    }

    // Frames up to `frames` are written: writes the sound that goes with them.
    bool FramesWritten(int64_t frames, const ChunkWriter& write);
    // The video ends after `frames` frames: writes the rest of the sound up to there.
    bool Finish(int64_t frames, const ChunkWriter& write);

    // Why the sound could not be read on (empty while it could).
    const QString& Failure() const { return failure_; }

    // How long the end is faded out, in milliseconds, and the shortest chunk.
    static constexpr int kFadeMilliseconds = 500;
    static constexpr int kShortestChunkMilliseconds = 50;

private:
    // Reads until `pending_` reaches sample `end` or the sound ends.
    bool ReadUpTo(int64_t end);
    // Writes the pending samples up to sample `end`, in chunks of at most one second.
    bool WriteUpTo(int64_t end, const ChunkWriter& write);

    std::shared_ptr<SoundFeed> feed_;
    int64_t frameNumerator_;
    int64_t frameDenominator_;
    int rate_;
    int channels_;
    int64_t written_ = 0;          // samples written
    std::vector<int16_t> pending_;  // read, not written: from sample written_ on
    bool soundEnded_ = false;
    QString failure_;
};

}  // namespace platform::vfw
