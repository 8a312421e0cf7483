// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/JpegDecoder.h"

#include "media/Chroma422.h"
#include "platform/picture/FourthBytes.h"
#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureLibraries.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <new>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace platform::picture {

namespace {

// Bytes read at a time.
constexpr int64_t kChunkBytes = int64_t(64) << 10;
// Progressive files have about ten scans; libjpeg-turbo's own bound for absurd ones.
constexpr int kMostScans = 500;
// The most pixels an arithmetic-coded picture may declare for each byte of its file.
constexpr int64_t kArithmeticPixelsPerByte = 65536;

enum class Stop { None, CutShort, TooLong, TooManyScans, DataEnds, Abandoned };

struct Source {
    jpeg_source_mgr manager{};
    PictureSource* file = nullptr;
    int64_t next = 0;   // the offset of the next chunk
    int64_t limit = 0;  // bytes that may be read
    bool keepExif = false;
    bool exifFound = false;
    std::vector<uint8_t> exif;  // the payload of the first Exif segment
    uint8_t chunk[kChunkBytes];
};

struct Progress {
    jpeg_progress_mgr manager{};
    const std::atomic<bool>* abandon = nullptr;
};

struct Errors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    Stop stop = Stop::None;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void StopDecoding(j_common_ptr cinfo, Stop stop) {
    auto* errors = reinterpret_cast<Errors*>(cinfo->err);
    errors->stop = stop;
    std::longjmp(errors->jump, 1);
}

extern "C" {

void OnError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<Errors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are passed over (a decoder shows what it can of damaged data), except the one
// that says the picture data ended before the picture: the rest would be made up.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) StopDecoding(cinfo, Stop::DataEnds);
}

// Called for each row of blocks read and each call for rows, so a picture is given up at once.
void OnProgress(j_common_ptr common) {
    const auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    const auto* progress = reinterpret_cast<const Progress*>(cinfo->progress);
    if (progress->abandon != nullptr && progress->abandon->load(std::memory_order_relaxed))
        StopDecoding(common, Stop::Abandoned);
    if (cinfo->input_scan_number > kMostScans) StopDecoding(common, Stop::TooManyScans);
    // The arithmetic decoder makes up zeros once it meets a marker, without a warning. A marker
    // other than a restart met before the last row of blocks of a scan means its data ended
    // early: the rest would be made up, at the cost of decoding the whole picture.
    const int marker = cinfo->unread_marker;
    const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
    if (cinfo->arith_code && marker != 0 && !restart &&
        cinfo->input_iMCU_row + 1 < cinfo->total_iMCU_rows)
        StopDecoding(common, Stop::DataEnds);
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<Source*>(cinfo->src);
    const int64_t wanted = std::min(kChunkBytes, source->limit - source->next);
    if (wanted <= 0 && source->next < source->file->Size())
        StopDecoding(reinterpret_cast<j_common_ptr>(cinfo), Stop::TooLong);
    const int64_t got = wanted > 0 ? source->file->ReadAt(source->next, source->chunk, wanted) : 0;
    if (got <= 0) StopDecoding(reinterpret_cast<j_common_ptr>(cinfo), Stop::CutShort);
    source->next += got;
    source->manager.next_input_byte = source->chunk;
    source->manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long bytes) {
    auto* source = reinterpret_cast<Source*>(cinfo->src);
    if (bytes <= 0) return;
    if (size_t(bytes) <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += bytes;
        source->manager.bytes_in_buffer -= size_t(bytes);
        return;
    }
    source->next += bytes - long(source->manager.bytes_in_buffer);
    source->manager.bytes_in_buffer = 0;
    FillInput(cinfo);
}

void TermSource(j_decompress_ptr) {}

// One byte of a marker segment; the source raises rather than suspends when it has no more.
uint8_t NextByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr* source = cinfo->src;
    if (source->bytes_in_buffer == 0) (*source->fill_input_buffer)(cinfo);
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// An APP1 segment: the first one that begins like Exif data is kept, every other is skipped,
// so that no more than one segment is ever held. The payload goes into room reserved before
// decoding began: nothing is allocated here, where a failure jumps out past any destructor.
boolean ReadApp1(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<Source*>(cinfo->src);
    const int high = NextByte(cinfo);
    const long length = long(high << 8 | NextByte(cinfo)) - 2;
    if (length <= 0) return TRUE;
    if (!source->keepExif || source->exifFound) {
        (*source->manager.skip_input_data)(cinfo, length);
        return TRUE;
    }
    std::vector<uint8_t>& payload = source->exif;
    payload.resize(size_t(length));  // within the capacity reserved by KeepExif
    for (uint8_t& byte : payload) byte = NextByte(cinfo);
    static constexpr uint8_t kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
    source->exifFound = payload.size() >= sizeof kSignature &&
                        std::equal(std::begin(kSignature), std::end(kSignature), payload.begin());
    if (!source->exifFound) payload.clear();
    return TRUE;
}

}  // extern "C"

