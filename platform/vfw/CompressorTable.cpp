// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/CompressorTable.h"

#include "platform/vfw/CompressorCache.h"
#include "platform/vfw/FfmpegLibraries.h"
#include "platform/vfw/FrameEncoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <map>

namespace platform::vfw {

namespace {

// What a user would choose for each encoder when no quality is asked for: lossy encoders at a
// visually near-lossless quality (a fixed quantiser of 2, or a low constant rate factor) rather
// than the libraries' low default bit rates; no B-frames, so that players that read AVI files
// frame by frame show every frame in order. `rank` decides between encoders of the same code.
struct EncoderSetting {
    const char* encoder;
    const char* name;
    const char* description;
    AVPixelFormat pixelFormat;
    int32_t quantiser;  // CompressorEntry::quantiser
    const char* options;
    int rank;
    // The shortest side of a picture that the encoder compresses (CompressorEntry::leastSide).
    int32_t leastSide = 1;
    // The bits of each frame, per pixel, of an encoder whose quality is a bit rate
    // (CompressorEntry::frameBitsPerPixel).
    int32_t frameBitsPerPixel = 0;
    // Whether our own Motion JPEG coder compresses the frames (CompressorEntry::ownCoder).
    bool ownCoder = false;
    // Whether the encoder takes every size it opens at (CompressorEntry::opensForEverySize).
    bool opensForEverySize = false;
};

const EncoderSetting kSettings[] = {
    // Our own coder takes its frames: 4:2:2, full range, at libavcodec's steps for the quantiser.
    {.encoder = "mjpeg", .name = "Motion JPEG", .description = "Motion JPEG, high quality",
     .pixelFormat = AV_PIX_FMT_YUV422P, .quantiser = 2, .options = "bf=0:color_range=pc",
     .rank = 1, .ownCoder = true},
    {"mpeg4", "MPEG-4 Part 2", "MPEG-4 Part 2 (FFmpeg), high quality", AV_PIX_FMT_NONE, 2, "bf=0",
     2},
    {"libxvid", "Xvid", "MPEG-4 Part 2 (Xvid), high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"msmpeg4v2", "MS MPEG-4 v2", "Microsoft MPEG-4 version 2, high quality", AV_PIX_FMT_NONE,
     2, "bf=0", 1},
    {"msmpeg4", "MS MPEG-4 v3", "Microsoft MPEG-4 version 3, high quality", AV_PIX_FMT_NONE,
     2, "bf=0", 1},
    {"wmv1", "WMV 7", "Windows Media Video 7, high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"wmv2", "WMV 8", "Windows Media Video 8, high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"mpeg1video", "MPEG-1", "MPEG-1 video, high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"mpeg2video", "MPEG-2", "MPEG-2 video, high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"h261", "H.261", "H.261 (176 x 144 or 352 x 288 only), high quality", AV_PIX_FMT_NONE,
     2, "bf=0", 1},
    {"h263", "H.263", "H.263 (standard sizes only), high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"h263p", "H.263+", "H.263+ (sizes in multiples of 4), high quality", AV_PIX_FMT_NONE,
     2, "bf=0", 2},
    {"flv", "Sorenson H.263", "Sorenson Spark (Flash video), high quality", AV_PIX_FMT_NONE,
     2, "bf=0", 1},
    {"amv", "AMV", "AMV video, high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"speedhq", "SpeedHQ", "NewTek SpeedHQ, high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    {"snow", "Snow", "Snow wavelet video, high quality", AV_PIX_FMT_NONE, 2, "bf=0", 1},
    // ASUS V1 and V2 overflow their coefficients on saturated colours below these quantisers.
    {"asv1", "ASUS V1", "ASUS V1, high quality", AV_PIX_FMT_NONE, 4, "bf=0", 1},
    {"asv2", "ASUS V2", "ASUS V2, high quality", AV_PIX_FMT_NONE, 3, "bf=0", 1},
    {"libx264", "H.264", "H.264 / AVC (x264), constant quality 18", AV_PIX_FMT_YUV420P,
     0, "crf=18:preset=medium:bf=0", 2},
    {"libx264rgb", "H.264 RGB", "H.264 / AVC in RGB (x264), lossless", AV_PIX_FMT_NONE,
     0, "qp=0:preset=medium:bf=0", 1},
    {"libvpx", "VP8", "VP8 (libvpx), constant quality 8", AV_PIX_FMT_NONE,
     0, "crf=8:b=40M:deadline=good:cpu-used=4", 1},
    {"libvpx-vp9", "VP9", "VP9 (libvpx), constant quality 20", AV_PIX_FMT_NONE,
     0, "crf=20:b=0:deadline=good:cpu-used=4:row-mt=1", 1},
    {"libsvtav1", "AV1", "AV1 (SVT-AV1), constant quality 25", AV_PIX_FMT_NONE,
     0, "crf=25:preset=8", 3},
    {"libaom-av1", "AV1 (libaom)", "AV1 (libaom), constant quality 25", AV_PIX_FMT_NONE,
     0, "crf=25:cpu-used=8:row-mt=1", 2},
    {"librav1e", "AV1 (rav1e)", "AV1 (rav1e), quantiser 60", AV_PIX_FMT_NONE,
     0, "qp=60:speed=10", 1},
    {"libtheora", "Theora", "Theora, quality 8 of 10", AV_PIX_FMT_NONE,
     8, "", 1},
    // Their streams leave the frame size to the container. Where the largest packet that an
    // FFV1 frame could take cannot be had, its encoder takes a smaller one, which a black frame
    // fits; HuffYUV's largest packet, at 12 bytes a pixel, is had at every size we take.
    {.encoder = "ffv1", .name = "FFV1", .description = "FFV1, lossless",
     .pixelFormat = AV_PIX_FMT_NONE, .quantiser = 0, .options = "", .rank = 1,
     .opensForEverySize = true},
    {.encoder = "huffyuv", .name = "HuffYUV", .description = "HuffYUV, lossless",
     .pixelFormat = AV_PIX_FMT_NONE, .quantiser = 0, .options = "", .rank = 1,
     .opensForEverySize = true},
    {.encoder = "ffvhuff", .name = "FFVHuff", .description = "HuffYUV (FFmpeg variant), lossless",
     .pixelFormat = AV_PIX_FMT_NONE, .quantiser = 0, .options = "", .rank = 1,
     .opensForEverySize = true},
    {"utvideo", "Ut Video", "Ut Video, lossless", AV_PIX_FMT_NONE, 0, "", 1},
    {"magicyuv", "MagicYUV", "MagicYUV, lossless", AV_PIX_FMT_NONE, 0, "", 1},
    {"zlib", "LCL ZLIB", "LossLess Codec Library (zlib), lossless", AV_PIX_FMT_NONE, 0, "", 1},
    {"zmbv", "ZMBV", "Zip Motion Blocks Video, lossless", AV_PIX_FMT_NONE, 0, "", 1},
    {"png", "PNG", "PNG frames, lossless", AV_PIX_FMT_NONE, 0, "", 1},
    {"jpegls", "JPEG-LS", "JPEG-LS, lossless", AV_PIX_FMT_NONE, 0, "", 1},
    {"ljpeg", "Lossless JPEG", "Lossless JPEG", AV_PIX_FMT_NONE, 0, "", 1},
    {"jpeg2000", "JPEG 2000", "JPEG 2000 (FFmpeg)", AV_PIX_FMT_NONE, 0, "", 2},
    {"libopenjpeg", "OpenJPEG", "JPEG 2000 (OpenJPEG)", AV_PIX_FMT_NONE, 0, "", 1},
    {"cinepak", "Cinepak", "Cinepak", AV_PIX_FMT_NONE, 0, "", 1},
    {"msvideo1", "Microsoft Video1", "Microsoft Video 1", AV_PIX_FMT_NONE, 0, "", 1},
    // Pictures of fewer than 4 x 4 pixels, one block of its format, end the program inside the
    // encoder (1 x 3, 3 x 1, 2 x 2, ...).
    {.encoder = "rpza", .name = "Apple Video", .description = "QuickTime Apple Video (RPZA)",
     .pixelFormat = AV_PIX_FMT_NONE, .quantiser = 0, .options = "", .rank = 1, .leastSide = 4},
    {"svq1", "Sorenson Video 1", "Sorenson Vector Quantizer 1", AV_PIX_FMT_NONE, 0, "", 1},
    // A picture of 1 x 1 pixels ends the program inside the encoder.
    {.encoder = "flashsv", .name = "Flash Screen", .description = "Flash Screen Video, lossless",
     .pixelFormat = AV_PIX_FMT_NONE, .quantiser = 0, .options = "", .rank = 1, .leastSide = 2},
    {"cfhd", "CineForm HD", "GoPro CineForm HD", AV_PIX_FMT_NONE, 0, "", 1},
    // It fills each frame to the bit rate's share: at its default rate a frame shown for a second
    // took 25 times the bytes of one shown for 40 ms, at the same quality.
    {.encoder = "vc2", .name = "VC-2", .description = "SMPTE VC-2 (Dirac Pro)",
     .pixelFormat = AV_PIX_FMT_NONE, .quantiser = 0, .options = "", .rank = 1,
     .frameBitsPerPixel = 16},
    {"cljr", "AccuPak", "Cirrus Logic AccuPak", AV_PIX_FMT_NONE, 0, "", 1},
    {"dpx", "DPX", "DPX image frames", AV_PIX_FMT_NONE, 0, "", 1},
    {"targa", "Targa", "Truevision Targa image frames, lossless", AV_PIX_FMT_NONE, 0, "", 1},
    {"ayuv", "AYUV", "Uncompressed packed 4:4:4 with alpha (AYUV)", AV_PIX_FMT_NONE, 0, "", 1},
    {"v308", "v308", "Uncompressed packed 4:4:4 (v308)", AV_PIX_FMT_NONE, 0, "", 1},
    {"v408", "v408", "Uncompressed packed 4:4:4 with alpha (v408)", AV_PIX_FMT_NONE, 0, "", 1},
    {"v410", "v410", "Uncompressed 4:4:4 10-bit (v410)", AV_PIX_FMT_NONE, 0, "", 1},
    {"v210", "v210", "Uncompressed 4:2:2 10-bit (v210)", AV_PIX_FMT_NONE, 0, "", 1},
    {"y41p", "Y41P", "Uncompressed 4:1:1 12-bit (Y41P)", AV_PIX_FMT_NONE, 0, "", 1},
    {"yuv4", "yuv4", "Uncompressed packed 4:2:0 (yuv4)", AV_PIX_FMT_NONE, 0, "", 1},
    {"r210", "r210", "Uncompressed RGB 10-bit (r210)", AV_PIX_FMT_NONE, 0, "", 1},
    {"r10k", "R10k", "AJA Kona 10-bit RGB (R10k)", AV_PIX_FMT_NONE, 0, "", 1},
};
// What an encoder that the table does not name is given.
constexpr int32_t kUnnamedEncoderQuantiser = 2;
constexpr const char* kUnnamedEncoderOptions = "bf=0";

const EncoderSetting* SettingFor(const char* encoder) {
    for (const EncoderSetting& setting : kSettings)
        if (std::strcmp(setting.encoder, encoder) == 0)
            return &setting;
    return nullptr;
}

int RankOf(const AVCodec* encoder) {
    const EncoderSetting* setting = SettingFor(encoder->name);
    return setting ? setting->rank : 0;
}

CompressorEntry Uncompressed() {
    CompressorEntry entry;
    entry.fourCC = kUncompressedFourCC;
    entry.name = QStringLiteral("Uncompressed");
    entry.description = QStringLiteral("Full frames (uncompressed), 24 or 8 bits per pixel");
    return entry;
}

// Every encoder must take a small frame at 24 and at 8 bits per pixel, of a size that even the
// encoders of fixed picture sizes take. An encoder that names its pixel format in its code (Ut
// Video: "ULRG" for RGB) is listed under that code.
bool WorksHere(CompressorEntry& entry) {
    for (int32_t bitCount : {24, 8}) {
        FrameEncoder::Input input;
        input.width = kProbeWidth;
        input.height = kProbeHeight;
        input.bitCount = bitCount;
        input.colours.assign(256, gdi::RGBQUAD{0, 0, 0, 0});
        input.frameDuration = AVRational{1, 25};
        QString reason;
        int32_t ownCode = 0;
        if (!FrameEncoder::Accepts(entry, input, &reason, &ownCode))
            return false;
        if (ownCode != 0)
            entry.fourCC = ownCode;
    }
    return true;
}

bool Excluded(const AVCodec* encoder) {
    return (encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0;
}

// SVT-AV1 writes to the terminal itself, unless told to say only fatal errors.
void QuietenEncoders() {
    if (qEnvironmentVariableIsEmpty("SVT_LOG"))
        qputenv("SVT_LOG", "0");
}

// What a kept catalogue depends on besides FFmpeg and the processor: how WorksHere probes (raise
// this when it changes) and the table, whose options and ranks decide what works and what wins.
constexpr int kProbeRevision = 1;

QByteArray RulesText() {
    QByteArray text = QByteArray::number(kProbeRevision) + ' ' + QByteArray::number(kProbeWidth) +
                      'x' + QByteArray::number(kProbeHeight);
    for (const EncoderSetting& setting : kSettings)
        text += QByteArray(";") + setting.encoder + ',' + QByteArray::number(setting.pixelFormat) +
                ',' + QByteArray::number(setting.quantiser) + ',' + setting.options + ',' +
                QByteArray::number(setting.rank);
    return text;
}

void SortByName(std::vector<CompressorEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CompressorEntry& a, const CompressorEntry& b) {
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
}

const AVCodecTag* const* RiffTags() {
    static const AVCodecTag* const tags[] = {Ffmpeg().avformat_get_riff_video_tags(), nullptr};
    return tags;
}

// Whether the catalogue can list `encoder` under `fourCC`: its format's first code, or one that
// stands for its format alone (an encoder's own code, WorksHere).
bool IsCodeOf(const AVCodec* encoder, int32_t fourCC) {
    return Ffmpeg().av_codec_get_tag(RiffTags(), encoder->id) == uint32_t(fourCC) ||
           Ffmpeg().av_codec_get_id(RiffTags(), uint32_t(fourCC)) == encoder->id;
}

// The catalogue as the cache keeps it: the encoders' codes, names and descriptions ("DIB " is
// always there).
std::vector<CachedCompressor> ToCache(const std::vector<CompressorEntry>& entries) {
    std::vector<CachedCompressor> cached;
    for (const CompressorEntry& entry : entries)
        if (!entry.encoderName.isEmpty())
            cached.push_back({entry.fourCC, entry.encoderName, entry.name, entry.description});
    return cached;
}

// An entry for `encoder` under `fourCC`, with the table's settings for it.
CompressorEntry EntryFor(const char* encoder, int32_t fourCC) {
    CompressorEntry entry;
    entry.fourCC = fourCC;
    entry.encoderName = encoder;
    if (const EncoderSetting* setting = SettingFor(encoder)) {
        entry.pixelFormat = setting->pixelFormat;
        entry.quantiser = setting->quantiser;
        entry.options = setting->options;
        entry.leastSide = setting->leastSide;
        entry.frameBitsPerPixel = setting->frameBitsPerPixel;
        entry.ownCoder = setting->ownCoder;
        entry.opensForEverySize = setting->opensForEverySize;
    } else {
        entry.quantiser = kUnnamedEncoderQuantiser;
        entry.options = kUnnamedEncoderOptions;
    }
    return entry;
}

// The catalogue from the cache's lines, without FFmpeg: what a line names is checked against
// the libraries when its encoder is first used (EncoderOf). Nothing when a line claims the
// uncompressed frames' code or none.
std::optional<std::vector<CompressorEntry>> FromCache(const std::vector<CachedCompressor>& cached) {
    QuietenEncoders();
    std::vector<CompressorEntry> entries{Uncompressed()};
    for (const CachedCompressor& line : cached) {
        if (line.fourCC == kUncompressedFourCC || line.fourCC == 0)
            return std::nullopt;
        CompressorEntry entry = EntryFor(line.encoder.constData(), line.fourCC);
        entry.name = line.name;
        entry.description = line.description;
        entries.push_back(entry);
    }
    SortByName(entries);
    return entries;
}

// The compressors that work here, one per code; with `onlyCode` only those of that code.
std::vector<CompressorEntry> ProbeCompressorsOf(int32_t onlyCode) {
    std::vector<CompressorEntry> found;
    std::vector<int> ranks;
    found.push_back(Uncompressed());
    ranks.push_back(0);
    // Without FFmpeg only the uncompressed entry is listed; writing any AVI then says why.
    if (!OpenFfmpeg()) return found;

    QuietenEncoders();
    void* iterator = nullptr;
    while (const AVCodec* encoder = Ffmpeg().av_codec_iterate(&iterator)) {
        if (encoder->type != AVMEDIA_TYPE_VIDEO || !Ffmpeg().av_codec_is_encoder(encoder) ||
            Excluded(encoder))
            continue;
        const int32_t fourCC = int32_t(Ffmpeg().av_codec_get_tag(RiffTags(), encoder->id));
        if (fourCC == 0 || fourCC == kUncompressedFourCC || (onlyCode && fourCC != onlyCode))
            continue;
        auto same = std::find_if(found.begin(), found.end(), [&](const CompressorEntry& entry) {
            return entry.fourCC == fourCC;
        });
        const int rank = RankOf(encoder);
        if (same != found.end() && ranks[size_t(same - found.begin())] >= rank)
            continue;
        CompressorEntry entry = DescribeEncoder(encoder, fourCC);
        if (!WorksHere(entry))
            continue;
        if (same != found.end()) {
            *same = entry;
            ranks[size_t(same - found.begin())] = rank;
        } else {
            found.push_back(entry);
            ranks.push_back(rank);
        }
    }
    SortByName(found);
    return found;
}

}  // namespace

std::vector<CompressorEntry> ProbeCompressors() {
    return ProbeCompressorsOf(0);
}

CompressorCatalogue::CompressorCatalogue(QString cacheFile, QByteArray key, Probe probe)
    : cacheFile_(std::move(cacheFile)), key_(std::move(key)), probe_(std::move(probe)) {}

bool CompressorCatalogue::ReadCache() {
    if (!cacheRead_) {
        cacheRead_ = true;
        if (const auto cached = ReadCompressorCache(cacheFile_, key_))
            entries_ = FromCache(*cached);
    }
    return entries_.has_value();
}

const std::vector<CompressorEntry>& CompressorCatalogue::Entries() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!ReadCache()) {
        entries_ = probe_();
        probed_ = true;
        // A cache folder that cannot be written costs the next start a probe, nothing more.
        WriteCompressorCache(cacheFile_, key_, ToCache(*entries_));
    }
    return *entries_;
}

const std::vector<CompressorEntry>* CompressorCatalogue::KnownEntries() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ReadCache() ? &*entries_ : nullptr;
}

