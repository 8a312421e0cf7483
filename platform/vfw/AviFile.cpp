// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/AviFile.h"

#include "platform/core/LargeBlocks.h"

#include "platform/vfw/AviChunkMeasure.h"
#include "platform/vfw/AviHeaderLayout.h"
#include "platform/vfw/AviHeaderRecords.h"
#include "platform/vfw/AviOutput.h"
#include "platform/vfw/AviSoundCopy.h"
#include "platform/vfw/AviSoundTrack.h"
#include "platform/vfw/SoundEncoder.h"
#include "platform/vfw/CompressorTable.h"
#include "platform/vfw/FfmpegLibraries.h"
#include "platform/vfw/FourCC.h"
#include "platform/vfw/FrameEncoder.h"
#include "platform/vfw/FrameWorker.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform::vfw {

namespace {

thread_local QString lastReason;
thread_local DataLost dataLost = DataLost::Nothing;

// A loss of the file outweighs one of frames, and keeps its reason.
void LoseData(DataLost what, const QString& reason) {
    if (what < dataLost)
        return;
    lastReason = reason;
    dataLost = what;
}

HRESULT Fail(HRESULT result, const QString& reason) {
    lastReason = reason;
    return result;
}

// The stream name's bytes up to the first zero byte, as text (invalid UTF-8 is replaced).
QString StreamName(const AVISTREAMINFOA& info) {
    const size_t length = strnlen(info.szName, sizeof info.szName);
    return QString::fromUtf8(info.szName, qsizetype(length));
}

}  // namespace

class AviFile {
public:
    int references = 1;
    AviOutput output;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVStream* soundStream = nullptr;              // where the file has one
    std::unique_ptr<AviSoundTrack> sound;         // once its feed is set
    std::unique_ptr<SoundEncoder> soundEncoder;   // of a sound stored as MP3
    std::unique_ptr<AviSoundCopy> soundCopy;      // of a sound whose packets are copied
    int soundRate = 0;
    int64_t framesWritten = 0;                    // frame chunks, the empty ones included
    bool soundFailureReported = false;            // a call returned that the sound failed
    AVISTREAMINFOA info{};
    AVRational frameDuration{1, 1};  // seconds a frame is shown, as the encoder is told
    AviHeaderLayout layout;          // once the header is written
    AviChunkMeasure measure;         // of the frames' chunks
    uint32_t uncompressedImageSize = 0;  // of uncompressed frames: rows padded to 4 bytes
    bool headerWritten = false;
    bool replaceExisting = true;
    bool discarded = false;
    bool writeFailureReported = false;  // a call returned that the file cannot be written
    std::vector<gdi::RGBQUAD> colourTable;  // of uncompressed 8-bit frames, for the format

    ~AviFile() {
        if (format) {
            format->pb = nullptr;  // owned by `output`
            Ffmpeg().avformat_free_context(format);
        }
    }

    // Completes the file and puts it in place; a file that never got its format, or that was
    // discarded, is dropped. A file that had its format but cannot be completed is data lost,
    // unless a call already returned that it cannot be written.
    void Finish() {
        if (!headerWritten || discarded) {
            output.Discard();
            return;
        }
        bool soundWritten = true;
        if ((sound && (!sound->Finish(framesWritten, WriteSound()) ||
                       (soundEncoder && !soundEncoder->Flush(SoundPacketWriter())))) ||
            (soundCopy && !soundCopy->Finish(framesWritten, SoundPacketWriter()))) {
            soundWritten = !SoundReadFailure().isEmpty() && !output.Failed();
            if (soundWritten && !soundFailureReported)
                LoseData(DataLost::Sound, SoundFailure());
        }
        const bool completed =
            soundWritten && Ffmpeg().av_write_trailer(format) >= 0 && PatchHeaders();
        if (completed && output.Commit(replaceExisting))
            return;
        if (!completed)
            output.Discard();
        if (completed && !output.CommitFailure().isEmpty())
            LoseData(DataLost::File,
                     QStringLiteral("the AVI file cannot be put in place: %1; the new file was "
                                    "not kept")
                         .arg(output.CommitFailure()));
        else if (!writeFailureReported)
            LoseData(DataLost::File,
                     QStringLiteral("the AVI file cannot be completed (is the disk full?)"));
    }