// libjpeg, once ReadHeader has opened it.
const JpegLibrary& Jpeg() { return *OpenJpegLibrary(nullptr); }

// Rows to be written a whole number of blocks wide, on 32-byte bounds.
ptrdiff_t RowBytes(int64_t samples) { return ptrdiff_t((samples + 31) / 32 * 32); }

// How a picture that DecodePlanes takes lands in its planes. libjpeg writes whole blocks: each
// plane is a whole number of blocks wide and of rows of blocks (MCU rows) high.
struct PlaneLayout {
    enum class Chroma { k444, k422, k420 };
    Chroma chroma = Chroma::k422;
    int32_t rowsPerCall = 0;    // luma rows of one MCU row
    int32_t chromaPerCall = 0;  // stored chroma rows of one MCU row
    int32_t rows = 0;           // luma (and 4:2:2 chroma) rows of the frame's planes
    ptrdiff_t lumaStride = 0, chromaStride = 0;
    // Stored chroma that is not 4:2:2 goes through rows of its own first: those of one MCU row
    // for 4:4:4, of two for 4:2:0 (the MCU row before stays while the next is decoded, since
    // the 4:2:2 rows of its last stored row need the stored row after it).
    ptrdiff_t storedStride = 0;
    int32_t storedRows = 0;

    // Stored row `i` of a chroma plane of `storedRows` rows kept in turns of two MCU rows.
    int32_t StoredRow(int32_t i) const {
        return chroma == Chroma::k420 ? (i / chromaPerCall) % 2 * chromaPerCall + i % chromaPerCall : i;
    }

    int64_t StoredBytes() const { return 2 * int64_t(storedStride) * storedRows; }
};

// The layout of the picture whose header `cinfo` holds, or false when it is no picture of three
// YCbCr components sampled 4:4:4, 4:2:2 or 4:2:0.
bool LayoutOf(const jpeg_decompress_struct& cinfo, PlaneLayout* layout) {
    if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr ||
        cinfo.data_precision != 8)
        return false;
    const jpeg_component_info& luma = cinfo.comp_info[0];
    const jpeg_component_info& blue = cinfo.comp_info[1];
    const jpeg_component_info& red = cinfo.comp_info[2];
    if (blue.h_samp_factor != red.h_samp_factor || blue.v_samp_factor != red.v_samp_factor ||
        luma.h_samp_factor % blue.h_samp_factor != 0 ||
        luma.v_samp_factor % blue.v_samp_factor != 0)
        return false;
    const int across = luma.h_samp_factor / blue.h_samp_factor;
    const int down = luma.v_samp_factor / blue.v_samp_factor;
    using Chroma = PlaneLayout::Chroma;
    if (across == 1 && down == 1)
        layout->chroma = Chroma::k444;
    else if (across == 2 && down == 1)
        layout->chroma = Chroma::k422;
    else if (across == 2 && down == 2)
        layout->chroma = Chroma::k420;
    else
        return false;
    layout->rowsPerCall = luma.v_samp_factor * DCTSIZE;
    layout->chromaPerCall = blue.v_samp_factor * DCTSIZE;
    // The frame's planes depend on its size alone where they can, so that frames of every
    // sampling take blocks of one size: whole MCU rows, most often 8 or 16 rows high.
    const int64_t width = (int64_t(cinfo.image_width) + 31) / 32 * 32;
    layout->rows = std::max(int32_t((cinfo.image_height + 31) / 32 * 32),
                            int32_t(cinfo.total_iMCU_rows) * layout->rowsPerCall);
    layout->lumaStride = RowBytes(width);
    layout->chromaStride = RowBytes(width / 2);
    layout->storedStride = RowBytes(int64_t(blue.width_in_blocks) * DCTSIZE);
    switch (layout->chroma) {
    case Chroma::k444: layout->storedRows = layout->chromaPerCall; break;
    case Chroma::k420: layout->storedRows = 2 * layout->chromaPerCall; break;
    case Chroma::k422: layout->storedRows = 0; layout->storedStride = 0; break;
    }
    return true;
}