bool CompressorCatalogue::Probed() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return probed_;
}

QByteArray InstalledCompressorsKey() {
    return CompressorKey(RulesText());
}

CompressorEntry DescribeEncoder(const AVCodec* encoder, int32_t fourCC) {
    CompressorEntry entry = EntryFor(encoder->name, fourCC);
    if (const EncoderSetting* setting = SettingFor(encoder->name)) {
        entry.name = QString::fromUtf8(setting->name);
        entry.description = QString::fromUtf8(setting->description);
    } else {
        entry.name = QString::fromUtf8(encoder->name);
        entry.description = QString::fromUtf8(encoder->long_name ? encoder->long_name
                                                                 : encoder->name);
    }
    // An encoder that takes odd sizes in another format than its own says so.
    const AVPixelFormat own = FrameEncoder::FormatFor(entry, kProbeWidth, kProbeHeight);
    const AVPixelFormat odd = FrameEncoder::FormatFor(entry, kProbeWidth + 1, kProbeHeight + 1);
    if (odd != own && odd != AV_PIX_FMT_NONE) {
        const AVPixFmtDescriptor* descriptor = Ffmpeg().av_pix_fmt_desc_get(odd);
        const bool rgb = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
        entry.description += rgb ? QStringLiteral("; RGB at odd sizes")
                                 : QStringLiteral("; 4:4:4 at odd sizes");
    }
    entry.name.truncate(16);
    entry.description.truncate(128);
    return entry;
}

