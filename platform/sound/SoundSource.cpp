// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/SoundSource.h"

#include "platform/picture/PictureSource.h"
#include "platform/vfw/FfmpegLibraries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::sound {

namespace {

using vfw::Ffmpeg;

// Decodes a sound file into 16-bit samples in two passes over the same bytes. Opened first runs
// Start and Measure, which pulls the whole sound through Next to check it and count its length,
// then closes FFmpeg's objects and starts again from the first byte for the caller. Within a pass,
// the demuxer fetches bytes through ReadBytes and SeekBytes, Next moves packets into the decoder
// and frames out of it, and Convert leaves samples in pending, from which Read copies. ReadPacket
// bypasses the decoder and hands out the demuxer's packets.
constexpr int kReadBufferBytes = 64 * 1024;
constexpr int kMostChannels = 64;

QString ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Ffmpeg().av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// The demuxers that read further files (playlists, concatenation lists) are given none.
int RefuseFurtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

// One pass over the sound: the demuxer over our reader, the decoder and the resampler.
struct SoundSource::Decoding {
    std::unique_ptr<picture::PictureSource> bytes;
    const std::atomic<bool>* stop = nullptr;
    // While the sound is measured: the part of the file read so far, in percent.
    std::atomic<int>* percentRead = nullptr;
    int64_t offset = 0;  // where the demuxer reads next

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    // 0 until the first frame is decoded. Close leaves it and channels alone, so that the second
    // pass can be held to what the first one found.
    int rate = 0;         // of the samples given
    std::function<int(int)> rateFor;  // of the sound's rate; none: the sound's own
    int inRate = 0;       // of the decoder's samples
    int channels = 0;
    int inFormat = -1;
    int inChannels = 0;
    bool flushing = false;  // the demuxer is at its end: the decoder gives what it still holds
    bool ended = false;

    // Interleaved, so its size is a multiple of channels; pendingAt counts single samples, not
    // sample frames.
    std::vector<int16_t> pending;  // resampled, not yet read
    size_t pendingAt = 0;
    int64_t length = 0;
    QString failure;

    // Runs before the members are destroyed, so bytes is still there should FFmpeg call back while
    // it closes.
    ~Decoding() { Close(); }

    // Relaxed order is enough, as the flag stands for itself and no other data is handed over with
    // it.
    bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }

    // FFmpeg's read callback. An end of file has to be reported as AVERROR_EOF, since a plain 0 is
    // not a valid answer from such a callback, and a set stop flag makes the running FFmpeg call
    // fail instead of reading on.
    static int ReadBytes(void* opaque, uint8_t* to, int size) {
        auto* self = static_cast<Decoding*>(opaque);
        if (self->Stopped())
            return AVERROR_EXIT;
        const int64_t n = self->bytes->ReadAt(self->offset, to, size);
        if (n < 0)
            return AVERROR(EIO);
        if (n == 0)
            return AVERROR_EOF;
        self->offset += n;
        self->ShowPercentRead();
        return int(n);
    }

    void ShowPercentRead() const {
        const int64_t size = bytes->Size();
        if (!percentRead || size <= 0)
            return;
        // For example, 65536 bytes read of 400000 give 16 percent. The clamp keeps the value in
        // range if the offset is beyond the size.
        const int percent = int(std::clamp<int64_t>(offset * 100 / size, 0, 100));
        // A demuxer that looks back does not take the bar back.
        if (percent > percentRead->load(std::memory_order_relaxed))
            percentRead->store(percent, std::memory_order_relaxed);
    }