    // Writes one packet of the video stream as its next chunk, and measures it; then the sound
    // that goes with the frames written.
    bool Write(AVPacket* packet) {
        const int64_t index = packet->dts;
        const int64_t size = packet->size;
        const int64_t before = Position();
        if (Ffmpeg().av_write_frame(format, packet) < 0)
            return false;
        measure.Written(index, size, Position() - before);
        framesWritten = std::max(framesWritten, index + 1);
        return (!sound || sound->FramesWritten(framesWritten, WriteSound())) &&
               (!soundCopy || soundCopy->FramesWritten(framesWritten, SoundPacketWriter()));
    }

    // Why the sound could not be read on; empty while it could.
    QString SoundReadFailure() const {
        return sound ? sound->Failure() : soundCopy ? soundCopy->Failure() : QString();
    }
    QString SoundFailure() const {
        return QStringLiteral("the soundtrack cannot be read on: %1").arg(SoundReadFailure());
    }

    // Writes one packet of the sound stream, its times in samples, as a chunk, and measures it.
    bool WriteSoundPacket(AVPacket* packet) {
        const FfmpegLibraries& ffmpeg = Ffmpeg();
        const AVRational perSample{1, soundRate};
        packet->stream_index = soundStream->index;
        ffmpeg.av_packet_rescale_ts(packet, perSample, soundStream->time_base);
        const int64_t size = packet->size;
        const int64_t before = Position();
        if (ffmpeg.av_write_frame(format, packet) < 0)
            return false;
        measure.SoundWritten(size, Position() - before);
        return true;
    }
    SoundEncoder::PacketSink SoundPacketWriter() {
        return [this](AVPacket* packet) { return WriteSoundPacket(packet); };
    }

    // Writes samples of the sound stream: as they are, or through its encoder.
    AviSoundTrack::ChunkWriter WriteSound() {
        return [this](const int16_t* samples, int64_t first, int64_t frames) {
            if (soundEncoder)
                return soundEncoder->Encode(samples, frames, SoundPacketWriter());
            const FfmpegLibraries& ffmpeg = Ffmpeg();
            const int size = int(frames * sound->Channels() * int64_t(sizeof(int16_t)));
            AVPacket* packet = ffmpeg.av_packet_alloc();
            if (!packet || ffmpeg.av_new_packet(packet, size) < 0) {
                ffmpeg.av_packet_free(&packet);
                return false;
            }
            std::memcpy(packet->data, samples, size_t(size));
            packet->pts = packet->dts = first;
            packet->duration = frames;
            packet->flags |= AV_PKT_FLAG_KEY;
            const bool written = WriteSoundPacket(packet);
            ffmpeg.av_packet_free(&packet);
            return written;
        };
    }

    // Remembers where the header's records lie, once the muxer has written it.
    bool FindHeaderRecords() {
        Ffmpeg().avio_flush(format->pb);
        layout = AviHeaderLayout::Of(output.Head());
        return layout.Complete(output.Head()) && !output.Failed();
    }

private:
    int64_t Position() const { return Ffmpeg().avio_seek(format->pb, 0, SEEK_CUR); }

