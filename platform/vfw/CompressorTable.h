#pragma once

// The compressors this machine really has: every libavcodec video encoder with an AVI FourCC
// that opens and compresses a small frame here, one per code, plus "DIB " for uncompressed
// frames. Built once per process (probing every encoder takes a moment) and then only read.

#include <QString>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodec;

namespace platform::vfw {

struct CompressorEntry {
    int32_t fourCC = 0;
    const AVCodec* encoder = nullptr;  // null for uncompressed frames
    QString name;                      // at most 16 UTF-16 units
    QString description;               // at most 128 UTF-16 units
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;  // the encoder's input; NONE: its best for RGB
    const char* options = "";  // the default quality, as "key=value:key=value" encoder options
};

constexpr int32_t kUncompressedFourCC = int32_t(0x20424944);  // "DIB "
constexpr int32_t kMotionJpegFourCC = int32_t(0x47504A4D);    // "MJPG"

// The compressors in the catalogue's order (by name).
const std::vector<CompressorEntry>& InstalledCompressors();

// The compressor with that exact code, or null.
const CompressorEntry* FindCompressor(int32_t fourCC);

// The platform's choice of compressor for input of `bitCount` bits per pixel: Motion JPEG for
// 24 bits, uncompressed frames with their palette for 8 bits. 0 when it is not installed.
int32_t LocateCompressor(int32_t bitCount);

// A compressor entry for an encoder with its default quality settings (used by the table and
// by benchmarks that want the same settings).
CompressorEntry DescribeEncoder(const AVCodec* encoder, int32_t fourCC);

}  // namespace platform::vfw
