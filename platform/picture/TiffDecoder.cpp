// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/TiffDecoder.h"

#include "platform/picture/PictureFailures.h"
#include "platform/picture/PictureLibraries.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

#include <tiffio.h>

namespace platform::picture {

namespace {

// libtiff, once ReadHeader has opened it.
const TiffLibrary& Tiff() { return *OpenTiffLibrary(nullptr); }

// The most that libtiff may allocate at once for the directory and its arrays; strips and
// tiles of a picture within the limit take far less.
constexpr tmsize_t kMostSingleAllocation = tmsize_t(256) << 20;
// The pixels of a tile, however small its picture: 1,024 x 1,024.
constexpr int64_t kMostOverhangingTile = int64_t(1) << 20;

// What libtiff's callbacks reach: the file, the bytes it may still read, and what went wrong.
struct Input {
    PictureSource* file = nullptr;
    uint64_t position = 0;
    int64_t read = 0;   // bytes read so far
    int64_t limit = 0;  // bytes that may be read
    bool cutShort = false;
    bool tooLong = false;
    // The whole file, read for libtiff's mapping (uncompressed tiles are read right only so).
    std::vector<uint8_t> whole;
    bool mapWhole = false;
    bool wholeTooLong = false;
    QString message;  // libtiff's first error

    QString Reason() const {
        if (wholeTooLong) return FarMoreData(file->Size(), false);
        if (tooLong) return FarMoreData(read);
        if (cutShort) return CutShort(file->Size());
        return NotReadable(message.isEmpty() ? QStringLiteral("libtiff gives no reason") : message);
    }
};


tmsize_t ReadBytes(thandle_t handle, void* to, tmsize_t bytes) {
    auto* in = static_cast<Input*>(handle);
    if (bytes <= 0) return 0;
    if (in->read + int64_t(bytes) > in->limit) {
        in->tooLong = true;
        return -1;
    }
    if (in->position >= uint64_t(in->file->Size())) {
        in->cutShort = true;
        return 0;
    }
    const int64_t got = in->file->ReadAt(int64_t(in->position), to, int64_t(bytes));
    if (got < 0) return -1;
    if (got < int64_t(bytes)) in->cutShort = true;
    in->position += uint64_t(got);
    in->read += got;
    return tmsize_t(got);
}

tmsize_t WriteBytes(thandle_t, void*, tmsize_t) { return -1; }

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto* in = static_cast<Input*>(handle);
    switch (whence) {
    case SEEK_SET: in->position = offset; break;
    case SEEK_CUR: in->position += offset; break;
    case SEEK_END: in->position = uint64_t(in->file->Size()) + offset; break;
    default: return toff_t(-1);
    }
    return in->position;
}

int Close(thandle_t) { return 0; }

toff_t SizeOf(thandle_t handle) { return toff_t(static_cast<Input*>(handle)->file->Size()); }

int MapWhole(thandle_t handle, void** base, toff_t* size) {
    auto* in = static_cast<Input*>(handle);
    if (!in->mapWhole) return 0;
    const int64_t bytes = in->file->Size();
    if (bytes > in->limit) {
        in->wholeTooLong = true;
        return 0;
    }
    try {
        in->whole.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (in->file->ReadAt(0, in->whole.data(), bytes) != bytes) return 0;
    in->read = bytes;
    *base = in->whole.data();
    *size = toff_t(bytes);
    return 1;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* in = static_cast<Input*>(user);
    if (in->message.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        in->message = QString::fromLocal8Bit(text);
    }
    return 1;
}

// Warnings speak of tags a picture can do without.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenTiff(Input& in, const char* mode) {
    TIFFOpenOptions* options = Tiff().TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    Tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMostSingleAllocation);
    Tiff().TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &in);
    Tiff().TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &in);
    TIFF* tiff = Tiff().TIFFClientOpenExt("picture", mode, &in, ReadBytes, WriteBytes, Seek, Close, SizeOf,
                                   MapWhole, UnmapNothing, options);
    Tiff().TIFFOpenOptionsFree(options);
    return tiff;
}

}  // namespace

namespace {

// The samples of a picture that we turn into pixels ourselves: grey or colour of 8 or 16 bits,
// contiguous, top row first. libtiff's RGBA reader takes every other kind (and keeps the high
// byte of 16-bit grey, where we round).
struct SampleLayout {
    bool plain = false;
    int samples = 1;  // in a pixel, extra ones included
    int bits = 8;
    bool grey = false;
    bool whiteIsZero = false;
    bool unassociatedAlpha = false;
    int32_t tileWidth = 0;  // tiles of this width, or strips when 0
};

}  // namespace