    // The fields that the muxer leaves as it has them, completed: it writes the rate in lowest
    // terms and a zero handler for uncompressed frames, and knows nothing of what was measured
    // while the frames were written.
    bool PatchHeaders() {
        using avirecord::MainHeader;
        using avirecord::StreamHeader;
        using avirecord::VideoFormat;
        Ffmpeg().avio_flush(format->pb);
        const auto main = [this](size_t field) { return layout.mainHeader + int64_t(field); };
        const auto stream = [this](size_t field) { return layout.streamHeader + int64_t(field); };
        const auto frame = [this](size_t field) { return layout.format + int64_t(field); };
        bool patched =
            PatchField(stream(offsetof(StreamHeader, fccHandler)), uint32_t(info.fccHandler)) &&
            PatchField(stream(offsetof(StreamHeader, dwScale)), info.dwScale) &&
            PatchField(stream(offsetof(StreamHeader, dwRate)), info.dwRate) &&
            PatchField(main(offsetof(MainHeader, dwMaxBytesPerSec)),
                       measure.MostBytesInASecond()) &&
            PatchField(main(offsetof(MainHeader, dwSuggestedBufferSize)),
                       measure.LargestChunk());
        if (patched && measure.FirstRiffChunks() >= 0)
            patched = PatchField(main(offsetof(MainHeader, dwTotalFrames)),
                                 uint32_t(measure.FirstRiffChunks()));
        if (patched && uncompressedImageSize > 0)
            patched = PatchField(frame(offsetof(VideoFormat, biSizeImage)), uncompressedImageSize);
        if (patched && !colourTable.empty())
            patched = output.Patch(frame(avirecord::kColourTableOffset), colourTable.data(),
                                   int32_t(colourTable.size() * sizeof(gdi::RGBQUAD)));
        return patched && !output.Failed();
    }

    bool PatchField(int64_t offset, uint32_t value) {
        const uint32_t bytes = qToLittleEndian(value);
        return output.Patch(offset, &bytes, sizeof bytes);
    }
};

class AviStream {
public:
    int references = 1;
    AviFile* file = nullptr;
    bool isSound = false;                       // the file's sound stream
    AviStream* source = nullptr;                // of a compressed stream: the stream it feeds
    const CompressorEntry* compressor = nullptr;  // of a compressed stream
    std::unique_ptr<FrameEncoder> encoder;      // once the format is set
    std::unique_ptr<FrameWorker> worker;        // compresses and writes, once the format is set
    int64_t nextPosition = 0;
    bool failureReported = false;  // a write returned that the stream's frames failed

    // Compresses (or passes on) one frame and writes what comes of it.
    bool Encode(const uint8_t* bottomUpRows, int64_t position) {
        return encoder->Encode(bottomUpRows, position, [this](AVPacket* packet) { return Send(packet); });
    }
    // The same for a frame given in bands of rows.
    bool EncodeBands(const FrameRows& rows, int64_t position) {
        return encoder->EncodeBands(rows, position, [this](AVPacket* packet) { return Send(packet); });
    }
    // The same for a frame given as 32-bit pixels.
    bool EncodePixels(const FramePixels& pixels, int64_t position) {
        return encoder->EncodePixels(pixels, position, [this](AVPacket* packet) { return Send(packet); });
    }
    // The same for a frame that the encoder's PrepareFrame gave.
    bool EncodePrepared(AVFrame* frame, int64_t position) {
        return encoder->EncodePrepared(frame, position, [this](AVPacket* packet) { return Send(packet); });
    }
    // The same for a frame compressed already.
    bool EncodeCompressed(const uint8_t* bytes, size_t size, int64_t position) {
        return encoder->EncodeCompressed(bytes, size, position, [this](AVPacket* packet) { return Send(packet); });
    }
    // The same for a frame in planes.
    bool EncodePlanes(std::shared_ptr<const media::PlanarFrame> frame, int64_t position) {
        const media::YuvPlanes planes = frame->ToRead();
        return encoder->EncodePlanes(planes, std::move(frame), position,
                                     [this](AVPacket* packet) { return Send(packet); });
    }
    // Writes the frames the encoder still holds.
    bool Flush() {
        return encoder->Flush([this](AVPacket* packet) { return Send(packet); });
    }
    // Returns the failure of the stream's frames to a caller: from now on it knows that the
    // frames after the failed one are lost, and the file too when it is the file that failed.
    HRESULT ReportFailure() {
        failureReported = true;
        file->writeFailureReported = file->writeFailureReported || file->output.Failed();
        if (SoundFailed()) {
            file->soundFailureReported = true;
            return Fail(AVIERR_FILEREAD, FrameFailure());
        }
        return Fail(AVIERR_FILEWRITE, FrameFailure());
    }
    // Why a frame handed over was not written.
    QString FrameFailure() const {
        if (file->output.Failed())
            return QStringLiteral("the file cannot be written (is the disk full?)");
        if (SoundFailed())
            return file->SoundFailure();
        return QStringLiteral("%1 refused a frame").arg(compressor->name) +
               (encoder->Failure().isEmpty() ? QString() : QStringLiteral(": ") + encoder->Failure());
    }
    bool SoundFailed() const { return !file->SoundReadFailure().isEmpty(); }

