// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/WebpDecoder.h"

#include "platform/picture/FourthBytes.h"
#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureLibraries.h"

#include <algorithm>
#include <cstring>
#include <vector>


namespace platform::picture {

namespace {

// libwebp and libwebpdemux, once ReadHeader has opened them.
const WebpLibrary& Webp() { return *OpenWebpLibrary(nullptr); }

// Bytes handed to the decoder at a time.
constexpr int64_t kChunkBytes = int64_t(64) << 10;
// The RIFF header: "RIFF", the size of what follows, "WEBP".
constexpr int64_t kRiffHeaderBytes = 12;

// Both callers deal with a plain shortage of data themselves and report it through CutShort:
// ReadHeader for VP8_STATUS_NOT_ENOUGH_DATA, DecodeStill for VP8_STATUS_SUSPENDED. A status that
// has no case here is reported as damage.
QString StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return NoMemory();
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return NotReadable(QStringLiteral("it uses a feature libwebp does not decode"));
    case VP8_STATUS_NOT_ENOUGH_DATA: return NotReadable(QStringLiteral("its data ends early"));
    default: return NotReadable(QStringLiteral("its picture data is damaged"));
    }
}

}  // namespace

// ReadHeader fills the sizes and flags that WorkingBytes and Decode rely on; until it has
// succeeded they say nothing about the picture.
struct WebpDecoder::State {
    PictureSource* file = nullptr;
    const std::atomic<bool>* abandon = nullptr;
    int64_t fileBytes = 0;  // the RIFF file's bytes: what the file holds of the picture
    bool animated = false;
    bool lossless = false;
    bool alpha = false;
    // Sized once by ReadHeader, to 64 KiB or the whole file if that is shorter, then reused by
    // DecodeStill for each read.
    std::vector<uint8_t> chunk;

    // Relaxed order is enough because no other data is handed over with the flag. Inside State
    // this name hides the free function Abandoned(), which gives the reason text.
    bool Abandoned() const { return abandon != nullptr && abandon->load(std::memory_order_relaxed); }
};

// The source is kept by address, so it must outlive the decoder.
WebpDecoder::WebpDecoder(PictureSource& source) : state_(std::make_unique<State>()) {
    state_->file = &source;
}

// Defined here because the unique_ptr can destroy State only where its type is complete.
WebpDecoder::~WebpDecoder() = default;

void WebpDecoder::AbandonWhen(const std::atomic<bool>* flag) { state_->abandon = flag; }

bool WebpDecoder::LooksLikeWebp(PictureSource& source) {
    char start[kRiffHeaderBytes] = {};
    return source.ReadAt(0, start, kRiffHeaderBytes) == kRiffHeaderBytes &&
           std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WEBP", 4) == 0;
}

bool WebpDecoder::ReadHeader(QString* reason) {
    if (!OpenWebpLibrary(reason)) return false;
    State& s = *state_;
    s.chunk.resize(size_t(std::min(kChunkBytes, s.file->Size())));
    const int64_t got = s.file->ReadAt(0, s.chunk.data(), int64_t(s.chunk.size()));
    // Past this check the twelve header bytes are present, so the size at bytes 4 to 7 can be
    // read.
    if (got < kRiffHeaderBytes) {
        *reason = got < 0 ? NotReadable(QStringLiteral("reading fails")) : CutShort(std::max<int64_t>(got, 0));
        return false;
    }
    const uint8_t* riff = s.chunk.data();
    // The RIFF size is little-endian and leaves out the eight bytes before its end: 24 01 00 00 is
    // 292, so the picture takes 300 bytes. The sum is made unsigned and then widened, so a size
    // above 2 GiB does not turn negative.
    s.fileBytes = 8 + int64_t(uint32_t(riff[4]) | uint32_t(riff[5]) << 8 | uint32_t(riff[6]) << 16 |
                              uint32_t(riff[7]) << 24);
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = Webp().WebPGetFeaturesInternal(s.chunk.data(), size_t(got), &features,
                                                                    WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) {
        *reason = status == VP8_STATUS_NOT_ENOUGH_DATA ? CutShort(s.file->Size()) : StatusText(status);
        return false;
    }
    width_ = features.width;
    height_ = features.height;
    if (!WithinPixelLimit(width_, height_)) {
        *reason = OverPixelLimit(width_, height_);
        return false;
    }
    // A longer file passes: bytes after the RIFF data are never read as part of the picture. From
    // here on fileBytes lies within the file, which the reads in both decoding paths count on.
    if (s.file->Size() < s.fileBytes) {
        *reason = CutShort(s.file->Size(), s.fileBytes);
        return false;
    }
    // This limit depends on the pixel count, so it has to wait until the dimensions are known and
    // accepted.
    const int64_t most = PictureSource::MostBytesFor(int64_t(width_) * int64_t(height_));
    if (s.fileBytes > most) {
        *reason = FarMoreData(s.fileBytes, false);
        return false;
    }
    s.animated = features.has_animation != 0;
    // In libwebp's features, format 1 is lossy, 2 is lossless, and 0 is undefined or mixed.
    s.lossless = features.format == 2;
    s.alpha = features.has_alpha != 0;
    return true;
}