struct TiffDecoder::State {
    Input input;
    TIFF* tiff = nullptr;
    TIFFRGBAImage image{};
    bool begun = false;
    const std::atomic<bool>* abandon = nullptr;
    int32_t band = 1;  // rows decoded at a time
    int64_t codedBytes = 0;  // the largest strip or tile, as decoded
    bool composeGrey = false;  // grey with alpha still to be composed over black
    SampleLayout layout;
};

TiffDecoder::TiffDecoder(PictureSource& source) : state_(std::make_unique<State>()) {
    state_->input.file = &source;
    state_->input.limit = PictureSource::MostBytesFor(0);
}

TiffDecoder::~TiffDecoder() {
    if (state_->begun) Tiff().TIFFRGBAImageEnd(&state_->image);
    if (state_->tiff != nullptr) Tiff().TIFFClose(state_->tiff);
}

void TiffDecoder::AbandonWhen(const std::atomic<bool>* flag) { state_->abandon = flag; }

bool TiffDecoder::LooksLikeTiff(PictureSource& source) {
    uint8_t start[4] = {};
    if (source.ReadAt(0, start, 4) != 4) return false;
    const bool intel = start[0] == 'I' && start[1] == 'I' && start[3] == 0;
    const bool motorola = start[0] == 'M' && start[1] == 'M' && start[2] == 0;
    const uint8_t version = intel ? start[2] : start[3];
    return (intel || motorola) && (version == 42 || version == 43);
}