    bool Send(AVPacket* packet) {
        // A packet that the encoder allocated is freed once written, and the next one takes
        // its pages.
        if (packet->buf)
            KeepPagesForBlocksOf(size_t(packet->size));
        packet->stream_index = file->stream->index;
        Ffmpeg().av_packet_rescale_ts(packet, encoder->TimeBase(), file->stream->time_base);
        return file->Write(packet);
    }
};

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* file, const QString& path, uint32_t mode) {
    *file = nullptr;
    if ((mode & (OF_CREATE | OF_WRITE)) != (OF_CREATE | OF_WRITE))
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("AVI files can only be created here"));
    std::string missing;
    const FfmpegLibraries* opened = OpenFfmpeg(&missing);  // before any file is made
    if (!opened) return Fail(AVIERR_UNSUPPORTED, QString::fromStdString(missing));
    const FfmpegLibraries& ffmpeg = *opened;
    auto made = std::make_unique<AviFile>();
    made->replaceExisting = (mode & OF_KEEP_EXISTING) == 0;
    QString reason;
    if (!made->output.Open(path, &reason))
        return Fail(AVIERR_FILEOPEN, reason);
    if (ffmpeg.avformat_alloc_output_context2(&made->format, nullptr, "avi", nullptr) < 0)
        return Fail(AVIERR_MEMORY, QStringLiteral("the AVI writer is missing"));
    made->format->pb = made->output.Io();
    made->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    *file = made.release();
    return AVIERR_OK;
}

HRESULT AVIFileCheckPath(const QString& path) {
    // The writer's libraries open here, before a run makes any file: where they cannot, the
    // run fails before it has begun anything.
    std::string missing;
    if (!OpenFfmpeg(&missing)) return Fail(AVIERR_UNSUPPORTED, QString::fromStdString(missing));
    const QString reason = AviOutput::WhyNotWritable(path);
    return reason.isEmpty() ? AVIERR_OK : Fail(AVIERR_FILEOPEN, reason);
}

void AVIFileDiscard(PAVIFILE file) {
    if (file)
        file->discarded = true;
}

