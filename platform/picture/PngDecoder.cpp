// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PngDecoder.h"

#include "platform/picture/PictureFailures.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

namespace platform::picture {

namespace {

// Bytes read from the file at a time.
constexpr int64_t kChunkBytes = int64_t(64) << 10;
// Deflate codes no more than 1,032 bytes in one.
constexpr int64_t kDeflateBestRatio = 1032;
// The most that one ancillary chunk the decoder keeps may take.
constexpr png_alloc_size_t kMostChunkBytes = png_alloc_size_t(8) << 20;

enum class Stop { None, CutShort, TooLong };

// Ancillary chunks that we never use and that may hold compressed data of any size: passed
// over unread.
constexpr png_byte kIgnoredChunks[] = {
    'i', 'C', 'C', 'P', 0, 'i', 'T', 'X', 't', 0, 't', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0,
    's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0, 'h', 'I', 'S', 'T', 0,
};

// What libpng's callbacks reach: the file, read a chunk at a time, and where a failure goes.
struct Input {
    PictureSource* file = nullptr;
    std::jmp_buf jump{};
    Stop stop = Stop::None;
    QString message;
    int64_t next = 0;   // the offset of the next chunk
    int64_t limit = 0;  // bytes that may be read
    int64_t held = 0;   // bytes of the chunk not yet handed to the decoder
    int64_t start = 0;  // where in the chunk they begin
    uint8_t chunk[kChunkBytes];

    // Bytes handed to the decoder so far.
    int64_t Read() const { return next - held; }

    QString Reason() const {
        switch (stop) {
        case Stop::CutShort: return CutShort(file->Size());
        case Stop::TooLong: return FarMoreData(next);
        case Stop::None: break;
        }
        return message;
    }
};

[[noreturn]] void StopDecoding(png_structp png, Stop stop) {
    auto* s = static_cast<Input*>(png_get_error_ptr(png));
    s->stop = stop;
    std::longjmp(s->jump, 1);
}


void OnError(png_structp png, png_const_charp message) {
    auto* s = static_cast<Input*>(png_get_error_ptr(png));
    s->message = QString::fromLatin1(message);
    std::longjmp(s->jump, 1);
}

// Warnings are passed over: they speak of ancillary chunks, which a picture can do without.
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep to, size_t bytes) {
    auto* s = static_cast<Input*>(png_get_io_ptr(png));
    while (bytes > 0) {
        if (s->held == 0) {
            const int64_t wanted = std::min(kChunkBytes, s->limit - s->next);
            if (wanted <= 0 && s->next < s->file->Size()) StopDecoding(png, Stop::TooLong);
            const int64_t got = wanted > 0 ? s->file->ReadAt(s->next, s->chunk, wanted) : 0;
            if (got <= 0) StopDecoding(png, Stop::CutShort);
            s->next += got;
            s->held = got;
            s->start = 0;
        }
        const size_t n = size_t(std::min<int64_t>(s->held, int64_t(bytes)));
        std::memcpy(to, s->chunk + s->start, n);
        to += n;
        bytes -= n;
        s->start += int64_t(n);
        s->held -= int64_t(n);
    }
}


// Blue, green, red and alpha in place to the colour over black, with a zero fourth byte.
void ComposeOverBlack(uint8_t* pixel, int32_t width) {
    for (int32_t x = 0; x < width; ++x, pixel += 4) {
        const unsigned a = pixel[3];
        if (a != 255) {
            pixel[0] = uint8_t((pixel[0] * a + 127) / 255);
            pixel[1] = uint8_t((pixel[1] * a + 127) / 255);
            pixel[2] = uint8_t((pixel[2] * a + 127) / 255);
        }
        pixel[3] = 0;
    }
}

}  // namespace

struct PngDecoder::State {
    Input input;
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::atomic<bool>* abandon = nullptr;
    bool interlaced = false;
    bool alpha = false;
};