    // FFmpeg's seek callback. It only moves offset; the next ReadBytes uses the new place.
    // AVSEEK_SIZE asks for the size and must leave the offset as it is, and AVSEEK_FORCE is a flag
    // mixed into whence, so it is masked off before the switch.
    static int64_t SeekBytes(void* opaque, int64_t to, int whence) {
        auto* self = static_cast<Decoding*>(opaque);
        const int64_t size = self->bytes->Size();
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: break;
        case SEEK_CUR: to += self->offset; break;
        case SEEK_END: to += size; break;
        default: return AVERROR(EINVAL);
        }
        if (to < 0)
            return AVERROR(EINVAL);
        self->offset = to;
        return to;
    }

    // Frees the FFmpeg objects and resets the state of one pass, so that Start can run again from
    // offset 0. It also cleans up after a Start that failed half way, as the pointers not yet set
    // are null. What the first pass learnt (rate, channels, length) stays.
    void Close() {
        const vfw::FfmpegLibraries& ffmpeg = Ffmpeg();
        ffmpeg.swr_free(&resampler);
        ffmpeg.av_frame_free(&frame);
        ffmpeg.av_packet_free(&packet);
        ffmpeg.avcodec_free_context(&codec);
        // The demuxer goes before io, which it reads through. With custom I/O it does not free io
        // itself.
        if (format)
            ffmpeg.avformat_close_input(&format);
        if (io) {
            // The buffer is freed through io, because FFmpeg may have replaced the one that Start
            // allocated, and avio_context_free leaves the buffer to its caller.
            ffmpeg.av_freep(&io->buffer);
            ffmpeg.avio_context_free(&io);
        }
        pending.clear();
        pendingAt = 0;
        offset = 0;
        flushing = ended = false;
        inFormat = -1;
    }

    // Opens the demuxer, its sound stream and the decoder, from the file's start.
    bool Start(QString* reason) {
        const vfw::FfmpegLibraries& ffmpeg = Ffmpeg();
        auto* buffer = static_cast<uint8_t*>(ffmpeg.av_malloc(kReadBufferBytes));
        // FFmpeg keeps this as the callbacks' opaque pointer, so a Decoding must not move in
        // memory while it is open; it is held by a unique_ptr throughout.
        io = buffer ? ffmpeg.avio_alloc_context(buffer, kReadBufferBytes, 0, this, ReadBytes,
                                                nullptr, SeekBytes)
                    : nullptr;
        format = io ? ffmpeg.avformat_alloc_context() : nullptr;
        packet = ffmpeg.av_packet_alloc();
        frame = ffmpeg.av_frame_alloc();
        if (!io || !format || !packet || !frame) {
            // Without io nobody else owns the buffer. Once io exists, Close frees it.
            if (!io)
                ffmpeg.av_freep(&buffer);
            *reason = QStringLiteral("there is not enough memory to read it");
            return false;
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Has to be set before the input is opened, as a demuxer may ask for further files while
        // it reads the header.
        format->io_open = RefuseFurtherFiles;
        if (ffmpeg.avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
            format = nullptr;  // freed by the failed call
            *reason = Stopped() ? QString() : QStringLiteral("it is not a sound file");
            return false;
        }
        // A failure here does not end the opening by itself: the stream search and the decoder
        // below decide whether the file can be used. Only a stop ends it at once, with the empty
        // reason that tells the caller so.
        if (ffmpeg.avformat_find_stream_info(format, nullptr) < 0 && Stopped()) {
            reason->clear();
            return false;
        }
        // The stream first, then its decoder: a sound that no decoder here takes is told apart
        // from a file without sound.
        streamIndex = ffmpeg.av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (streamIndex < 0) {
            *reason = QStringLiteral("it holds no sound");
            return false;
        }
        const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
        const AVCodec* decoder = ffmpeg.avcodec_find_decoder(parameters->codec_id);
        if (!decoder) {
            *reason = QStringLiteral("its sound (%1) cannot be decoded here")
                          .arg(QString::fromUtf8(ffmpeg.avcodec_get_name(parameters->codec_id)));
            return false;
        }
        codec = ffmpeg.avcodec_alloc_context3(decoder);
        if (!codec || ffmpeg.avcodec_parameters_to_context(codec, parameters) < 0) {
            *reason = QStringLiteral("there is not enough memory to read it");
            return false;
        }
        // One thread, so decoding runs on the caller's and no frames are held back in worker
        // threads.
        codec->thread_count = 1;
        // Packets go to the decoder with the times the demuxer gave them, so it has to know the
        // unit of those times.
        codec->pkt_timebase = format->streams[streamIndex]->time_base;
        if (ffmpeg.avcodec_open2(codec, decoder, nullptr) < 0) {
            *reason = QStringLiteral("its sound (%1) cannot be decoded")
                          .arg(QString::fromUtf8(decoder->name));
            return false;
        }
        return true;
    }

    // Sets the resampler up for the decoder's first frame; every later frame must match it.
    bool Resampler(const AVFrame* decoded) {
        const vfw::FfmpegLibraries& ffmpeg = Ffmpeg();
        const int frameChannels = decoded->ch_layout.nb_channels;
        // The resampler was built for one format, channel count and rate, and would misread
        // samples of another kind, so a change part way is a failure.
        if (resampler) {
            if (decoded->format == inFormat && frameChannels == inChannels &&
                decoded->sample_rate == inRate)
                return true;
            failure = QStringLiteral("its sound changes its kind part way");
            return false;
        }
        if (decoded->sample_rate < 1 || decoded->sample_rate > kHighestRate) {
            failure = QStringLiteral("its sample rate (%1 Hz) is not supported")
                          .arg(decoded->sample_rate);
            return false;
        }
        if (frameChannels < 1 || frameChannels > kMostChannels) {
            failure = QStringLiteral("its %1 channels are not supported").arg(frameChannels);
            return false;
        }
        // The rate is chosen only now, from a decoded frame, because rateFor needs the sound's own
        // rate. Its answer goes through the same limits as the file's rate.
        const int outRate = rateFor ? rateFor(decoded->sample_rate) : decoded->sample_rate;
        if (outRate < 1 || outRate > kHighestRate) {
            failure = QStringLiteral("its sound cannot be converted");
            return false;
        }
        // In the second pass rate is already set. The caller may rely on the rate and channels
        // found in the first, and length is counted at that rate, so a different result is
        // refused.
        if (rate != 0 && (outRate != rate || std::min(frameChannels, 2) != channels)) {
            failure = QStringLiteral("its sound changed since it was opened");
            return false;
        }
        rate = outRate;
        inRate = decoded->sample_rate;
        // Mono stays at one channel; six channels, for instance, are mixed down to two.
        channels = std::min(frameChannels, 2);
        inFormat = decoded->format;
        inChannels = frameChannels;
        AVChannelLayout in{};
        AVChannelLayout out{};
        // A layout of unspecified order has a channel count but no positions, so the usual layout
        // for that count stands in for it. Otherwise in is a shallow copy that shares the frame's
        // data, which is why only the default layout is released below.
        if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            ffmpeg.av_channel_layout_default(&in, frameChannels);
        else
            in = decoded->ch_layout;  // only read
        ffmpeg.av_channel_layout_default(&out, channels);
        const int made = ffmpeg.swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, rate,
                                                    &in, AVSampleFormat(inFormat), inRate, 0,
                                                    nullptr);
        if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            ffmpeg.av_channel_layout_uninit(&in);
        ffmpeg.av_channel_layout_uninit(&out);
        if (made < 0 || ffmpeg.swr_init(resampler) < 0) {
            failure = QStringLiteral("its sound cannot be converted");
            return false;
        }
        return true;
    }

    // Resamples `decoded` (null: what the resampler still holds) into `pending`.
    bool Convert(const AVFrame* decoded) {
        const vfw::FfmpegLibraries& ffmpeg = Ffmpeg();
        const int in = decoded ? decoded->nb_samples : 0;
        // Upper bound for the output: new samples plus those the resampler holds back, at the new
        // rate, with 32 to spare for rounding. A frame of 1152 samples from 44100 to 48000 Hz,
        // with nothing held back, gives 1253 + 32 = 1285.
        const int64_t room =
            (int64_t(in) + ffmpeg.swr_get_delay(resampler, inRate)) * rate / inRate + 32;
        // Keeps room within an int for swr_convert, and also the byte count of two 16-bit
        // channels, which is four times room.
        if (room > INT32_MAX / 4) {
            failure = QStringLiteral("its sound cannot be converted");
            return false;
        }
        pending.resize(size_t(room) * size_t(channels));
        pendingAt = 0;
        auto* out = reinterpret_cast<uint8_t*>(pending.data());
        const int made = ffmpeg.swr_convert(
            resampler, &out, int(room),
            decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr, in);
        if (made < 0) {
            failure = QStringLiteral("its sound cannot be converted");
            return false;
        }
        // Shrinks to what was really made, which may be nothing while the resampler is still
        // filling up.
        pending.resize(size_t(made) * size_t(channels));
        return true;
    }

    // The next packet of the sound stream, its times in samples from the first one.
    int64_t packetSamples = 0;  // the sound's samples in the packets read
    // Returns 1 with a packet that the caller must release, 0 at the end and -1 with failure set.
    // It needs rate, which the measuring pass has found by then.
    int NextPacket(AVPacket* into) {
        const vfw::FfmpegLibraries& ffmpeg = Ffmpeg();
        for (;;) {
            if (Stopped()) {
                failure = QStringLiteral("reading it was stopped");
                return -1;
            }
            const int read = ffmpeg.av_read_frame(format, into);
            if (read == AVERROR_EOF)
                return 0;
            if (read < 0) {
                failure = QStringLiteral("it cannot be read (%1)").arg(ErrorText(read));
                return -1;
            }
            const AVStream* stream = format->streams[streamIndex];
            // Packets of other streams, such as a cover picture, and empty ones are dropped
            // without advancing the time.
            if (into->stream_index != streamIndex || into->size <= 0) {
                ffmpeg.av_packet_unref(into);
                continue;
            }
            // With a time base of 1/1000 and a rate of 48000, a duration of 24 becomes 1152
            // samples, so successive packets start at 0, 1152, 2304.
            const int64_t duration = ffmpeg.av_rescale_q(into->duration, stream->time_base,
                                                         AVRational{1, rate});
            if (duration <= 0) {
                ffmpeg.av_packet_unref(into);
                failure = QStringLiteral("its sound has a frame without a length");
                return -1;
            }
            // The file's own times are replaced by a running sum, so the packets follow each other
            // without gaps whatever the file says.
            into->pts = into->dts = packetSamples;
            into->duration = duration;
            packetSamples += duration;
            return 1;
        }
    }

    // Decodes until `pending` holds samples: 1, or 0 at the end of the sound, -1 on failure.
    int Next() {
        const vfw::FfmpegLibraries& ffmpeg = Ffmpeg();
        while (!ended) {
            if (Stopped()) {
                failure = QStringLiteral("reading it was stopped");
                return -1;
            }
            const int received = ffmpeg.avcodec_receive_frame(codec, frame);
            if (received == 0) {
                const bool converted = Resampler(frame) && Convert(frame);
                ffmpeg.av_frame_unref(frame);
                if (!converted)
                    return -1;
                // The resampler may have kept the whole frame to itself; go on until there is
                // something to give.
                if (!pending.empty())
                    return 1;
                continue;
            }
            if (received == AVERROR_EOF) {
                // Set before the last conversion, so that the call after it returns 0 and the
                // resampler is not drained twice. Without a resampler no frame was ever decoded,
                // and nothing is left to drain.
                ended = true;
                if (resampler && !Convert(nullptr))
                    return -1;
                return pending.empty() ? 0 : 1;
            }
            if (received != AVERROR(EAGAIN)) {
                failure = QStringLiteral("its sound cannot be decoded (%1)").arg(ErrorText(received));
                return -1;
            }
            if (flushing) {
                // A decoder that still wants data after its end gives nothing more.
                ended = true;
                return 0;
            }
            const int read = ffmpeg.av_read_frame(format, packet);
            if (read == AVERROR_EOF) {
                flushing = true;
                // A null packet tells the decoder that no more data comes; it then gives the
                // frames it still holds and reports AVERROR_EOF.
                ffmpeg.avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (read < 0) {
                failure = Stopped() ? QStringLiteral("reading it was stopped")
                                    : QStringLiteral("it cannot be read (%1)").arg(ErrorText(read));
                return -1;
            }
            int sent = 0;
            if (packet->stream_index == streamIndex)
                sent = ffmpeg.avcodec_send_packet(codec, packet);
            ffmpeg.av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                failure = QStringLiteral("its sound cannot be decoded (%1)").arg(ErrorText(sent));
                return -1;
            }
        }
        return 0;
    }

    // The sample frames that the file's headers promise, -1 where they promise nothing.
    int64_t Promised() const {
        const AVStream* stream = format->streams[streamIndex];
        if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
            stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 || rate <= 0)
            return -1;
        return Ffmpeg().av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
    }

    // Whether a RIFF file (WAV) holds fewer bytes than its header gives it; the WAV reader
    // takes the file's size instead without a word.
    bool RiffCutShort() const {
        // Reads straight from bytes, so the demuxer's offset is not disturbed.
        uint8_t head[8];
        if (bytes->ReadAt(0, head, sizeof head) != int64_t(sizeof head) ||
            std::memcmp(head, "RIFF", 4) != 0)
            return false;
        // The size is stored low byte first and leaves out the first 8 bytes of the file. The
        // bytes 24 08 00 00 (hexadecimal) mean 2084, so a file of fewer than 2092 bytes is cut
        // short.
        const uint32_t size = uint32_t(head[4]) | uint32_t(head[5]) << 8 |
                              uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
        // 0 and all ones: written while the length was not known yet.
        return size != 0 && size != UINT32_MAX && int64_t(size) + 8 > bytes->Size();
    }

    // 110250 sample frames at 44100 Hz are reported as 2.5 s.
    QString CutShort(int64_t frames) const {
        return QStringLiteral("it is cut short: it holds %1 s of sound, less than its header "
                              "announces")
            .arg(rate > 0 ? double(frames) / rate : 0.0, 0, 'f', 1);
    }

    // Decodes the whole sound once: its length, and whether all of it is there.
    bool Measure(QString* reason) {
        int64_t largestFrame = 0;
        for (int got; (got = Next()) != 0;) {
            if (got < 0) {
                // A file cut inside a sample ends in a part of one, which a decoder refuses.
                *reason = Stopped()        ? QString()
                          : RiffCutShort() ? CutShort(length)
                                           : failure;
                return false;
            }
            // Next returned 1, so pending is not empty and channels has been set by Resampler.
            const int64_t frames = int64_t(pending.size()) / channels;
            largestFrame = std::max(largestFrame, frames);
            length += frames;
            pending.clear();
            // Checked while decoding, so an overlong file is refused as soon as it passes the
            // limit. Exactly ten hours still pass.
            if (length > kLongestSeconds * rate) {
                *reason = QStringLiteral("it lasts longer than %1 hours").arg(kLongestSeconds / 3600);
                return false;
            }
        }
        if (length == 0) {
            *reason = QStringLiteral("it holds no sound");
            return false;
        }
        // Encoders' delay and padding make a whole file up to about two frames shorter than
        // its header says.
        const int64_t promised = Promised();
        // The shortfall allowed is two of the largest frames plus a tenth of a second. At 44100 Hz
        // with frames of 1152 that is 2304 + 4410 = 6714, so a promise of 441000 is kept by 434286
        // or more.
        if (RiffCutShort() || (promised > 0 && length + 2 * largestFrame + rate / 10 < promised)) {
            *reason = CutShort(length);
            return false;
        }
        return true;
    }
};

