// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "platform/sound/SoundSource.h"
#include "platform/vfw/FourCC.h"
#include "platform/vfw/SoundEncoder.h"

#include <functional>

namespace vfw = platform::vfw;

namespace {
constexpr uint32_t kMp3BitsPerSecond = 192000;
}  // namespace

// Just the name changes here; OpenSoundtrackUnlessOpen later notices that it differs from
// soundOpenedFor_ and opens the new file.
void cAVICreator::SetSoundtrack(const QString& sFileName) {
    soundtrack_ = sFileName;
}

bool cAVICreator::Mp3SoundtrackAvailable() {
    return vfw::SoundEncoder::Mp3Available();
}

void cAVICreator::OpenSoundtrack(const std::atomic<bool>* stop, std::atomic<int>* percentRead) {
    // The old source and its name go first, so after a failed opening nothing counts as open and
    // the next attempt starts afresh.
    sound_.reset();
    soundOpenedFor_.clear();
    if (soundtrack_.isEmpty())
        return;
    QString reason;
    std::function<int(int)> rateFor;
    // (An MP3 file's own rate is one of them: its packets are copied as they are.)
    if (soundCodec_ == SoundCodec::Mp3)
        rateFor = [](int rate) { return vfw::SoundEncoder::NearestMp3Rate(rate); };
    std::unique_ptr<platform::sound::SoundSource> opened =
        platform::sound::SoundSource::Open(soundtrack_, &reason, stop, rateFor, percentRead);
    if (!opened)
        RaiseError(ErrorOpeningSoundtrack,
                   reason.isEmpty() ? QString() : soundtrack_ + QStringLiteral(": ") + reason);
    // What was opened, and for which codec, is recorded together after success;
    // OpenSoundtrackUnlessOpen compares both.
    sound_ = std::move(opened);
    soundOpenedFor_ = soundtrack_;
    soundOpenedAs_ = soundCodec_;
}

// A source opened earlier is reused if file and codec are still the same. A codec change needs a
// new opening because the rate choice depends on it.
void cAVICreator::OpenSoundtrackUnlessOpen() {
    if (!soundtrack_.isEmpty() && (soundOpenedFor_ != soundtrack_ || soundOpenedAs_ != soundCodec_))
        OpenSoundtrack();
}

int64_t cAVICreator::SoundtrackMilliseconds() const {
    if (!sound_)
        return 0;
    // Rounds up, so a started millisecond counts in full: at 44100 samples per second, 44100
    // samples give 1000 and 44101 give 1001.
    return (sound_->Length() * 1000 + sound_->SampleRate() - 1) / sound_->SampleRate();
}

// The sound stream of a file with a soundtrack, which is then used up: another file opens it
// again.
void cAVICreator::CreateSoundStream() {
    if (soundtrack_.isEmpty())
        return;
    // This needs an open source, so callers run OpenSoundtrackUnlessOpen first. Moving it out and
    // clearing the name together makes that call open the file again next time.
    const std::shared_ptr<platform::sound::SoundSource> sound = std::move(sound_);
    soundOpenedFor_.clear();
    vfw::AVISTREAMINFOA info{};
    info.fccType = vfw::streamtypeAUDIO;
    // With a scale of 1, the stream's time unit is one sample.
    info.dwScale = 1;
    info.dwRate = uint32_t(sound->SampleRate());
    vfw::WAVEFORMATEX format{};
    format.nChannels = uint16_t(sound->Channels());
    format.nSamplesPerSec = uint32_t(sound->SampleRate());
    // The codec the source was opened for decides, not the present setting, since its rate was
    // chosen for that codec.
    if (soundOpenedAs_ == SoundCodec::Mp3) {
        format.wFormatTag = vfw::WAVE_FORMAT_MPEGLAYER3;
        format.nBlockAlign = 1;
        format.nAvgBytesPerSec = kMp3BitsPerSecond / 8;
    } else {
        format.wFormatTag = vfw::WAVE_FORMAT_PCM;
        format.wBitsPerSample = 16;
        // Two bytes per sample and channel: stereo at 44100 gives blocks of 4 bytes and 176400
        // bytes per second.
        format.nBlockAlign = uint16_t(format.nChannels * 2);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    }
    if (vfw::AVIFileCreateStream(file_, &soundStream_, &info) < 0)
        RaiseError(ErrorCreatingStream, vfw::AVILastErrorReason());
    // Packets are copied when an MP3 source goes into an MP3 track, and then the format above
    // isn't set. Other sources, and an MP3 file for a PCM track, set the format before the feed.
    const bool copied = soundOpenedAs_ == SoundCodec::Mp3 && sound->IsMp3();
    if (copied ? vfw::AVIStreamSetSoundPackets(soundStream_, sound) < 0
               : (vfw::AVIStreamSetFormat(soundStream_, 0, &format, int32_t(sizeof format)) < 0 ||
                  vfw::AVIStreamSetSoundFeed(soundStream_, sound) < 0))
        RaiseError(ErrorCreatingStream, vfw::AVILastErrorReason());
}

// Writing a frame can also fail on reading the soundtrack, so that result gets its own error;
// other failures count as the image's.
void cAVICreator::RaiseWriteError(vfw::HRESULT result) const {
    RaiseError(result == vfw::AVIERR_FILEREAD ? ErrorReadingSoundtrack : ErrorAddingImage,
               vfw::AVILastErrorReason());
}