namespace {

HRESULT CreateSoundStream(PAVIFILE file, PAVISTREAM* stream) {
    if (!file->stream || file->headerWritten)
        return Fail(AVIERR_UNSUPPORTED,
                    QStringLiteral("a sound stream comes after the video stream, before its format"));
    if (file->soundStream)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the file already has its sound stream"));
    file->soundStream = Ffmpeg().avformat_new_stream(file->format, nullptr);
    if (!file->soundStream)
        return Fail(AVIERR_MEMORY, QString());
    auto* made = new AviStream;
    made->file = file;
    made->isSound = true;
    ++file->references;
    *stream = made;
    return AVIERR_OK;
}

// Sets the sound stream's format to MP3 of one or two channels at a rate MP3 takes, whose
// encoder makes it of the 16-bit samples.
HRESULT SetMp3Format(AviFile* file, const WAVEFORMATEX& wave) {
    if (wave.nChannels < 1 || wave.nChannels > 2 || !SoundEncoder::Mp3Takes(int(wave.nSamplesPerSec)) ||
        wave.nAvgBytesPerSec < 1000 || wave.nAvgBytesPerSec > 40000)
        return Fail(AVIERR_BADFORMAT,
                    QStringLiteral("MP3 sound takes one or two channels, at 8 to 48 kHz and 8 to "
                                   "320 kbit/s"));
    QString reason;
    file->soundEncoder = SoundEncoder::OpenMp3(int(wave.nSamplesPerSec), wave.nChannels,
                                               int64_t(wave.nAvgBytesPerSec) * 8, &reason);
    if (!file->soundEncoder)
        return Fail(AVIERR_NOCOMPRESSOR, reason);
    file->soundEncoder->FillParameters(file->soundStream->codecpar);
    file->soundStream->time_base = AVRational{1, int(wave.nSamplesPerSec)};
    return AVIERR_OK;
}

// Sets the sound stream's format: 16-bit PCM of one or two channels, or MP3.
HRESULT SetSoundFormat(PAVISTREAM stream, const void* format, int32_t formatSize) {
    AviFile* file = stream->file;
    if (file->headerWritten)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the sound format cannot change"));
    WAVEFORMATEX wave{};
    if (formatSize < 16)
        return Fail(AVIERR_BADFORMAT, QStringLiteral("the sound format is incomplete"));
    std::memcpy(&wave, format, std::min<size_t>(size_t(formatSize), sizeof wave));
    if (wave.wFormatTag == WAVE_FORMAT_MPEGLAYER3)
        return SetMp3Format(file, wave);
    if (wave.wFormatTag != WAVE_FORMAT_PCM || wave.wBitsPerSample != 16 || wave.nChannels < 1 ||
        wave.nChannels > 2 || wave.nSamplesPerSec < 1 || wave.nSamplesPerSec > INT32_MAX / 4 ||
        wave.nBlockAlign != wave.nChannels * 2 ||
        wave.nAvgBytesPerSec != wave.nSamplesPerSec * wave.nBlockAlign)
        return Fail(AVIERR_BADFORMAT,
                    QStringLiteral("only 16-bit PCM sound of one or two channels is supported"));
    AVCodecParameters* parameters = file->soundStream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_PCM_S16LE;
    parameters->sample_rate = int(wave.nSamplesPerSec);
    Ffmpeg().av_channel_layout_default(&parameters->ch_layout, wave.nChannels);
    parameters->bits_per_coded_sample = 16;
    parameters->block_align = wave.nBlockAlign;
    parameters->bit_rate = int64_t(wave.nAvgBytesPerSec) * 8;
    file->soundStream->time_base = AVRational{1, int(wave.nSamplesPerSec)};
    return AVIERR_OK;
}

}  // namespace

HRESULT AVIStreamSetSoundFeed(PAVISTREAM stream, std::shared_ptr<SoundFeed> feed) {
    if (!stream || !stream->isSound || !feed)
        return Fail(AVIERR_BADPARAM, QString());
    AviFile* file = stream->file;
    const AVCodecParameters* parameters = file->soundStream->codecpar;
    if (file->headerWritten || parameters->codec_id == AV_CODEC_ID_NONE)
        return Fail(AVIERR_UNSUPPORTED,
                    QStringLiteral("the sound comes after its format, before the video's"));
    if (feed->SampleRate() != parameters->sample_rate ||
        feed->Channels() != parameters->ch_layout.nb_channels)
        return Fail(AVIERR_BADFORMAT, QStringLiteral("the sound is not of the stream's format"));
    file->soundRate = feed->SampleRate();
    file->sound = std::make_unique<AviSoundTrack>(std::move(feed), file->frameDuration.num,
                                                  file->frameDuration.den);
    return AVIERR_OK;
}