const AVCodec* EncoderOf(const CompressorEntry& entry) {
    if (entry.encoderName.isEmpty())
        return nullptr;
    const AVCodec* encoder = Ffmpeg().avcodec_find_encoder_by_name(entry.encoderName.constData());
    if (encoder && encoder->type == AVMEDIA_TYPE_VIDEO && Ffmpeg().av_codec_is_encoder(encoder) &&
        !Excluded(encoder) && IsCodeOf(encoder, entry.fourCC))
        return encoder;
    // Only a kept file can name what this build does not have: the next start probes again.
    QFile::remove(CompressorCacheFile());
    return nullptr;
}

namespace {

CompressorCatalogue& SystemCatalogue() {
    static CompressorCatalogue catalogue(CompressorCacheFile(), InstalledCompressorsKey());
    return catalogue;
}

const CompressorEntry* Find(const std::vector<CompressorEntry>& entries, int32_t fourCC) {
    for (const CompressorEntry& entry : entries)
        if (entry.fourCC == fourCC)
            return &entry;
    return nullptr;
}

}  // namespace

const std::vector<CompressorEntry>& InstalledCompressors() {
    return SystemCatalogue().Entries();
}

// Finding one compressor reads the catalogue when it is known without probing; else it probes
// only the encoders of its code: a run that never shows the catalogue does not wait for every
// encoder.
const CompressorEntry* FindCompressor(int32_t fourCC) {
    if (const std::vector<CompressorEntry>* known = SystemCatalogue().KnownEntries())
        return Find(*known, fourCC);
    static std::mutex mutex;
    static std::map<int32_t, std::vector<CompressorEntry>> byCode;
    std::unique_lock<std::mutex> lock(mutex);
    auto probed = byCode.find(fourCC);
    if (probed == byCode.end())
        probed = byCode.emplace(fourCC, ProbeCompressorsOf(fourCC)).first;
    if (const CompressorEntry* entry = Find(probed->second, fourCC))
        return entry;
    lock.unlock();
    // An encoder may list itself under another code than its format's first (Ut Video).
    return Find(InstalledCompressors(), fourCC);
}

int32_t LocateCompressor(int32_t bitCount) {
    const int32_t choice = bitCount == 8 ? kUncompressedFourCC : kMotionJpegFourCC;
    return FindCompressor(choice) ? choice : 0;
}

}  // namespace platform::vfw
