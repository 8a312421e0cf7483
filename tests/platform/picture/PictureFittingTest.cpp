// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures made into frames: where contain and cover put a picture (aspect ratio kept, space and
// overflow shared out evenly), each of the eight orientations stood upright, black bars, area
// averaging when a picture shrinks, flat colours kept exactly, every frame within a level of a
// double-precision reference, and scales far beyond any bitmap's size.
#include "platform/picture/PictureFitting.h"

#include "tests/platform/picture/ScalingReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace gdi = platform::gdi;
using platform::picture::FitMode;
using platform::picture::FitPicture;
using platform::picture::Orientation;
using platform::picture::Placement;
using platform::picture::PlacePicture;

namespace {

// The expected placement is written as width, height, left, top. Left and top are measured from
// the frame's corner and are negative where the picture is cropped.
struct PlacementCase {
    const char* title;
    int32_t width, height, frameWidth, frameHeight;
    FitMode mode;
    Placement expected;
};
// GoogleTest finds this by argument type and prints the title in its messages instead of the bytes
// of the struct.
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

// The scaled side is rounded to nearest: 3x2 into 100x100 gives 66.67, so 67. Half the remaining
// space goes to the left or top, rounded towards zero: 100 in 301 leaves 201, so 100 left and 101
// right, and 301 over 100 starts at -100. A side never falls below one pixel: a row of 67108864
// pixels fitted into 1920 would be far less than one high and becomes 1, at (1080 - 1) / 2 = 539.
// The column case reaches 2 to the power 52, so placements need 64-bit numbers.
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
        PlacementCase{"none_keeps_the_picture_at_the_top_left", 400, 200, 320, 320, FitMode::None, {400, 200, 0, 0}},
        // Cover can scale a picture far beyond any bitmap: only the frame's part of it is made.
        PlacementCase{"cover_a_row_of_the_pixel_limit", 67108864, 1, 1920, 1080, FitMode::Cover,
                      {72477573120, 1080, -36238785600, 0}},
        PlacementCase{"cover_a_column_into_the_widest_frame", 1, 67108864, 67108864, 1, FitMode::Cover,
                      {67108864, 4503599627370496, 0, -2251799813685247}},
        PlacementCase{"contain_a_row_of_the_pixel_limit", 67108864, 1, 1920, 1080, FitMode::Contain,
                      {1920, 1, 0, 539}}),
    [](const auto& info) { return std::string(info.param.title); });

// A bitmap of `width` x `height` with the given pixels, row by row.
gdi::HBITMAP Bitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    gdi::HBITMAP bitmap = gdi::CreateUnclearedBitmap(width, height);
    int32_t stride = 0;
    // The stride counts pixels, not bytes, as it is added to a uint32_t pointer. Rows may be
    // longer than the width, so the two must not be mixed up.
    uint32_t* out = gdi::BitmapPixels32(bitmap, &stride);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) out[y * stride + x] = pixels[size_t(y * width + x)];
    // The caller owns the bitmap and deletes it.
    return bitmap;
}

// The pixels of `bitmap` row by row; deletes it.
std::vector<uint32_t> TakePixels(gdi::HBITMAP bitmap, int32_t width, int32_t height) {
    int32_t stride = 0;
    const uint32_t* pixels = gdi::BitmapPixels32(bitmap, &stride);
    std::vector<uint32_t> result;
    // Reading only `width` pixels of each row leaves out whatever the stride adds, so results
    // compare equal to plain lists.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) result.push_back(pixels[y * stride + x]);
    // Deleting here lets a test pass the result of FitPicture straight in without keeping its
    // handle.
    gdi::DeleteObject(bitmap);
    return result;
}