// The 4:2:2 chroma rows of stored 4:2:0 rows `from` to `to` - 1 of `stored` (rows as `layout`
// keeps them), a plane `height` rows high whose first and last rows are repeated beyond it, into
// `out`, a plane of a frame `frameHeight` rows high.
void UpsampleDown(const PlaneLayout& layout, const uint8_t* stored, int32_t height, int32_t from,
                  int32_t to, int32_t width, int32_t frameHeight, uint8_t* out,
                  ptrdiff_t outStride) {
    const auto row = [&](int32_t i) {
        return stored + layout.StoredRow(std::clamp(i, 0, height - 1)) * layout.storedStride;
    };
    for (int32_t i = from; i < to; ++i) {
        const uint8_t* here = row(i);
        const uint8_t* above = row(i - 1);
        const uint8_t* below = row(i + 1);
        media::Chroma422Between(here, above, width, 1, out + 2 * i * outStride);
        if (2 * i + 1 < frameHeight)
            media::Chroma422Between(here, below, width, 2, out + (2 * i + 1) * outStride);
    }
}

}  // namespace

struct JpegDecoder::State {
    jpeg_decompress_struct cinfo{};
    Errors errors;
    Source source;
    Progress progress;
    bool created = false;

    // Bytes read so far.
    int64_t Read() const { return source.next - int64_t(source.manager.bytes_in_buffer); }

    QString Reason() const {
        switch (errors.stop) {
        case Stop::CutShort: return CutShort(source.file->Size());
        case Stop::TooLong: return FarMoreData(source.next);
        case Stop::TooManyScans:
            return QStringLiteral("it has more than %1 progressive scans").arg(kMostScans);
        case Stop::DataEnds:
            return QStringLiteral("its picture data ends at byte %1, before its last row").arg(Read());
        case Stop::Abandoned: return Abandoned();
        case Stop::None: break;
        }
        return QString::fromLocal8Bit(errors.message);
    }
};

JpegDecoder::JpegDecoder(PictureSource& source) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.source.file = &source;
    s.source.limit = PictureSource::MostBytesFor(0);
    s.source.manager.init_source = InitSource;
    s.source.manager.fill_input_buffer = FillInput;
    s.source.manager.skip_input_data = SkipInput;
    s.source.manager.term_source = TermSource;
    s.progress.manager.progress_monitor = OnProgress;
}

JpegDecoder::~JpegDecoder() {
    if (state_->created) Jpeg().jpeg_destroy_decompress(&state_->cinfo);
}

void JpegDecoder::KeepExif() {
    // A marker segment's length field counts at most 65,535 bytes, itself included.
    state_->source.exif.reserve(65533);
    state_->source.keepExif = true;
}

const std::vector<uint8_t>& JpegDecoder::Exif() const { return state_->source.exif; }

void JpegDecoder::AbandonWhen(const std::atomic<bool>* flag) { state_->progress.abandon = flag; }

bool JpegDecoder::LooksLikeJpeg(PictureSource& source) {
    // The start-of-image marker alone, as Qt's reader takes it too: anything it would decode
    // as a JPEG comes here, to the reader that checks it.
    uint8_t start[2] = {};
    return source.ReadAt(0, start, 2) == 2 && start[0] == 0xFF && start[1] == 0xD8;
}

