// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ path of YuvFromRgb, which every processor can run.

#include "media/YuvFromRgbLoops.h"

namespace media::yuv {

const RowLoops kPlainRows = kRowLoops;

}  // namespace media::yuv