TEST(PictureFitting, StandsEachOrientationUpright) {
    // Stored:  1  2  3
    //         11 12 13
    const std::vector<uint32_t> stored = {1, 2, 3, 11, 12, 13};
    // Entry n - 1 belongs to orientation n. The pixels are small distinct numbers, so each one
    // shows where it went; 1 to 4 are rows of three, 5 to 8 rows of two.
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
        // Orientations 5 to 8 exchange width and height. The frame gets exactly the upright size,
        // so nothing is scaled and the pixels can be compared for equality.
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
    // The upper row holds four different values and the lower one is white, so a shift by a single
    // column or row shows.
    gdi::HBITMAP picture = Bitmap(4, 2, {1, 2, 3, 4, kWhite, kWhite, kWhite, kWhite});
    // The picture fits at its own size, and the two spare rows are shared as one black row above
    // and one below.
    EXPECT_EQ(TakePixels(FitPicture(picture, Orientation::TopLeft, 4, 4, FitMode::Contain), 4, 4),
              (std::vector<uint32_t>{0, 0, 0, 0, 1, 2, 3, 4, kWhite, kWhite, kWhite, kWhite, 0, 0, 0, 0}));
    // At scale 1 the picture is two columns too wide. One goes on each side, which leaves columns
    // 2 and 3.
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
    // The width is even, so an odd index is an odd column in every row. With an odd width this
    // would give a chequerboard.
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i % 2) != 0 ? 0xFFFFFF : 0;
    gdi::HBITMAP picture = Bitmap(64, 32, stripes);
    // The scale is 4 both ways, so each frame pixel stands for 16 stored ones, half of them white:
    // an average of 127.5. The tolerance of 2 leaves room for rounding.
    for (const uint32_t pixel : TakePixels(FitPicture(picture, Orientation::TopLeft, 16, 8, FitMode::Cover), 16, 8)) {
        for (int shift : {0, 8, 16}) {
            const int channel = int((pixel >> shift) & 0xFF);
            EXPECT_NEAR(channel, 128, 2);
        }
        EXPECT_EQ(pixel >> 24, 0u);  // device pixels keep their fourth byte 0
    }
    gdi::DeleteObject(picture);
}

// The stored pixel that shows at (u, v) of the upright picture, for a stored picture of
// `width` x `height`: the eight orientations as cameras record them.
std::pair<int64_t, int64_t> StoredPixelAt(Orientation orientation, int64_t u, int64_t v,
                                          int64_t width, int64_t height) {
    // In the last four cases the sides are exchanged: u runs up to height - 1 and v up to width -
    // 1. For the 3x2 picture of the test above, RightTop takes (0, 0) to (0, 1), the pixel with
    // the value 11, which is the first one listed for orientation 6.
    switch (orientation) {
    case Orientation::TopLeft: return {u, v};
    case Orientation::TopRight: return {width - 1 - u, v};
    case Orientation::BottomRight: return {width - 1 - u, height - 1 - v};
    case Orientation::BottomLeft: return {u, height - 1 - v};
    case Orientation::LeftTop: return {v, u};
    case Orientation::RightTop: return {v, height - 1 - u};
    case Orientation::RightBottom: return {width - 1 - v, height - 1 - u};
    case Orientation::LeftBottom: return {width - 1 - v, u};
    }
    // Reached only with a value outside the enumeration, which is read as stored.
    return {u, v};
}

// The picture's sides are those before it is turned, the frame's sides those after it. A 120x45
// picture with RightTop is therefore fitted as 45x120.
struct FitCase {
    const char* title;
    int32_t width, height;  // as stored
    Orientation orientation;
    int32_t frameWidth, frameHeight;
    FitMode mode;
};
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.title; }

// A picture with detail in every channel: a gradient, 1-pixel lines and a hard edge.
QRgb Detailed(int64_t x, int64_t y, int64_t width, int64_t height) {
    // Runs from 0 in the first column to 255 in the last. The maximum keeps a picture one pixel
    // wide from dividing by zero; its single column gets 0.
    const int red = int(x * 255 / std::max<int64_t>(1, width - 1));
    const int green = (x % 3 == 0 || y % 4 == 0) ? 255 : 30;
    // The edge lies halfway down: of 60 rows, rows 0 to 29 get 220 and the others 10.
    const int blue = 2 * y < height ? 220 : 10;
    return qRgb(red, green, blue);
}

class PictureFittingFrames : public ::testing::TestWithParam<FitCase> {};