HRESULT AVIStreamSetSoundPackets(PAVISTREAM stream, std::shared_ptr<SoundPacketFeed> feed) {
    if (!stream || !stream->isSound || !feed || feed->SampleRate() < 1)
        return Fail(AVIERR_BADPARAM, QString());
    AviFile* file = stream->file;
    if (file->headerWritten || file->sound || file->soundCopy)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the sound comes before the video's format"));
    feed->FillParameters(file->soundStream->codecpar);
    file->soundStream->time_base = AVRational{1, feed->SampleRate()};
    file->soundRate = feed->SampleRate();
    file->soundCopy = std::make_unique<AviSoundCopy>(std::move(feed), file->frameDuration.num,
                                                     file->frameDuration.den);
    return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info,
                            const FrameTiming* timing) {
    *stream = nullptr;
    if (!file || !info)
        return Fail(AVIERR_BADPARAM, QString());
    if (info->fccType == streamtypeAUDIO)
        return CreateSoundStream(file, stream);
    if (file->stream)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the file already has its video stream"));
    if (info->fccType != streamtypeVIDEO)
        return Fail(AVIERR_UNSUPPORTED,
                    QStringLiteral("streams of type \"%1\" are not supported")
                        .arg(FourCCToString(info->fccType)));
    if (info->dwScale == 0 || info->dwRate == 0 || info->dwScale > INT32_MAX ||
        info->dwRate > INT32_MAX)
        return Fail(AVIERR_BADPARAM,
                    QStringLiteral("a frame rate of %1/%2 frames per second is not possible")
                        .arg(int32_t(info->dwRate))
                        .arg(info->dwScale));
    if (timing && (timing->milliseconds < 1 || timing->scale != info->dwScale ||
                   timing->rate != info->dwRate))
        return Fail(AVIERR_BADPARAM, QStringLiteral("the frame duration is not the rate's"));
    file->stream = Ffmpeg().avformat_new_stream(file->format, nullptr);
    if (!file->stream)
        return Fail(AVIERR_MEMORY, QString());
    file->info = *info;
    file->frameDuration = timing ? AVRational{timing->milliseconds, 1000}
                                 : AVRational{int(info->dwScale), int(info->dwRate)};
    file->measure = AviChunkMeasure(info->dwScale, info->dwRate);
    file->stream->time_base = AVRational{int(info->dwScale), int(info->dwRate)};
    const QString name = StreamName(*info);
    if (!name.isEmpty())
        Ffmpeg().av_dict_set(&file->stream->metadata, "title", name.toUtf8().constData(), 0);
    auto* made = new AviStream;
    made->file = file;
    ++file->references;
    *stream = made;
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS* options) {
    *compressed = nullptr;
    if (!source || !options || source->source)
        return Fail(AVIERR_BADPARAM, QString());
    const CompressorEntry* compressor = FindCompressor(options->fccHandler);
    if (!compressor)
        return Fail(AVIERR_NOCOMPRESSOR,
                    QStringLiteral("no installed compressor has the code \"%1\"")
                        .arg(FourCCToString(options->fccHandler)));
    auto* made = new AviStream;
    made->file = source->file;
    made->source = source;
    made->compressor = compressor;
    ++source->references;
    *compressed = made;
    return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t, const void* format, int32_t formatSize) {
    if (stream && stream->isSound && format)
        return SetSoundFormat(stream, format, formatSize);
    if (!stream || !stream->compressor || !format)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("frames go through a compressed stream"));
    AviFile* file = stream->file;
    if (file->headerWritten)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the frame format cannot change"));
    if (file->soundStream && !file->sound && !file->soundCopy)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the sound stream has no sound yet"));
    if (formatSize < int32_t(sizeof(gdi::BITMAPINFOHEADER)))
        return Fail(AVIERR_BADFORMAT, QStringLiteral("the frame format is incomplete"));
    gdi::BITMAPINFOHEADER header;
    std::memcpy(&header, format, sizeof header);
    FrameEncoder::Input input;
    input.width = header.biWidth;
    input.height = header.biHeight;
    input.bitCount = header.biBitCount;
    input.frameDuration = file->frameDuration;
    if (header.biCompression != gdi::BI_RGB || (input.bitCount != 24 && input.bitCount != 8))
        return Fail(AVIERR_BADFORMAT,
                    QStringLiteral("frames of %1 bits per pixel are not supported")
                        .arg(input.bitCount));
    if (input.bitCount == 8) {
        if (formatSize < int32_t(sizeof(gdi::BITMAPINFO256)))
            return Fail(AVIERR_BADFORMAT, QStringLiteral("8-bit frames need a colour table"));
        const auto* table = reinterpret_cast<const gdi::BITMAPINFO256*>(format)->bmiColors;
        input.colours.assign(table, table + 256);
    }

    QString reason;
    stream->encoder = FrameEncoder::OpenForStream(*stream->compressor, input, &reason);
    if (!stream->encoder)
        return Fail(AVIERR_BADFORMAT, reason);
    stream->encoder->FillParameters(file->stream->codecpar);
    file->stream->avg_frame_rate = av_inv_q(file->stream->time_base);
    if (stream->compressor->encoderName.isEmpty()) {
        file->uncompressedImageSize = uint32_t(stream->encoder->FrameBytes());
        if (input.bitCount == 8)
            file->colourTable = input.colours;
    }

    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    const int written = Ffmpeg().avformat_write_header(file->format, &options);
    Ffmpeg().av_dict_free(&options);
    if (written < 0 || !file->FindHeaderRecords()) {
        stream->encoder.reset();
        return Fail(AVIERR_FILEWRITE, QStringLiteral("the AVI file's header cannot be written"));
    }
    file->headerWritten = true;
    stream->worker = std::make_unique<FrameWorker>(
        [stream](const std::vector<uint8_t>& bytes, int64_t position) {
            return stream->Encode(bytes.data(), position);
        });
    return AVIERR_OK;
}

