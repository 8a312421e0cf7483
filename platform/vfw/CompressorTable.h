// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The compressors this machine really has: every libavcodec video encoder with an AVI FourCC
// that opens and compresses a small frame here, one per code, plus "DIB " for uncompressed
// frames. Probing every encoder takes a moment, so the result is kept in the user's cache
// (CompressorCache.h) for the next start on the same FFmpeg build and processor; within a
// process the catalogue is built once and then only read.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodec;

namespace platform::vfw {

struct CompressorEntry {
    int32_t fourCC = 0;
    QByteArray encoderName;            // libavcodec's name of the encoder; empty: uncompressed
    QString name;                      // at most 16 UTF-16 units
    QString description;               // at most 128 UTF-16 units
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;  // the encoder's input; NONE: its best for RGB
    // A fixed quantiser (1 to 31, given to the encoder and with every frame); 0: none.
    int32_t quantiser = 0;
    const char* options = "";  // the default quality, as "key=value:key=value" encoder options
    // The shortest side of a picture that the encoder is given: smaller ones are refused before
    // it sees them, since some encoders end the whole program on them instead of refusing.
    int32_t leastSide = 1;
    // Where above 0, the encoder's bit rate gives each frame this many bits per pixel, whatever
    // the frame duration: the bytes of a frame follow its picture, not how long it is shown.
    int32_t frameBitsPerPixel = 0;
    // Whether our own Motion JPEG coder compresses the frames at the quantiser, in place of the
    // encoder (whose context still gives the stream's parameters), where they come in 4:2:2.
    bool ownCoder = false;
    // Whether the encoder compresses frames of every size that it opens at, so that a stream
    // needs no trial frame before its first (FrameEncoder::OpenForStream).
    bool opensForEverySize = false;
};

constexpr int32_t kUncompressedFourCC = int32_t(0x20424944);  // "DIB "
constexpr int32_t kMotionJpegFourCC = int32_t(0x47504A4D);    // "MJPG"

// The compressors in the catalogue's order (by name).
const std::vector<CompressorEntry>& InstalledCompressors();

// Tries every encoder: the compressors in the catalogue's order, without the cache.
std::vector<CompressorEntry> ProbeCompressors();

// A catalogue kept in `cacheFile` for `key`: read from there when the file holds it, else
// found by `probe` (once) and written there for the next start. Safe to use from any thread.
class CompressorCatalogue {
public:
    using Probe = std::function<std::vector<CompressorEntry>()>;
    CompressorCatalogue(QString cacheFile, QByteArray key, Probe probe = ProbeCompressors);

    // The compressors, probed when not yet known.
    const std::vector<CompressorEntry>& Entries();
    // The compressors when they are known without probing (built, or in the cache); else null.
    const std::vector<CompressorEntry>* KnownEntries();
    // Whether this catalogue probed the encoders (rather than reading them from the cache).
    bool Probed() const;

private:
    bool ReadCache();  // with mutex_ held

    const QString cacheFile_;
    const QByteArray key_;
    const Probe probe_;
    mutable std::mutex mutex_;
    std::optional<std::vector<CompressorEntry>> entries_;
    bool cacheRead_ = false;
    bool probed_ = false;
};

// The key of this machine's catalogue, for CompressorCatalogue.
QByteArray InstalledCompressorsKey();

// The libavcodec encoder of `entry` (opening FFmpeg): null for uncompressed frames, and for an
// entry of a kept catalogue that names no video encoder of this build that the catalogue could
// list under the entry's code, in which case the kept file goes and the next start probes again.
const AVCodec* EncoderOf(const CompressorEntry& entry);

// The compressor with that exact code, or null.
const CompressorEntry* FindCompressor(int32_t fourCC);

// The platform's choice of compressor for input of `bitCount` bits per pixel: Motion JPEG for
// 24 bits, uncompressed frames with their palette for 8 bits. 0 when it is not installed.
int32_t LocateCompressor(int32_t bitCount);

// A compressor entry for an encoder with its default quality settings (used by the table and
// by benchmarks that want the same settings).
CompressorEntry DescribeEncoder(const AVCodec* encoder, int32_t fourCC);

}  // namespace platform::vfw
