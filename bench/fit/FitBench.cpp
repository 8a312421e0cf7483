// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of making one picture into a 1920 x 1080 frame, as reelkin-cli --fit does (scaling,
// standing upright, centring on black or cropping), beside libswscale scaling the same pixels
// to the same size with area averaging (SWS_AREA, full chroma: its best quality for this job).
// The two sides alternate run by run; each case prints the median and the spread of both and
// their ratio.
//
//   fit_bench [ROUNDS]          default: 15
#include "platform/picture/PictureFitting.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace gdi = platform::gdi;
namespace picture = platform::picture;

namespace {

struct Case {
    const char* title;
    int32_t width, height;
    picture::Orientation orientation;
    picture::FitMode mode;
};

constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080;

// A picture with detail everywhere (a scaler's cost does not depend on it, but its reads do).
gdi::HBITMAP Photograph(int32_t width, int32_t height) {
    gdi::HBITMAP bitmap = gdi::CreateUnclearedBitmap(width, height);
    int32_t stride = 0;
    uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            pixels[size_t(y) * size_t(stride) + size_t(x)] =
                (uint32_t(x * 255 / width) << 16 | uint32_t(y * 255 / height) << 8 | (noise >> 24)) & 0xFFFFFF;
        }
    return bitmap;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double median, low, high;
};
Spread Summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const Case cases[] = {
        {"4000x3000 photo, contain", 4000, 3000, picture::Orientation::TopLeft, picture::FitMode::Contain},
        {"4000x3000 photo, cover", 4000, 3000, picture::Orientation::TopLeft, picture::FitMode::Cover},
        {"3000x4000 portrait (Exif 6), contain", 4000, 3000, picture::Orientation::RightTop, picture::FitMode::Contain},
        {"1280x720, contain (grows)", 1280, 720, picture::Orientation::TopLeft, picture::FitMode::Contain},
    };
    std::printf("Per 1920x1080 frame, %d runs of each side, alternating: median ms (min-max)\n\n", rounds);
    std::printf("%-38s %22s %22s %8s\n", "picture", "Reelkin --fit", "libswscale area", "ratio");
    for (const Case& c : cases) {
        gdi::HBITMAP source = Photograph(c.width, c.height);
        int32_t stride = 0;
        const uint32_t* pixels = gdi::BitmapPixels32(source, &stride);
        // The peer scales to the size the picture takes in the frame, as ours does.
        const bool swaps = picture::SwapsSides(c.orientation);
        const picture::Placement place = picture::PlacePicture(
            swaps ? c.height : c.width, swaps ? c.width : c.height, kFrameWidth, kFrameHeight, c.mode);
        const int scaledWidth = swaps ? place.height : place.width;
        const int scaledHeight = swaps ? place.width : place.height;
        SwsContext* sws = sws_getContext(c.width, c.height, AV_PIX_FMT_BGR0, scaledWidth, scaledHeight,
                                         AV_PIX_FMT_BGR0,
                                         SWS_AREA | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP,
                                         nullptr, nullptr, nullptr);
        std::vector<uint8_t> scaled(size_t(scaledWidth) * size_t(scaledHeight) * 4);
        std::vector<double> ours, peer;
        for (int round = 0; round < rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            gdi::HBITMAP frame = picture::FitPicture(source, c.orientation, kFrameWidth, kFrameHeight, c.mode);
            ours.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
            gdi::DeleteObject(frame);

            const uint8_t* in[4] = {reinterpret_cast<const uint8_t*>(pixels)};
            const int inStride[4] = {stride * 4};
            uint8_t* out[4] = {scaled.data()};
            const int outStride[4] = {scaledWidth * 4};
            start = std::chrono::steady_clock::now();
            sws_scale(sws, in, inStride, 0, c.height, out, outStride);
            peer.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        }
        sws_freeContext(sws);
        gdi::DeleteObject(source);
        const Spread a = Summarise(ours), b = Summarise(peer);
        char left[64], right[64];
        std::snprintf(left, sizeof left, "%.1f (%.1f-%.1f)", a.median, a.low, a.high);
        std::snprintf(right, sizeof right, "%.1f (%.1f-%.1f)", b.median, b.low, b.high);
        std::printf("%-38s %22s %22s %7.2fx\n", c.title, left, right, b.median / a.median);
    }
    std::printf("\nratio: libswscale's median time / ours (above 1: ours is faster)\n");
    return 0;
}