// Every frame pixel against the upright picture scaled in double precision to where it is placed.
TEST_P(PictureFittingFrames, AreWithinALevelOfTheUprightPictureScaledExactly) {
    const FitCase& c = GetParam();
    std::vector<uint32_t> stored(size_t(c.width) * size_t(c.height));
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            stored[size_t(y) * size_t(c.width) + size_t(x)] = Detailed(x, y, c.width, c.height);
    gdi::HBITMAP picture = Bitmap(c.width, c.height, stored);
    // The frame is made once by the code under test. Everything after this works out independently
    // what each of its pixels should be, apart from the placement, which comes from PlacePicture
    // and has its own tests above.
    const std::vector<uint32_t> frame =
        TakePixels(FitPicture(picture, c.orientation, c.frameWidth, c.frameHeight, c.mode), c.frameWidth,
                   c.frameHeight);
    gdi::DeleteObject(picture);

    const bool swaps = platform::picture::SwapsSides(c.orientation);
    // PlacePicture knows nothing of orientations, so it has to be given the upright sides.
    const int64_t uprightWidth = swaps ? c.height : c.width, uprightHeight = swaps ? c.width : c.height;
    const Placement place = PlacePicture(int32_t(uprightWidth), int32_t(uprightHeight), c.frameWidth,
                                         c.frameHeight, c.mode);
    // The reference asks for upright pixels, and this turns each request into a stored position,
    // so no turned copy is needed. It refers to `stored` and `c`, which must outlive it.
    const scalingref::Picture upright = [&](int64_t u, int64_t v) {
        const auto [x, y] = StoredPixelAt(c.orientation, u, v, c.width, c.height);
        return QRgb(stored[size_t(y) * size_t(c.width) + size_t(x)]);
    };
    for (int32_t y = 0; y < c.frameHeight; ++y)
        for (int32_t x = 0; x < c.frameWidth; ++x) {
            const uint32_t pixel = frame[size_t(y) * size_t(c.frameWidth) + size_t(x)];
            // From frame to scaled picture. 400x300 contained in 320x180 becomes 240x180 at left
            // 40: x = 39 gives u = -1 and is bar, x = 40 gives 0, and x = 280 gives 240 and is bar
            // again. With cover, left is zero or negative, so u starts inside the picture: at left
            // -100, x = 0 is u = 100.
            const int64_t u = x - place.left, v = y - place.top;
            if (u < 0 || v < 0 || u >= place.width || v >= place.height) {
                // Bars must be exactly 0, fourth byte included. ASSERT stops at the first wrong
                // pixel, where EXPECT could print thousands.
                ASSERT_EQ(pixel, 0u) << "bar at " << x << "," << y;
                continue;
            }
            const scalingref::Channels expected =
                scalingref::ScaledPixel(upright, uprightWidth, uprightHeight, place.width, place.height, u, v);
            ASSERT_LE(scalingref::Difference(pixel, expected), 1.0)
                << "at " << x << "," << y << ": " << std::hex << pixel << std::dec << " for " << expected.red
                << " " << expected.green << " " << expected.blue;
        }
}

