// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/AviSoundTrack.h"

#include <algorithm>

namespace platform::vfw {

// Keeps a sound stream in step with video frames, passing 16-bit samples from a feed through the
// buffer pending_ to a writer callback. FramesWritten reads up to the frames' end but writes half
// a second less, so that Finish still holds the samples it may have to fade. Positions count
// samples per channel, and pending_ begins at sample written_, so the two must change together.
AviSoundTrack::AviSoundTrack(std::shared_ptr<SoundFeed> feed, int64_t frameNumerator,
                             int64_t frameDenominator)
    : feed_(std::move(feed)),
      frameNumerator_(frameNumerator),
      frameDenominator_(frameDenominator),
      rate_(feed_->SampleRate()),
      channels_(feed_->Channels()) {}

int64_t SampleAtFrame(int64_t frames, int64_t numerator, int64_t denominator, int rate) {
    // The product is taken in 128 bits so that long files do not overflow it. Ten frames of
    // 1001/30000 s at 48000 Hz give sample 16016.
    return int64_t(__int128(std::max<int64_t>(frames, 0)) * numerator * rate / denominator);
}

bool AviSoundTrack::ReadUpTo(int64_t end) {
    const int64_t held = int64_t(pending_.size()) / channels_;
    const int64_t wanted = end - written_ - held;
    if (wanted <= 0 || soundEnded_)
        return true;
    // The buffer grows first so that the feed writes straight behind the held samples; it is then
    // cut back to what really came.
    pending_.resize(size_t(held + wanted) * size_t(channels_));
    const int64_t got = feed_->Read(pending_.data() + size_t(held) * size_t(channels_), wanted);
    if (got < 0) {
        failure_ = feed_->Failure();
        pending_.resize(size_t(held) * size_t(channels_));
        return false;
    }
    soundEnded_ = got < wanted;
    pending_.resize(size_t(held + got) * size_t(channels_));
    return true;
}

bool AviSoundTrack::WriteUpTo(int64_t end, const ChunkWriter& write) {
    const int64_t available = int64_t(pending_.size()) / channels_;
    const int64_t count = std::min(end - written_, available);
    int64_t done = 0;
    while (done < count) {
        const int64_t piece = std::min<int64_t>(count - done, rate_);
        if (!write(pending_.data() + size_t(done) * size_t(channels_), written_ + done, piece))
            return false;
        done += piece;
    }
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(done * channels_));
    written_ += done;
    return true;
}

bool AviSoundTrack::FramesWritten(int64_t frames, const ChunkWriter& write) {
    const int64_t end = SampleAtFrame(frames);
    const int64_t due = end - int64_t(rate_) * kFadeMilliseconds / 1000;
    // At 48000 Hz the shortest chunk is 2400 samples; a smaller share waits for a later call.
    if (due - written_ < int64_t(rate_) * kShortestChunkMilliseconds / 1000)
        return true;
    return ReadUpTo(end) && WriteUpTo(due, write);
}

bool AviSoundTrack::Finish(int64_t frames, const ChunkWriter& write) {
    const int64_t end = SampleAtFrame(frames);
    const bool read = ReadUpTo(end);
    // One more sample tells whether the sound goes on past the end: it is cut there.
    int16_t next[2];
    const bool cut = read && !soundEnded_ && feed_->Read(next, 1) == 1;
    const int64_t held = int64_t(pending_.size()) / channels_;
    if (cut) {
        const int64_t fade = std::min<int64_t>(int64_t(rate_) * kFadeMilliseconds / 1000, held);
        for (int64_t at = held - fade; at < held; ++at) {
            // The gain falls in equal steps to exactly 0 on the last sample: with a fade of 24000
            // it starts at 23999/24000.
            const double gain = double(held - at - 1) / double(fade);
            for (int c = 0; c < channels_; ++c) {
                int16_t& sample = pending_[size_t(at) * size_t(channels_) + size_t(c)];
                sample = int16_t(double(sample) * gain);
            }
        }
    }
    // Silence where the sound is shorter than the frames, or could not be read on.
    pending_.resize(size_t(std::max<int64_t>(end - written_, held)) * size_t(channels_), 0);
    // Writing comes first, so that after a failed read the held sound and the silence still go
    // out, though the result is false.
    return WriteUpTo(end, write) && read;
}

}  // namespace platform::vfw