SoundSource::SoundSource(std::unique_ptr<Decoding> decoding) : decoding_(std::move(decoding)) {}

// Defined here because the header only declares Decoding, and the unique_ptr needs the whole type
// to delete it.
SoundSource::~SoundSource() = default;

namespace {

// Gives a source that is checked, measured and back at its start, or null with reason. On any
// failure the Decoding's destructor closes what was open.
std::unique_ptr<SoundSource::Decoding> Opened(std::unique_ptr<picture::PictureSource> bytes,
                                              QString* reason, const std::atomic<bool>* stop,
                                              std::function<int(int)> rateFor,
                                              std::atomic<int>* percentRead) {
    auto decoding = std::make_unique<SoundSource::Decoding>();
    decoding->bytes = std::move(bytes);
    decoding->stop = stop;
    decoding->rateFor = std::move(rateFor);
    decoding->percentRead = percentRead;
    if (!decoding->Start(reason) || !decoding->Measure(reason))
        return nullptr;
    // Only the measuring pass reports progress. The caller's counter is not touched after this, so
    // it need not outlive the opening, unlike the stop flag, which later reads still look at.
    decoding->percentRead = nullptr;
    // Start overwrites the FFmpeg pointers and reads on from offset, so the first pass has to be
    // closed before it runs again.
    decoding->Close();
    const int64_t length = decoding->length;
    if (!decoding->Start(reason))
        return nullptr;
    decoding->length = length;
    return decoding;
}

}  // namespace