namespace {

// Whether a frame of `size` bytes may be written at `start`.
HRESULT CheckFrame(PAVISTREAM stream, int32_t start, int32_t samples, bool given, int64_t size) {
    if (!stream || !stream->encoder)
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the stream has no frame format"));
    if (samples != 1 || !given || size < stream->encoder->FrameBytes())
        return Fail(AVIERR_BADPARAM, QStringLiteral("a frame is incomplete"));
    if (start < stream->nextPosition)
        return Fail(AVIERR_BADPARAM, QStringLiteral("frame %1 was written already").arg(start));
    return AVIERR_OK;
}

// The outcome of handing a frame over. A frame handed to the stream's worker is compressed and
// written while the caller prepares the next one, and its failure shows at a later call.
HRESULT Handed(PAVISTREAM stream, int32_t start, bool handed) {
    if (!handed)
        return stream->ReportFailure();
    stream->nextPosition = int64_t(start) + 1;
    return AVIERR_OK;
}

}  // namespace

HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer,
                       int32_t size, uint32_t, int32_t* samplesWritten, int32_t* bytesWritten) {
    if (samplesWritten)
        *samplesWritten = 0;
    if (bytesWritten)
        *bytesWritten = 0;
    HRESULT result = CheckFrame(stream, start, samples, buffer != nullptr, size);
    if (result == AVIERR_OK)
        result = Handed(stream, start,
                        stream->worker->Submit(static_cast<const uint8_t*>(buffer),
                                               size_t(stream->encoder->FrameBytes()), start));
    if (result != AVIERR_OK)
        return result;
    if (samplesWritten)
        *samplesWritten = 1;
    if (bytesWritten)
        *bytesWritten = size;
    return AVIERR_OK;
}

HRESULT AVIStreamWriteRows(PAVISTREAM stream, int32_t start, const FrameRows& rows,
                           FramePixels pixels) {
    const int64_t size = stream && stream->encoder ? stream->encoder->FrameBytes() : 0;
    const HRESULT result = CheckFrame(stream, start, 1, bool(rows), size);
    if (result != AVIERR_OK)
        return result;
    if (stream->encoder->TakesBands()) {
        // The encoder's own threads queue the frame: the caller goes on while it is compressed.
        return Handed(stream, start, stream->worker->RunHere([&] {
            return pixels.pixels ? stream->EncodePixels(pixels, start)
                                 : stream->EncodeBands(rows, start);
        }));
    }
    if (pixels.pixels && stream->encoder->TakesPrepared()) {
        // Converted here while the worker compresses the frame before it.
        if (!stream->worker->WaitForRoom())
            return Handed(stream, start, false);
        std::shared_ptr<AVFrame> prepared = stream->encoder->PrepareFrame(pixels);
        return Handed(stream, start,
                      prepared && stream->worker->Submit([stream, prepared, start] {
                          return stream->EncodePrepared(prepared.get(), start);
                      }));
    }
    std::vector<uint8_t> frame = stream->worker->TakeBuffer(size_t(size));
    rows(0, stream->encoder->FrameHeight(), frame.data());
    return Handed(stream, start, stream->worker->Submit(std::move(frame), start));
}

