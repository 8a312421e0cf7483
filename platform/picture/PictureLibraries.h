// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The libraries that decode JPEG, TIFF and WebP pictures, opened when the first such picture is
// read rather than when the program starts: a start that shows a window or answers on the
// terminal reads no picture, and loading them (with the libraries libtiff brings in) is a good
// part of what the disk gives a first start after a boot.
//
// Every function of theirs that the program calls is reached through the tables below, which are
// the one place that names them; the file each is opened from is the one this program was built
// against (its SONAME). The decoders ask for their library first, so that a machine without it
// reports the picture as one that cannot be read, and goes on with the others.

#include <QString>

#include <cstdio>

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#define REELKIN_LIBJPEG_FUNCTIONS(F)                                                          \
    F(jpeg_std_error) F(jpeg_CreateDecompress) F(jpeg_destroy_decompress) F(jpeg_read_header) \
    F(jpeg_start_decompress) F(jpeg_read_scanlines) F(jpeg_read_raw_data)                     \
    F(jpeg_abort_decompress)                                                                  \
    F(jpeg_resync_to_restart) F(jpeg_set_marker_processor)

#define REELKIN_LIBTIFF_FUNCTIONS(F)                                                          \
    F(TIFFOpenOptionsAlloc) F(TIFFOpenOptionsFree) F(TIFFOpenOptionsSetMaxSingleMemAlloc)     \
    F(TIFFOpenOptionsSetErrorHandlerExtR) F(TIFFOpenOptionsSetWarningHandlerExtR)             \
    F(TIFFClientOpenExt) F(TIFFClose) F(TIFFGetField) F(TIFFGetFieldDefaulted) F(TIFFIsTiled) \
    F(TIFFNumberOfTiles) F(TIFFNumberOfStrips) F(TIFFGetStrileOffset)                         \
    F(TIFFGetStrileByteCount) F(TIFFComputeTile) F(TIFFScanlineSize64) F(TIFFStripSize64)     \
    F(TIFFTileSize64) F(TIFFReadScanline) F(TIFFReadEncodedTile) F(TIFFRGBAImageOK)           \
    F(TIFFRGBAImageBegin) F(TIFFRGBAImageGet) F(TIFFRGBAImageEnd)

#define REELKIN_LIBWEBP_FUNCTIONS(F)                                                          \
    F(WebPGetFeaturesInternal) F(WebPInitDecoderConfigInternal) F(WebPIDecode) F(WebPIAppend) \
    F(WebPIDelete)

#define REELKIN_LIBWEBPDEMUX_FUNCTIONS(F)                                                     \
    F(WebPAnimDecoderOptionsInitInternal) F(WebPAnimDecoderNewInternal)                       \
    F(WebPAnimDecoderGetInfo) F(WebPAnimDecoderGetNext) F(WebPAnimDecoderDelete)

namespace platform::picture {

#define REELKIN_PICTURE_POINTER(name) decltype(&::name) name = nullptr;
struct JpegLibrary {
    REELKIN_LIBJPEG_FUNCTIONS(REELKIN_PICTURE_POINTER)
};
struct TiffLibrary {
    REELKIN_LIBTIFF_FUNCTIONS(REELKIN_PICTURE_POINTER)
};
// libwebp and libwebpdemux, which are used together.
struct WebpLibrary {
    REELKIN_LIBWEBP_FUNCTIONS(REELKIN_PICTURE_POINTER)
    REELKIN_LIBWEBPDEMUX_FUNCTIONS(REELKIN_PICTURE_POINTER)
};
#undef REELKIN_PICTURE_POINTER

// The library, opened on the first call (by one thread; others wait for it); null where it
// cannot be opened, and `*reason` then says so as a reason clause of PictureFailures ("the
// library that reads it, libtiff.so.6, cannot be used (...)").
const JpegLibrary* OpenJpegLibrary(QString* reason);
const TiffLibrary* OpenTiffLibrary(QString* reason);
const WebpLibrary* OpenWebpLibrary(QString* reason);

}  // namespace platform::picture