int64_t WebpDecoder::WorkingBytes() const {
    const int64_t pixels = int64_t(width_) * int64_t(height_);
    // An animation is decoded whole from the file's bytes onto two canvases of its own. A still
    // picture needs the bytes handed to the decoder (which it keeps), a few rows, and besides:
    // when lossless, all its pixels as 32-bit colours before they are written out; when lossy
    // with alpha, its alpha plane.
    if (state_->animated) return state_->fileBytes + 8 * pixels;
    // A lossy 1,000 x 1,000 picture of 200,000 bytes counts 200,000 + 65,536 + 128,000 = 393,536
    // bytes; alpha adds 1,000,000, while lossless coding adds 4,000,000 instead.
    int64_t bytes = state_->fileBytes + kChunkBytes + int64_t(width_) * 4 * 32;
    if (state_->lossless) bytes += 4 * pixels;
    else if (state_->alpha) bytes += pixels;
    return bytes;
}

bool WebpDecoder::Decode(const RowAddress& row, QString* reason) {
    return state_->animated ? DecodeFirstFrame(row, reason) : DecodeStill(row, reason);
}

bool WebpDecoder::DecodeStill(const RowAddress& row, QString* reason) {
    State& s = *state_;
    WebPDecoderConfig config;
    if (!Webp().WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION)) {
        *reason = NotReadable(QStringLiteral("libwebp is not the version built against"));
        return false;
    }
    // Straight into the rows when they follow each other at one stride, as a bitmap's do.
    uint8_t* const top = row(0);
    // A picture of one row has no row 1 to ask for, so its stride is taken as the width in bytes.
    const ptrdiff_t stride = height_ > 1 ? row(1) - top : ptrdiff_t(width_) * 4;
    // Rows running upwards in memory give a negative stride and so take the detour through `own`.
    // The first, second and last rows are compared: at width 100, stride 400 and height 50, the
    // last must start 19,600 bytes after the top.
    const bool evenRows = stride >= ptrdiff_t(width_) * 4 && row(height_ - 1) == top + stride * (height_ - 1);
    std::vector<uint8_t> own;
    config.output.colorspace = MODE_bgrA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = top;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size_t(stride) * size_t(height_);
    // The three output fields are replaced together, before the decoder is created from them.
    if (!evenRows) {
        own.resize(size_t(width_) * 4 * size_t(height_));
        config.output.u.RGBA.rgba = own.data();
        config.output.u.RGBA.stride = width_ * 4;
        config.output.u.RGBA.size = own.size();
    }
    // The decoder writes into the memory that `config` names, so `config` and `own` are declared
    // before it and outlive it.
    std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> decoder(Webp().WebPIDecode(nullptr, 0, &config),
                                                                  Webp().WebPIDelete);
    if (!decoder) {
        *reason = NoMemory();
        return false;
    }
    // Suspended is libwebp's word for wanting more data; starting with it lets the loop run until
    // the picture is finished, fails or runs out of bytes.
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (int64_t at = 0; at < s.fileBytes && status == VP8_STATUS_SUSPENDED;) {
        if (s.Abandoned()) {
            *reason = Abandoned();
            return false;
        }
        const int64_t wanted = std::min(kChunkBytes, s.fileBytes - at);
        const int64_t got = s.file->ReadAt(at, s.chunk.data(), wanted);
        // A failed or empty read leaves the status suspended, so it is reported below as a file
        // cut short.
        if (got <= 0) break;
        at += got;
        status = Webp().WebPIAppend(decoder.get(), s.chunk.data(), size_t(got));
    }
    // Tested before StatusText, whose default would call the picture damaged.
    if (status == VP8_STATUS_SUSPENDED) {
        *reason = CutShort(s.file->Size());
        return false;
    }
    if (status != VP8_STATUS_OK) {
        *reason = StatusText(status);
        return false;
    }
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* const out = row(y);
        if (!evenRows) std::memcpy(out, own.data() + size_t(y) * size_t(width_) * 4, size_t(width_) * 4);
        // Blue, green, red and alpha already multiplied by alpha: the colour over black, once
        // the fourth byte is cleared.
        ClearFourthBytes(out, width_);
    }
    return true;
}

bool WebpDecoder::DecodeFirstFrame(const RowAddress& row, QString* reason) {
    State& s = *state_;
    // The animation decoder refers to these bytes without copying them, so they are declared
    // before it and stay until it is gone.
    std::vector<uint8_t> bytes(size_t(s.fileBytes));
    if (s.file->ReadAt(0, bytes.data(), s.fileBytes) != s.fileBytes) {
        *reason = CutShort(s.file->Size());
        return false;
    }
    // The last look at the flag: once decoding of the first frame starts, it runs to its end.
    if (s.Abandoned()) {
        *reason = Abandoned();
        return false;
    }
    WebPAnimDecoderOptions options;
    if (!Webp().WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION)) {
        *reason = NotReadable(QStringLiteral("libwebp is not the version built against"));
        return false;
    }
    options.color_mode = MODE_bgrA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
        Webp().WebPAnimDecoderNewInternal(&data, &options, WEBP_DEMUX_ABI_VERSION),
        Webp().WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    // The canvas must match the header's size, because the copy below takes its row length and row
    // count from width_ and height_.
    if (!decoder || !Webp().WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        int64_t(info.canvas_width) != width_ || int64_t(info.canvas_height) != height_) {
        *reason = NotReadable(QStringLiteral("its animation is damaged"));
        return false;
    }
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    // The canvas belongs to the decoder and holds the composed frame, its rows packed at width x 4
    // bytes; it must be copied out before the decoder goes.
    if (!Webp().WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
        *reason = NotReadable(QStringLiteral("its first picture is damaged"));
        return false;
    }
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* const out = row(y);
        std::memcpy(out, canvas + size_t(y) * size_t(width_) * 4, size_t(width_) * 4);
        ClearFourthBytes(out, width_);
    }
    return true;
}

}  // namespace platform::picture