bool AVICompressorTakesCompressed(int32_t fourCC, int32_t width, int32_t height) {
    const CompressorEntry* compressor = FindCompressor(fourCC);
    return compressor && OpenFfmpeg(nullptr) &&
           FrameEncoder::OwnCoderTakes(*compressor, width, height);
}

bool AVICompressorHasOwnCoder(int32_t fourCC) {
    const CompressorEntry* compressor = FindCompressor(fourCC);
    return compressor && compressor->ownCoder;
}

bool AVIStreamTakesCompressed(PAVISTREAM stream) {
    return stream && stream->encoder && stream->encoder->TakesCompressed();
}

HRESULT AVIStreamWriteCompressed(PAVISTREAM stream, int32_t start, const void* data,
                                 int32_t size) {
    if (!AVIStreamTakesCompressed(stream))
        return Fail(AVIERR_UNSUPPORTED,
                    QStringLiteral("the stream takes no frames compressed already"));
    const HRESULT result = CheckFrame(stream, start, 1, data != nullptr && size > 0,
                                      stream->encoder->FrameBytes());
    if (result != AVIERR_OK)
        return result;
    // After the frames handed over before it, on the caller's thread.
    return Handed(stream, start, stream->worker->RunHere([&] {
        return stream->EncodeCompressed(static_cast<const uint8_t*>(data), size_t(size), start);
    }));
}

HRESULT AVIStreamWritePlanes(PAVISTREAM stream, int32_t start,
                             std::shared_ptr<const media::PlanarFrame> frame) {
    if (!AVIStreamTakesCompressed(stream))
        return Fail(AVIERR_UNSUPPORTED, QStringLiteral("the stream takes no frames in planes"));
    const HRESULT result = CheckFrame(stream, start, 1, frame != nullptr,
                                      stream->encoder->FrameBytes());
    if (result != AVIERR_OK)
        return result;
    return Handed(stream, start, stream->worker->RunHere([&] {
        return stream->EncodePlanes(std::move(frame), start);
    }));
}

uint32_t AVIFileRelease(PAVIFILE file) {
    if (!file)
        return 0;
    if (--file->references > 0)
        return uint32_t(file->references);
    file->Finish();
    delete file;
    return 0;
}

uint32_t AVIStreamRelease(PAVISTREAM stream) {
    if (!stream)
        return 0;
    if (--stream->references > 0)
        return uint32_t(stream->references);
    const bool discarded = stream->file->discarded;
    const bool framesWritten = !stream->worker || stream->worker->Wait();
    stream->worker.reset();  // after the frame in hand
    const bool heldBackWritten = !stream->encoder || discarded || stream->Flush();
    if (!discarded && (!framesWritten || !heldBackWritten) && !stream->failureReported)
        LoseData(stream->SoundFailed() ? DataLost::Sound : DataLost::Frames,
                 stream->FrameFailure());
    if (stream->source)
        AVIStreamRelease(stream->source);
    else
        AVIFileRelease(stream->file);
    delete stream;
    return 0;
}

QString AVILastErrorReason() {
    return lastReason;
}

DataLost AVICheckAndClearLoss() {
    return std::exchange(dataLost, DataLost::Nothing);
}

bool AVICheckAndClearDataLost() {
    return AVICheckAndClearLoss() != DataLost::Nothing;
}

}  // namespace platform::vfw
