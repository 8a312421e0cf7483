// The plain C++ path of YuvFromRgb, which every processor can run.

#include "media/YuvFromRgbLoops.h"

namespace platform::vfw::yuv {

const RowLoops kPlainRows = kRowLoops;

}  // namespace platform::vfw::yuv
