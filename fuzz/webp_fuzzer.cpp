// SPDX-License-Identifier: GPL-3.0-or-later
// The WebP reader on any bytes: its header, then its rows (DecoderFuzzing.h).
#include "fuzz/DecoderFuzzing.h"
#include "platform/picture/WebpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzing::FuzzDecoder<platform::picture::WebpDecoder>(data, size);
}
