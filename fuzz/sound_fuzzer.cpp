// SPDX-License-Identifier: GPL-3.0-or-later
// A sound file opened for a soundtrack, on any bytes: every demuxer and decoder of FFmpeg that
// the bytes lead to, the whole sound decoded once on opening and read again through the
// resampler in uneven pieces. Nothing may crash, leak, read outside the bytes or take long, and
// the second reading gives exactly the length the first one found.
#include "platform/sound/SoundSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString reason;
    const auto sound = platform::sound::SoundSource::FromMemory(data, size, &reason);
    if (!sound) {
        if (reason.isEmpty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    if (sound->Channels() < 1 || sound->Channels() > 2 || sound->SampleRate() < 1)
        __builtin_trap();
    std::vector<int16_t> samples(size_t(1000) * size_t(sound->Channels()));
    int64_t total = 0;
    for (int64_t piece = 1;; piece = piece % 997 + 3) {
        const int64_t got = sound->Read(samples.data(), piece);
        if (got < 0) {
            if (sound->Failure().isEmpty()) __builtin_trap();
            return 0;
        }
        if (got == 0) break;
        total += got;
    }
    if (total != sound->Length()) __builtin_trap();
    return 0;
}
