// SPDX-License-Identifier: GPL-3.0-or-later
// The plain C++ path of YuvFromRgb, which every processor can run.

#include "platform/vfw/YuvFromRgbLoops.h"

namespace platform::vfw::yuv {

const RowLoops kPlainRows = kRowLoops;

}  // namespace platform::vfw::yuv
