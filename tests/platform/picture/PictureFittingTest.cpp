// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures made into frames: where contain and cover put a picture (aspect ratio kept, space and
// overflow shared out evenly), each of the eight orientations stood upright, black bars, and
// area averaging when a picture shrinks.
#include "platform/picture/PictureFitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gdi = platform::gdi;
using platform::picture::FitMode;
using platform::picture::FitPicture;
using platform::picture::Orientation;
using platform::picture::Placement;
using platform::picture::PlacePicture;

namespace {

struct PlacementCase {
    const char* title;
    int32_t width, height, frameWidth, frameHeight;
    FitMode mode;
    Placement expected;
};
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.title; }

class PictureFittingPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PictureFittingPlacement, KeepsTheAspectRatioAndCentres) {
    const PlacementCase& c = GetParam();
    const Placement place = PlacePicture(c.width, c.height, c.frameWidth, c.frameHeight, c.mode);
    EXPECT_EQ(place.width, c.expected.width);
    EXPECT_EQ(place.height, c.expected.height);
    EXPECT_EQ(place.left, c.expected.left);
    EXPECT_EQ(place.top, c.expected.top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFittingPlacement,
    ::testing::Values(
        PlacementCase{"contain_wide_bars_above_and_below", 400, 200, 320, 320, FitMode::Contain, {320, 160, 0, 80}},
        PlacementCase{"contain_tall_bars_left_and_right", 200, 400, 320, 320, FitMode::Contain, {160, 320, 80, 0}},
        PlacementCase{"contain_photo_in_full_hd", 4000, 3000, 1920, 1080, FitMode::Contain, {1440, 1080, 240, 0}},
        PlacementCase{"contain_grows_a_small_picture", 1280, 720, 1920, 1080, FitMode::Contain, {1920, 1080, 0, 0}},
        PlacementCase{"contain_rounds_to_the_nearest_pixel", 3, 2, 100, 100, FitMode::Contain, {100, 67, 0, 16}},
        PlacementCase{"contain_odd_bar_pixel_goes_right", 100, 100, 301, 100, FitMode::Contain, {100, 100, 100, 0}},
        PlacementCase{"cover_crops_left_and_right", 400, 200, 200, 200, FitMode::Cover, {400, 200, -100, 0}},
        PlacementCase{"cover_crops_top_and_bottom", 3000, 4000, 1920, 1080, FitMode::Cover, {1920, 2560, 0, -740}},
        PlacementCase{"cover_odd_cropped_pixel_goes_right", 301, 100, 100, 100, FitMode::Cover, {301, 100, -100, 0}},
        PlacementCase{"none_keeps_the_picture_at_the_top_left", 400, 200, 320, 320, FitMode::None, {400, 200, 0, 0}}),
    [](const auto& info) { return std::string(info.param.title); });

// A bitmap of `width` x `height` with the given pixels, row by row.
gdi::HBITMAP Bitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    gdi::HBITMAP bitmap = gdi::CreateUnclearedBitmap(width, height);
    int32_t stride = 0;
    uint32_t* out = gdi::BitmapPixels32(bitmap, &stride);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) out[y * stride + x] = pixels[size_t(y * width + x)];
    return bitmap;
}

// The pixels of `bitmap` row by row; deletes it.
std::vector<uint32_t> TakePixels(gdi::HBITMAP bitmap, int32_t width, int32_t height) {
    int32_t stride = 0;
    const uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    std::vector<uint32_t> result;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) result.push_back(pixels[y * stride + x]);
    gdi::DeleteObject(bitmap);
    return result;
}

TEST(PictureFitting, StandsEachOrientationUpright) {
    // Stored:  1  2  3
    //         11 12 13
    const std::vector<uint32_t> stored = {1, 2, 3, 11, 12, 13};
    const std::vector<std::vector<uint32_t>> upright = {
        {1, 2, 3, 11, 12, 13},  // 1: as stored
        {3, 2, 1, 13, 12, 11},  // 2: mirrored left to right
        {13, 12, 11, 3, 2, 1},  // 3: half way round
        {11, 12, 13, 1, 2, 3},  // 4: mirrored top to bottom
        {1, 11, 2, 12, 3, 13},  // 5: along the main diagonal
        {11, 1, 12, 2, 13, 3},  // 6: a quarter clockwise
        {13, 3, 12, 2, 11, 1},  // 7: along the other diagonal
        {3, 13, 2, 12, 1, 11},  // 8: a quarter counter-clockwise
    };
    for (int value = 1; value <= 8; ++value) {
        const bool swaps = value >= 5;
        const int32_t width = swaps ? 2 : 3, height = swaps ? 3 : 2;
        gdi::HBITMAP picture = Bitmap(3, 2, stored);
        gdi::HBITMAP frame = FitPicture(picture, Orientation(value), width, height, FitMode::Contain);
        EXPECT_EQ(TakePixels(frame, width, height), upright[size_t(value - 1)]) << value;
        gdi::DeleteObject(picture);
    }
}

TEST(PictureFitting, ContainPutsBlackBarsAndCoverCropsEvenly) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    gdi::HBITMAP picture = Bitmap(4, 2, {1, 2, 3, 4, kWhite, kWhite, kWhite, kWhite});
    EXPECT_EQ(TakePixels(FitPicture(picture, Orientation::TopLeft, 4, 4, FitMode::Contain), 4, 4),
              (std::vector<uint32_t>{0, 0, 0, 0, 1, 2, 3, 4, kWhite, kWhite, kWhite, kWhite, 0, 0, 0, 0}));
    EXPECT_EQ(TakePixels(FitPicture(picture, Orientation::TopLeft, 2, 2, FitMode::Cover), 2, 2),
              (std::vector<uint32_t>{2, 3, kWhite, kWhite}));
    // None crops and pads at the top left, and never turns the picture.
    EXPECT_EQ(TakePixels(FitPicture(picture, Orientation::RightTop, 3, 3, FitMode::None), 3, 3),
              (std::vector<uint32_t>{1, 2, 3, kWhite, kWhite, kWhite, 0, 0, 0}));
    gdi::DeleteObject(picture);
}

TEST(PictureFitting, AShrunkPictureAveragesTheAreaOfEachFramePixel) {
    // Black and white columns: nearest-pixel scaling would give black or white, averaging grey.
    std::vector<uint32_t> stripes(64 * 32);
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i % 2) != 0 ? 0xFFFFFF : 0;
    gdi::HBITMAP picture = Bitmap(64, 32, stripes);
    for (const uint32_t pixel : TakePixels(FitPicture(picture, Orientation::TopLeft, 16, 8, FitMode::Cover), 16, 8)) {
        for (int shift : {0, 8, 16}) {
            const int channel = int((pixel >> shift) & 0xFF);
            EXPECT_NEAR(channel, 128, 2);
        }
        EXPECT_EQ(pixel >> 24, 0u);  // device pixels keep their fourth byte 0
    }
    gdi::DeleteObject(picture);
}

}  // namespace