std::unique_ptr<SoundSource> SoundSource::Open(const QString& path, QString* reason,
                                               const std::atomic<bool>* stop,
                                               std::function<int(int)> rateFor,
                                               std::atomic<int>* percentRead) {
    // Cleared first, so that null with an empty reason can mean that the opening was stopped.
    reason->clear();
    auto bytes = picture::PictureSource::OpenFile(path, reason);
    if (!bytes)
        return nullptr;
    auto decoding = Opened(std::move(bytes), reason, stop, std::move(rateFor), percentRead);
    return decoding ? std::unique_ptr<SoundSource>(new SoundSource(std::move(decoding))) : nullptr;
}

std::unique_ptr<SoundSource> SoundSource::FromMemory(const uint8_t* data, size_t size,
                                                     QString* reason) {
    reason->clear();
    auto decoding =
        Opened(picture::PictureSource::FromMemory(data, size), reason, nullptr, {}, nullptr);
    return decoding ? std::unique_ptr<SoundSource>(new SoundSource(std::move(decoding))) : nullptr;
}

int SoundSource::SampleRate() const {
    return decoding_->rate;
}

int SoundSource::Channels() const {
    return decoding_->channels;
}

int64_t SoundSource::Length() const {
    return decoding_->length;
}

// Returns fewer frames than asked only at the end of the sound, then 0. A failure gives -1 even if
// this call has already copied some frames.
int64_t SoundSource::Read(int16_t* into, int64_t frames) {
    Decoding& d = *decoding_;
    const size_t channels = size_t(d.channels);
    int64_t filled = 0;
    while (filled < frames) {
        if (d.pendingAt == d.pending.size()) {
            const int got = d.Next();
            if (got < 0)
                return -1;
            if (got == 0)
                break;
        }
        const int64_t available = int64_t(d.pending.size() - d.pendingAt) / int64_t(channels);
        // If 1000 frames are asked for and 1152 are pending, 152 stay for the next call, which
        // uses them up before it decodes more.
        const int64_t taken = std::min(available, frames - filled);
        std::copy_n(d.pending.data() + d.pendingAt, size_t(taken) * channels,
                    into + size_t(filled) * channels);
        d.pendingAt += size_t(taken) * channels;
        filled += taken;
    }
    return filled;
}

// Set by reading after the opening; the reasons for a refused opening go to the caller's reason
// instead.
QString SoundSource::Failure() const {
    return decoding_->failure;
}

bool SoundSource::IsMp3() const {
    // The demuxer is open for the whole life of a SoundSource, as one is made only after the
    // second Start succeeded.
    const Decoding& d = *decoding_;
    return d.format->streams[d.streamIndex]->codecpar->codec_id == AV_CODEC_ID_MP3;
}

void SoundSource::FillParameters(AVCodecParameters* parameters) const {
    const Decoding& d = *decoding_;
    Ffmpeg().avcodec_parameters_copy(parameters, d.format->streams[d.streamIndex]->codecpar);
    parameters->codec_tag = 0;  // the AVI writer's own
}

int SoundSource::ReadPacket(AVPacket* packet) {
    return decoding_->NextPacket(packet);
}

}  // namespace platform::sound
