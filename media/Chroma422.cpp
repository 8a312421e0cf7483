// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/Chroma422.h"

namespace media {

// With 100 nearer, 50 farther and a bias of 2 the sample is 352 >> 2 = 88; the largest sum, 1022,
// still gives 255.
void Chroma422Between(const uint8_t* nearer, const uint8_t* farther, int32_t width, int bias,
                      uint8_t* out) {
    for (int32_t x = 0; x < width; ++x)
        out[x] = uint8_t((3 * unsigned(nearer[x]) + farther[x] + unsigned(bias)) >> 2);
}

void Chroma422Halved(const uint8_t* row, int32_t width, int bias, uint8_t* out) {
    const int32_t pairs = width / 2;
    // Samples 10 and 13 give 11 with bias 0 and 12 with bias 1.
    for (int32_t x = 0; x < pairs; ++x)
        out[x] = uint8_t((unsigned(row[2 * x]) + row[2 * x + 1] + unsigned(bias)) >> 1);
    if (width % 2 != 0) out[pairs] = row[width - 1];
}

}  // namespace media