bool TiffDecoder::ReadHeader(QString* reason) {
    if (!OpenTiffLibrary(reason)) return false;
    State& s = *state_;
    Input& in = s.input;
    // Every byte comes through ReadBytes, as libtiff asks for it; but uncompressed tiles are
    // read right only from a mapped file, so a file of them is opened again to be read whole.
    s.tiff = OpenTiff(in, "rm");
    if (s.tiff == nullptr) {
        *reason = in.Reason();
        return false;
    }
    uint32_t width = 0, height = 0;
    Tiff().TIFFGetField(s.tiff, TIFFTAG_IMAGEWIDTH, &width);
    Tiff().TIFFGetField(s.tiff, TIFFTAG_IMAGELENGTH, &height);
    width_ = int32_t(std::min<uint32_t>(width, INT32_MAX));
    height_ = int32_t(std::min<uint32_t>(height, INT32_MAX));
    if (!WithinPixelLimit(width_, height_)) {
        *reason = OverPixelLimit(width_, height_);
        return false;
    }
    uint16_t compression = COMPRESSION_NONE;
    if (Tiff().TIFFIsTiled(s.tiff) && Tiff().TIFFGetFieldDefaulted(s.tiff, TIFFTAG_COMPRESSION, &compression) &&
        compression == COMPRESSION_NONE) {
        Tiff().TIFFClose(s.tiff);
        // The file is read whole only when it is no longer than a picture of its size may be.
        in.limit = PictureSource::MostBytesFor(int64_t(width_) * int64_t(height_));
        in.mapWhole = true;
        in.message.clear();
        in.read = 0;
        in.position = 0;
        s.tiff = OpenTiff(in, "r");
        if (s.tiff == nullptr) {
            *reason = in.Reason();
            return false;
        }
    }
    // Tiles may overhang the picture, but not by more than a picture's worth.
    if (Tiff().TIFFIsTiled(s.tiff)) {
        uint32_t tileWidth = 0, tileLength = 0;
        Tiff().TIFFGetField(s.tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        Tiff().TIFFGetField(s.tiff, TIFFTAG_TILELENGTH, &tileLength);
        const int64_t pixels = int64_t(width_) * int64_t(height_);
        if (int64_t(tileWidth) * int64_t(tileLength) > std::max(4 * pixels, kMostOverhangingTile)) {
            *reason = NotReadable(QStringLiteral("its tiles of %1 x %2 pixels are far larger than the picture")
                                      .arg(tileWidth)
                                      .arg(tileLength));
            return false;
        }
    }
    // Every strip or tile must lie within the file.
    int64_t needed = 0;
    const uint32_t striles = Tiff().TIFFIsTiled(s.tiff) ? Tiff().TIFFNumberOfTiles(s.tiff) : Tiff().TIFFNumberOfStrips(s.tiff);
    for (uint32_t k = 0; k < striles; ++k) {
        const uint64_t end = Tiff().TIFFGetStrileOffset(s.tiff, k) + Tiff().TIFFGetStrileByteCount(s.tiff, k);
        needed = std::max<int64_t>(needed, int64_t(std::min<uint64_t>(end, INT64_MAX)));
    }
    if (in.file->Size() < needed) {
        *reason = CutShort(in.file->Size(), needed);
        return false;
    }
    char message[1024] = {};
    if (!Tiff().TIFFRGBAImageOK(s.tiff, message) || !Tiff().TIFFRGBAImageBegin(&s.image, s.tiff, 1, message)) {
        *reason = NotReadable(in.message.isEmpty() ? QString::fromLocal8Bit(message) : in.message);
        return false;
    }
    s.begun = true;
    s.image.req_orientation = ORIENTATION_TOPLEFT;
    uint32_t rows = 0;
    if (Tiff().TIFFIsTiled(s.tiff)) {
        Tiff().TIFFGetField(s.tiff, TIFFTAG_TILELENGTH, &rows);
        s.codedBytes = int64_t(Tiff().TIFFTileSize64(s.tiff));
    } else {
        Tiff().TIFFGetFieldDefaulted(s.tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        s.codedBytes = int64_t(Tiff().TIFFStripSize64(s.tiff));
    }
    s.band = int32_t(std::clamp<uint32_t>(rows, 1, uint32_t(height_)));
    // libtiff multiplies colour by unassociated alpha, but leaves grey as it is.
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    Tiff().TIFFGetFieldDefaulted(s.tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    s.composeGrey = s.image.alpha == EXTRASAMPLE_UNASSALPHA && grey;
    uint16_t orientation = ORIENTATION_TOPLEFT, planar = PLANARCONFIG_CONTIG;
    Tiff().TIFFGetFieldDefaulted(s.tiff, TIFFTAG_ORIENTATION, &orientation);
    Tiff().TIFFGetFieldDefaulted(s.tiff, TIFFTAG_PLANARCONFIG, &planar);
    uint16_t format = SAMPLEFORMAT_UINT;
    Tiff().TIFFGetFieldDefaulted(s.tiff, TIFFTAG_SAMPLEFORMAT, &format);
    SampleLayout& layout = s.layout;
    layout.samples = s.image.samplesperpixel;
    layout.bits = s.image.bitspersample;
    layout.grey = grey;
    layout.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    const int colours = grey ? 1 : 3;
    // A file may call a sample alpha that it does not have.
    layout.unassociatedAlpha = s.image.alpha == EXTRASAMPLE_UNASSALPHA && layout.samples > colours;
    if (Tiff().TIFFIsTiled(s.tiff)) {
        uint32_t tileWidth = 0;
        Tiff().TIFFGetField(s.tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        layout.tileWidth = int32_t(std::min<uint32_t>(tileWidth, INT32_MAX));
    }
    layout.plain = (grey || photometric == PHOTOMETRIC_RGB) && format == SAMPLEFORMAT_UINT &&
                   (layout.bits == 8 || layout.bits == 16) && layout.samples >= colours &&
                   orientation == ORIENTATION_TOPLEFT &&
                   (planar == PLANARCONFIG_CONTIG || layout.samples == 1) &&
                   (layout.tileWidth > 0 || !Tiff().TIFFIsTiled(s.tiff));
    in.read = 0;
    in.limit = PictureSource::MostBytesFor(int64_t(width_) * int64_t(height_));
    return true;
}

int64_t TiffDecoder::WorkingBytes() const {
    // A band of rows as libtiff gives them, and the strip or tile it decodes them from.
    return int64_t(width_) * state_->band * 4 + state_->codedBytes + int64_t(state_->input.whole.size());
}

namespace {

// A sample as 8 bits: 16-bit ones reduced with rounding.
inline uint32_t Eight(uint8_t sample) { return sample; }
inline uint32_t Eight(uint16_t sample) { return (uint32_t(sample) * 255 + 32767) / 65535; }

// `count` pixels of samples as libtiff decodes them (grey or red, green, blue, then extra
// samples, `layout.samples` in all) to device pixels at `out`.
template <typename Sample>
void PutPixels(const Sample* in, uint32_t* out, int32_t count, const SampleLayout& layout) {
    constexpr uint32_t kMost = Sample(~Sample(0));
    for (int32_t x = 0; x < count; ++x, in += layout.samples) {
        uint32_t r, g, b;
        if (layout.grey) {
            r = g = b = Eight(Sample(layout.whiteIsZero ? kMost - in[0] : in[0]));
        } else {
            r = Eight(in[0]);
            g = Eight(in[1]);
            b = Eight(in[2]);
        }
        if (layout.unassociatedAlpha) {
            const uint32_t a = Eight(in[layout.grey ? 1 : 3]);
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        out[x] = r << 16 | g << 8 | b;
    }
}

}  // namespace

bool TiffDecoder::DecodeSamples(const RowAddress& row, QString* reason) {
    State& s = *state_;
    const SampleLayout& layout = s.layout;
    const bool tiled = layout.tileWidth > 0;
    const int32_t across = tiled ? layout.tileWidth : width_;
    const size_t sampleBytes = size_t(layout.bits / 8);
    // A strip is read a row at a time; a row of tiles at once. The room is what the band needs,
    // whatever the file says a strip or tile holds.
    const int32_t rowsAtOnce = tiled ? s.band : 1;
    const size_t rowBytes = size_t(across) * size_t(layout.samples) * sampleBytes;
    std::vector<uint8_t> coded(std::max(size_t(rowsAtOnce) * rowBytes,
                                        size_t(tiled ? s.codedBytes : Tiff().TIFFScanlineSize64(s.tiff))));
    auto put = [&](const uint8_t* samples, int32_t y, int32_t x0, int32_t count) {
        uint32_t* const out = reinterpret_cast<uint32_t*>(row(y)) + x0;
        if (sampleBytes == 2) PutPixels(reinterpret_cast<const uint16_t*>(samples), out, count, layout);
        else PutPixels(samples, out, count, layout);
    };
    for (int32_t y = 0; y < height_; y += rowsAtOnce) {
        if (s.abandon != nullptr && s.abandon->load(std::memory_order_relaxed)) {
            *reason = Abandoned();
            return false;
        }
        if (!tiled) {
            if (Tiff().TIFFReadScanline(s.tiff, coded.data(), uint32_t(y), 0) < 0) {
                *reason = s.input.Reason();
                return false;
            }
            put(coded.data(), y, 0, width_);
            continue;
        }
        const int32_t rows = std::min(s.band, height_ - y);
        for (int32_t x0 = 0; x0 < width_; x0 += across) {
            const tmsize_t got = Tiff().TIFFReadEncodedTile(s.tiff, Tiff().TIFFComputeTile(s.tiff, uint32_t(x0), uint32_t(y), 0, 0),
                                                     coded.data(), tmsize_t(coded.size()));
            if (got < 0) {
                *reason = s.input.Reason();
                return false;
            }
            // A tile shorter than its band leaves the rest black.
            std::fill(coded.begin() + std::min<ptrdiff_t>(got, ptrdiff_t(coded.size())), coded.end(), 0);
            for (int32_t r = 0; r < rows; ++r)
                put(coded.data() + size_t(r) * rowBytes, y + r, x0, std::min(across, width_ - x0));
        }
    }
    return true;
}

bool TiffDecoder::Decode(const RowAddress& row, QString* reason) {
    State& s = *state_;
    if (s.layout.plain) return DecodeSamples(row, reason);
    std::vector<uint32_t> band(size_t(width_) * size_t(s.band));
    for (int32_t y = 0; y < height_; y += s.band) {
        if (s.abandon != nullptr && s.abandon->load(std::memory_order_relaxed)) {
            *reason = Abandoned();
            return false;
        }
        const int32_t rows = std::min(s.band, height_ - y);
        s.image.row_offset = y;
        s.image.col_offset = 0;
        if (!Tiff().TIFFRGBAImageGet(&s.image, band.data(), uint32_t(width_), uint32_t(rows))) {
            *reason = s.input.Reason();
            return false;
        }
        // libtiff's pixels are red, green, blue and alpha from the low byte up, the colour
        // already multiplied by its alpha: the colour over black.
        for (int32_t r = 0; r < rows; ++r) {
            const uint32_t* in = band.data() + size_t(r) * size_t(width_);
            auto* out = reinterpret_cast<uint32_t*>(row(y + r));
            if (s.composeGrey) {
                for (int32_t x = 0; x < width_; ++x) {
                    const uint32_t grey = (TIFFGetG(in[x]) * TIFFGetA(in[x]) + 127) / 255;
                    out[x] = grey << 16 | grey << 8 | grey;
                }
                continue;
            }
            for (int32_t x = 0; x < width_; ++x)
                out[x] = (TIFFGetR(in[x]) << 16) | (TIFFGetG(in[x]) << 8) | TIFFGetB(in[x]);
        }
    }
    return true;
}

}  // namespace platform::picture
