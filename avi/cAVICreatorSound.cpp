// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "platform/sound/SoundSource.h"
#include "platform/vfw/FourCC.h"

namespace vfw = platform::vfw;

void cAVICreator::SetSoundtrack(const QString& sFileName) {
    soundtrack_ = sFileName;
}

void cAVICreator::OpenSoundtrack(const std::atomic<bool>* stop) {
    sound_.reset();
    soundOpenedFor_.clear();
    if (soundtrack_.isEmpty())
        return;
    QString reason;
    std::unique_ptr<platform::sound::SoundSource> opened =
        platform::sound::SoundSource::Open(soundtrack_, &reason, stop);
    if (!opened)
        RaiseError(ErrorOpeningSoundtrack,
                   reason.isEmpty() ? QString() : soundtrack_ + QStringLiteral(": ") + reason);
    sound_ = std::move(opened);
    soundOpenedFor_ = soundtrack_;
}

int64_t cAVICreator::SoundtrackMilliseconds() const {
    if (!sound_)
        return 0;
    return (sound_->Length() * 1000 + sound_->SampleRate() - 1) / sound_->SampleRate();
}

// The sound stream of a file with a soundtrack, which is then used up: another file opens it
// again.
void cAVICreator::CreateSoundStream() {
    if (soundtrack_.isEmpty())
        return;
    const std::shared_ptr<platform::sound::SoundSource> sound = std::move(sound_);
    soundOpenedFor_.clear();
    vfw::AVISTREAMINFOA info{};
    info.fccType = vfw::streamtypeAUDIO;
    info.dwScale = 1;
    info.dwRate = uint32_t(sound->SampleRate());
    vfw::WAVEFORMATEX format{};
    format.wFormatTag = vfw::WAVE_FORMAT_PCM;
    format.nChannels = uint16_t(sound->Channels());
    format.nSamplesPerSec = uint32_t(sound->SampleRate());
    format.wBitsPerSample = 16;
    format.nBlockAlign = uint16_t(format.nChannels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (vfw::AVIFileCreateStream(file_, &soundStream_, &info) < 0 ||
        vfw::AVIStreamSetFormat(soundStream_, 0, &format, int32_t(sizeof format)) < 0 ||
        vfw::AVIStreamSetSoundFeed(soundStream_, sound) < 0)
        RaiseError(ErrorCreatingStream, vfw::AVILastErrorReason());
}

void cAVICreator::RaiseWriteError(vfw::HRESULT result) const {
    RaiseError(result == vfw::AVIERR_FILEREAD ? ErrorReadingSoundtrack : ErrorAddingImage,
               vfw::AVILastErrorReason());
}
