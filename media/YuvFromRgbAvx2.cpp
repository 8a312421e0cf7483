// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX2 path of YuvFromRgb: its row loops compiled for AVX2. Called only where the processor
// has it.

#include "media/YuvFromRgbLoops.h"

namespace media::yuv {

#if defined(__x86_64__)
const RowLoops kAvx2Rows = kRowLoops;
#else
const RowLoops kAvx2Rows = {};  // never chosen: no such processor
#endif

}  // namespace media::yuv