bool JpegDecoder::ReadHeader(QString* reason) {
    State& s = *state_;
    const JpegLibrary* library = OpenJpegLibrary(reason);
    if (!library) return false;
    s.cinfo.err = library->jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = OnError;
    s.errors.manager.emit_message = OnMessage;
    s.source.manager.resync_to_restart = library->jpeg_resync_to_restart;
    if (setjmp(s.errors.jump)) {
        *reason = s.Reason();
        return false;
    }
    Jpeg().jpeg_CreateDecompress(&s.cinfo, JPEG_LIB_VERSION, sizeof s.cinfo);
    s.created = true;
    s.cinfo.src = &s.source.manager;
    s.cinfo.progress = &s.progress.manager;
    if (s.source.keepExif) Jpeg().jpeg_set_marker_processor(&s.cinfo, JPEG_APP0 + 1, ReadApp1);
    Jpeg().jpeg_read_header(&s.cinfo, TRUE);
    width_ = int32_t(s.cinfo.image_width);
    height_ = int32_t(s.cinfo.image_height);
    if (!WithinPixelLimit(width_, height_)) {
        *reason = OverPixelLimit(width_, height_);
        return false;
    }
    // Each block of a component that a scan carries takes at least one bit of Huffman-coded
    // data, and a file has at least one scan: a file shorter than that for its smallest
    // component is cut short, whatever its header says. Arithmetic coding has no such bound (a
    // plain picture codes in next to no data), so there a file must hold a byte for every
    // kArithmeticPixelsPerByte pixels: more is no photograph but a decompression bomb.
    int64_t needed = s.Read();
    if (!s.cinfo.arith_code) {
        int64_t fewestBlocks = INT64_MAX;
        for (int c = 0; c < s.cinfo.num_components; ++c) {
            const jpeg_component_info& component = s.cinfo.comp_info[c];
            fewestBlocks = std::min(fewestBlocks, int64_t(component.width_in_blocks) *
                                                      int64_t(component.height_in_blocks));
        }
        needed += fewestBlocks / 8;
    } else {
        needed += int64_t(width_) * int64_t(height_) / kArithmeticPixelsPerByte;
    }
    if (s.source.file->Size() < needed) {
        *reason = CutShort(s.source.file->Size(), needed);
        return false;
    }
    s.source.limit = PictureSource::MostBytesFor(int64_t(width_) * int64_t(height_));
    return true;
}

int64_t JpegDecoder::WorkingBytes() const {
    const jpeg_decompress_struct& cinfo = state_->cinfo;
    // A progressive picture is held as coefficients (64 of 2 bytes per block) until its last
    // scan; a sequential one needs a few rows.
    int64_t bytes = int64_t(width_) * 4 * 16;
    if (cinfo.progressive_mode) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& component = cinfo.comp_info[c];
            bytes += int64_t(component.width_in_blocks) * int64_t(component.height_in_blocks) *
                     int64_t(DCTSIZE2 * sizeof(JCOEF));
        }
    }
    return bytes;
}

bool JpegDecoder::Decode(const RowAddress& row, QString* reason) {
    State& s = *state_;
    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    // Set before the jump point: the vector must not be made between it and a jump.
    std::vector<uint8_t> cmykRow(cmyk ? size_t(width_) * 4 : 0);
    if (setjmp(s.errors.jump)) {
        *reason = s.Reason();
        return false;
    }
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    // A single scan is read only as rows are asked for, so the flag is first seen there.
    OnProgress(reinterpret_cast<j_common_ptr>(&s.cinfo));
    Jpeg().jpeg_start_decompress(&s.cinfo);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        uint8_t* const out = row(int32_t(s.cinfo.output_scanline));
        JSAMPROW rows[1] = {cmyk ? cmykRow.data() : out};
        Jpeg().jpeg_read_scanlines(&s.cinfo, rows, 1);
        if (cmyk) {
            // Adobe's CMYK is stored inverted: each channel times black gives the colour.
            const uint8_t* in = cmykRow.data();
            uint8_t* pixel = out;
            for (int32_t x = 0; x < width_; ++x, in += 4, pixel += 4) {
                const unsigned k = in[3];
                pixel[0] = uint8_t(in[2] * k / 255);
                pixel[1] = uint8_t(in[1] * k / 255);
                pixel[2] = uint8_t(in[0] * k / 255);
            }
        }
        // The fourth byte, while the row is still in the cache.
        ClearFourthBytes(out, width_);
    }
    Jpeg().jpeg_abort_decompress(&s.cinfo);
    return true;
}