PngDecoder::PngDecoder(PictureSource& source) : state_(std::make_unique<State>()) {
    state_->input.file = &source;
    state_->input.limit = PictureSource::MostBytesFor(0);
}

PngDecoder::~PngDecoder() {
    if (state_->png != nullptr) png_destroy_read_struct(&state_->png, &state_->info, nullptr);
}

void PngDecoder::AbandonWhen(const std::atomic<bool>* flag) { state_->abandon = flag; }

bool PngDecoder::LooksLikePng(PictureSource& source) {
    png_byte start[8] = {};
    return source.ReadAt(0, start, 8) == 8 && png_sig_cmp(start, 0, 8) == 0;
}

bool PngDecoder::ReadHeader(QString* reason) {
    State& s = *state_;
    Input& in = s.input;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, OnError, OnWarning);
    if (s.png == nullptr) {
        *reason = NoMemory();
        return false;
    }
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) {
        *reason = NoMemory();
        return false;
    }
    if (setjmp(in.jump)) {
        *reason = in.Reason();
        return false;
    }
    png_set_read_fn(s.png, &in, ReadBytes);
    // The picture limit speaks for the size, not libpng's own limits.
    png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(s.png, kMostChunkBytes);
    png_set_chunk_cache_max(s.png, 128);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                                int(sizeof kIgnoredChunks / 5));
    png_read_info(s.png, s.info);
    width_ = int32_t(std::min<png_uint_32>(png_get_image_width(s.png, s.info), INT32_MAX));
    height_ = int32_t(std::min<png_uint_32>(png_get_image_height(s.png, s.info), INT32_MAX));
    if (!WithinPixelLimit(width_, height_)) {
        *reason = OverPixelLimit(width_, height_);
        return false;
    }
    // Each row is its filtered bytes and a filter byte, and no deflate stream is shorter than
    // a 1,032nd of what it holds: a shorter file is cut short, or a bomb.
    const int64_t rowBytes = int64_t(png_get_rowbytes(s.png, s.info)) + 1;
    const int64_t needed = in.Read() + int64_t(height_) * rowBytes / kDeflateBestRatio;
    if (in.file->Size() < needed) {
        *reason = CutShort(in.file->Size(), needed);
        return false;
    }
    in.limit = PictureSource::MostBytesFor(int64_t(width_) * int64_t(height_));

    const int colourType = png_get_color_type(s.png, s.info);
    s.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
              png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    png_set_expand(s.png);
    png_set_scale_16(s.png);
    png_set_gray_to_rgb(s.png);
    png_set_bgr(s.png);
    if (!s.alpha) png_set_filler(s.png, 0, PNG_FILLER_AFTER);
    s.interlaced = png_set_interlace_handling(s.png) > 1;
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != size_t(width_) * 4) {
        *reason = NotReadable(QStringLiteral("its pixels do not expand to colour"));
        return false;
    }
    return true;
}

int64_t PngDecoder::WorkingBytes() const {
    // The row being unfiltered and the one above it, at up to 8 bytes a pixel, and the inflater.
    return int64_t(width_) * 16 + kChunkBytes + (int64_t(64) << 10);
}

bool PngDecoder::Decode(const RowAddress& row, QString* reason) {
    State& s = *state_;
    if (setjmp(s.input.jump)) {
        *reason = s.input.Reason();
        return false;
    }
    const int passes = s.interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < height_; ++y) {
            if (s.abandon != nullptr && s.abandon->load(std::memory_order_relaxed)) {
                *reason = Abandoned();
                return false;
            }
            uint8_t* const out = row(y);
            png_read_row(s.png, out, nullptr);
            if (s.alpha && !s.interlaced) ComposeOverBlack(out, width_);
        }
    }
    // Without alpha the filler is the zero fourth byte already.
    if (s.alpha && s.interlaced)
        for (int32_t y = 0; y < height_; ++y) ComposeOverBlack(row(y), width_);
    return true;
}

}  // namespace platform::picture
