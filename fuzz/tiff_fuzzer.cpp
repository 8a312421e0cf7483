// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFF reader on any bytes: its header, then its rows (DecoderFuzzing.h).
#include "fuzz/DecoderFuzzing.h"
#include "platform/picture/TiffDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzing::FuzzDecoder<platform::picture::TiffDecoder>(data, size);
}