bool JpegDecoder::TakesPlanes() const {
    PlaneLayout layout;
    return LayoutOf(state_->cinfo, &layout);
}

int64_t JpegDecoder::PlanesBytes() const {
    PlaneLayout layout;
    if (!LayoutOf(state_->cinfo, &layout)) return 0;
    return media::PlanarFrame::BytesFor(layout.lumaStride, layout.chromaStride, layout.rows) +
           layout.StoredBytes() + WorkingBytes();
}

bool JpegDecoder::DecodePlanes(media::PlanarFrame* frame, QString* reason) {
    State& s = *state_;
    PlaneLayout layout;
    if (!LayoutOf(s.cinfo, &layout)) {
        *reason = QStringLiteral("its colours are not stored as YCbCr at a sampling taken here");
        return false;
    }
    // Every allocation before the jump point: nothing may be made between it and a jump.
    std::vector<uint8_t> stored(size_t(layout.StoredBytes()));
    if (!frame->Allocate(width_, height_, layout.lumaStride, layout.chromaStride, layout.rows)) {
        *reason = NoMemoryFor(width_, height_);
        return false;
    }
    const media::WritableYuvPlanes& planes = frame->Planes();
    uint8_t* const storedPlane[2] = {stored.data(),
                                     stored.data() + layout.storedStride * layout.storedRows};
    const int32_t chromaWidth = (width_ + 1) / 2;
    const int32_t storedHeight = int32_t(s.cinfo.comp_info[1].downsampled_height);
    if (setjmp(s.errors.jump)) {
        *reason = s.Reason();
        return false;
    }
    s.cinfo.raw_data_out = TRUE;
    OnProgress(reinterpret_cast<j_common_ptr>(&s.cinfo));
    Jpeg().jpeg_start_decompress(&s.cinfo);
    // A component has at most 4 rows of blocks in an MCU row.
    JSAMPROW rows[3][4 * DCTSIZE];
    JSAMPARRAY components[3] = {rows[0], rows[1], rows[2]};
    using Chroma = PlaneLayout::Chroma;
    int32_t upsampled = 0;  // stored 4:2:0 rows made into 4:2:2 rows so far
    for (int32_t top = 0; s.cinfo.output_scanline < s.cinfo.output_height;
         top += layout.rowsPerCall) {
        for (int32_t y = 0; y < layout.rowsPerCall; ++y)
            rows[0][y] = planes.plane[0] + (top + y) * planes.stride[0];
        const int32_t storedTop = layout.chroma == Chroma::k420 ? top / 2 : 0;
        for (int c = 1; c <= 2; ++c)
            for (int32_t y = 0; y < layout.chromaPerCall; ++y)
                rows[c][y] = layout.chroma == Chroma::k422
                                 ? planes.plane[c] + (top + y) * planes.stride[c]
                                 : storedPlane[c - 1] +
                                       layout.StoredRow(storedTop + y) * layout.storedStride;
        Jpeg().jpeg_read_raw_data(&s.cinfo, components, JDIMENSION(layout.rowsPerCall));
        const bool last = s.cinfo.output_scanline >= s.cinfo.output_height;
        // Each 4:2:0 row needs the stored row below it: the last of this MCU row waits for the
        // next one, unless there is none.
        const int32_t ready =
            last ? storedHeight : std::min(storedHeight, storedTop + layout.chromaPerCall - 1);
        for (int c = 1; c <= 2; ++c) {
            if (layout.chroma == Chroma::k444) {
                const int32_t end = std::min(top + layout.rowsPerCall, height_);
                for (int32_t y = top; y < end; ++y)
                    media::Chroma422Halved(storedPlane[c - 1] + (y - top) * layout.storedStride,
                                           width_, y % 2, planes.plane[c] + y * planes.stride[c]);
            } else if (layout.chroma == Chroma::k420) {
                UpsampleDown(layout, storedPlane[c - 1], storedHeight, upsampled, ready,
                             chromaWidth, height_, planes.plane[c], planes.stride[c]);
            }
        }
        if (layout.chroma == Chroma::k420) upsampled = ready;
    }
    Jpeg().jpeg_abort_decompress(&s.cinfo);
    return true;
}

}  // namespace platform::picture