// Besides ordinary sizes there are extreme shapes. The 64x2 strip covers 96x54 at scale 27, as
// 1728x54 starting at -816, so only a small part of it is seen. The 1x640 column contained in the
// same frame is held at one pixel wide. Each orientation appears at least once, with sides that
// differ, so exchanged sides would show.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFittingFrames,
    ::testing::Values(
        FitCase{"contain_shrinks", 400, 300, Orientation::TopLeft, 320, 180, FitMode::Contain},
        FitCase{"cover_shrinks_uneven", 333, 250, Orientation::TopLeft, 100, 90, FitMode::Cover},
        FitCase{"contain_grows", 40, 30, Orientation::TopLeft, 130, 101, FitMode::Contain},
        FitCase{"cover_grows_a_wide_strip", 64, 2, Orientation::TopLeft, 96, 54, FitMode::Cover},
        FitCase{"cover_grows_a_column", 1, 64, Orientation::TopLeft, 96, 54, FitMode::Cover},
        FitCase{"contain_a_column", 1, 640, Orientation::TopLeft, 96, 54, FitMode::Contain},
        FitCase{"mirrored_cover", 90, 60, Orientation::TopRight, 50, 50, FitMode::Cover},
        FitCase{"half_way_round_contain", 90, 60, Orientation::BottomRight, 64, 64, FitMode::Contain},
        FitCase{"mirrored_top_to_bottom_grows", 20, 12, Orientation::BottomLeft, 70, 30, FitMode::Cover},
        FitCase{"main_diagonal_contain", 90, 60, Orientation::LeftTop, 64, 48, FitMode::Contain},
        FitCase{"quarter_clockwise_cover", 120, 45, Orientation::RightTop, 64, 48, FitMode::Cover},
        FitCase{"other_diagonal_grows", 12, 20, Orientation::RightBottom, 77, 41, FitMode::Contain},
        FitCase{"quarter_counter_clockwise_cover", 120, 45, Orientation::LeftBottom, 48, 64, FitMode::Cover}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(PictureFitting, FlatColoursKeepTheirExactValue) {
    // A flat red picture into a frame of another shape: no pixel it covers is anything but red.
    for (const auto mode : {FitMode::Contain, FitMode::Cover})
        for (const uint32_t colour : {0xFF0000u, 0x01FE80u, 0xFFFFFFu}) {
            // RightTop turns these, so 37x1000 is fitted as 1000x37. Between them the sizes
            // shrink, grow and leave bars.
            for (const auto& [width, height] : {std::pair{400, 400}, std::pair{37, 1000}, std::pair{3, 2}}) {
                gdi::HBITMAP picture = Bitmap(width, height, std::vector<uint32_t>(size_t(width * height), colour));
                const std::vector<uint32_t> frame =
                    TakePixels(FitPicture(picture, Orientation::RightTop, 640, 360, mode), 640, 360);
                gdi::DeleteObject(picture);
                // No colour in the list is 0, so a pixel cannot be counted as both. A rounding
                // slip such as 0xFE0000 for red is in neither count and makes the sum too small.
                const auto kept = std::count(frame.begin(), frame.end(), colour);
                const auto black = std::count(frame.begin(), frame.end(), 0u);
                EXPECT_EQ(kept + black, ptrdiff_t(frame.size()))
                    << std::hex << colour << std::dec << " " << width << "x" << height;
                // Without this an entirely black frame would pass.
                EXPECT_GT(kept, 0);
            }
        }
}

TEST(PictureFitting, ARowOrAColumnCoversAFullHdFrameFromTheFramesShareOfIt) {
    // Scaled whole, these would be 1,105,920 x 1,080 and 1,920 x 15,728,640 pixels.
    struct Strip {
        int32_t width, height;
    };
    // One strip for each direction: the first is scaled by 1080 / 8 = 135 and is cropped at the
    // sides, the second by 1920 and is cropped above and below.
    for (const Strip strip : {Strip{8192, 8}, Strip{1, 8192}}) {
        std::vector<uint32_t> stored(size_t(strip.width) * size_t(strip.height));
        for (int32_t y = 0; y < strip.height; ++y)
            for (int32_t x = 0; x < strip.width; ++x)
                stored[size_t(y) * size_t(strip.width) + size_t(x)] = Detailed(x, y, strip.width, strip.height);
        gdi::HBITMAP picture = Bitmap(strip.width, strip.height, stored);
        gdi::HBITMAP fitted = FitPicture(picture, Orientation::TopLeft, 1920, 1080, FitMode::Cover);
        // Checked before the pixels are read, since FitPicture can return null.
        ASSERT_NE(fitted, nullptr);
        const std::vector<uint32_t> frame = TakePixels(fitted, 1920, 1080);
        gdi::DeleteObject(picture);
        const Placement place = PlacePicture(strip.width, strip.height, 1920, 1080, FitMode::Cover);
        const scalingref::Picture source = [&](int64_t x, int64_t y) {
            return QRgb(stored[size_t(y) * size_t(strip.width) + size_t(x)]);
        };
        // The reference is slow, so only 64 rows of 84 pixels are compared. The steps share no
        // factor with the scale of 135, so the samples fall on different places within the
        // enlarged pixels.
        for (int32_t y = 0; y < 1080; y += 17)
            for (int32_t x = 0; x < 1920; x += 23) {
                // There is no test for bars, because cover leaves none: x - left and y - top lie
                // inside the scaled picture for every frame pixel.
                const scalingref::Channels expected = scalingref::ScaledPixel(
                    source, strip.width, strip.height, place.width, place.height, x - place.left, y - place.top);
                ASSERT_LE(scalingref::Difference(frame[size_t(y) * 1920 + size_t(x)], expected), 1.0)
                    << strip.width << "x" << strip.height << " at " << x << "," << y;
            }
    }
}

TEST(PictureFitting, GivesUpWhenTheRunNoLongerWantsTheFrame) {
    gdi::HBITMAP picture = Bitmap(2000, 1500, std::vector<uint32_t>(size_t(2000 * 1500), 0x808080u));
    // Set before the call, so the outcome does not depend on timing: the frame has to be given up
    // however fast it could be made.
    const std::atomic<bool> abandon{true};
    EXPECT_EQ(FitPicture(picture, Orientation::TopLeft, 1920, 1080, FitMode::Cover, &abandon), nullptr);
    // The same call with the flag down must finish, which shows that the null above came from the
    // flag's value and not from passing a flag or from the picture.
    const std::atomic<bool> wanted{false};
    gdi::HBITMAP frame = FitPicture(picture, Orientation::TopLeft, 1920, 1080, FitMode::Cover, &wanted);
    EXPECT_NE(frame, nullptr);
    gdi::DeleteObject(frame);
    gdi::DeleteObject(picture);
}

}  // namespace
