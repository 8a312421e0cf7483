// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the block loops of every instruction set share: the forward DCT of eight values and the
// rounding of a coefficient. Written once for a lane type that is a float (the plain path) or a
// vector of eight (a wider path), so that every path makes the same operations in the same
// order and gives the same bytes. Included only by the path files, which compile it in an
// unnamed namespace.

#include "media/MotionJpegBlockPaths.h"

namespace media::mjpeg {

namespace {

// The samples are centred on zero before the transform.
constexpr float kSampleCentre = 128.0f;

// The scaled DCT of Arai, Agui and Nakajima on d[0..7] in place, 5 multiplications and 29
// additions: each output comes out scaled by a factor of its own (TransformScale), which the
// quantiser's reciprocals take out.
template <class Lane>
inline void ForwardDct8(Lane d[8]) {
    const Lane t0 = d[0] + d[7], t7 = d[0] - d[7];
    const Lane t1 = d[1] + d[6], t6 = d[1] - d[6];
    const Lane t2 = d[2] + d[5], t5 = d[2] - d[5];
    const Lane t3 = d[3] + d[4], t4 = d[3] - d[4];

    const Lane e10 = t0 + t3, e13 = t0 - t3;
    const Lane e11 = t1 + t2, e12 = t1 - t2;
    d[0] = e10 + e11;
    d[4] = e10 - e11;
    const Lane z1 = (e12 + e13) * Lane(0.707106781f);
    d[2] = e13 + z1;
    d[6] = e13 - z1;

    const Lane o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    const Lane z5 = (o10 - o12) * Lane(0.382683433f);
    const Lane z2 = o10 * Lane(0.541196100f) + z5;
    const Lane z4 = o12 * Lane(1.306562965f) + z5;
    const Lane z3 = o11 * Lane(0.707106781f);
    const Lane z11 = t7 + z3, z13 = t7 - z3;
    d[5] = z13 + z2;
    d[3] = z13 - z2;
    d[1] = z11 + z4;
    d[7] = z11 - z4;
}

// One coefficient in quantiser steps, `scaled` by the step's reciprocal: its magnitude plus
// `rounding`, rounded down, at most kLargestCoefficient, with the coefficient's sign.
inline int32_t Quantise(float scaled, float rounding) {
    const float magnitude = scaled < 0.0f ? -scaled : scaled;
    int32_t level = int32_t(magnitude + rounding);
    level = level < kLargestCoefficient ? level : kLargestCoefficient;
    return scaled < 0.0f ? -level : level;
}

}  // namespace

}  // namespace media::mjpeg
