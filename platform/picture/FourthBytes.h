// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoders that write 32-bit pixels (blue, green, red, then a fourth byte of their own) into a
// device bitmap, whose fourth byte is 0.

#include <cstdint>

namespace platform::picture {

// Sets the fourth byte of each of the `width` pixels from `pixels` on to 0.
void ClearFourthBytes(uint8_t* pixels, int32_t width);

}  // namespace platform::picture
