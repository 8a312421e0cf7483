// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/BmpDecoder.h"
#include "tests/platform/picture/BmpFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace bmpfixture;
namespace gdi = platform::gdi;

namespace {

using Picture = std::vector<std::vector<uint32_t>>;  // rows top-down, 0x00RRGGBB

// The decoded picture, or an empty one when nothing was decoded.
Picture Decode(const Bytes& bytes) {
    gdi::HBITMAP b = platform::picture::DecodeBmp(bytes.data(), bytes.size());
    if (b == nullptr) return {};
    gdi::BITMAP info{};
    gdi::GetObject(b, &info);
    int32_t stride = 0;
    const uint32_t* p = gdi::BitmapPixels32(b, &stride);
    Picture picture(size_t(info.bmHeight));
    for (int32_t y = 0; y < info.bmHeight; ++y)
        picture[size_t(y)].assign(p + y * stride, p + y * stride + info.bmWidth);
    gdi::DeleteObject(b);
    return picture;
}

Picture DecodeWithQt(const Bytes& bytes) {
    QImage image;
    if (!image.loadFromData(bytes.data(), int(bytes.size()), "BMP")) return {};
    Picture picture(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            picture[size_t(y)].push_back(image.pixel(x, y) & 0xFFFFFF);
    return picture;
}

const std::vector<uint32_t> kPalette16 = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct Case {
    std::string name;
    File file;
    Picture expected;
    bool qtReadsItTheSame;
};

std::vector<Case> Cases() {
    const Picture six = {{0x102030, 0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF, 0x000000}};
    const auto& p = kPalette16;
    std::vector<Case> cases;

    cases.push_back({"24-bit bottom-up", {40, 3, 2, 24, 0, {}, {}, 0, Rows24({six[1], six[0]})}, six, true});
    cases.push_back({"24-bit top-down", {40, 3, -2, 24, 0, {}, {}, 0, Rows24(six)}, six, true});
    cases.push_back({"24-bit, V5 header", {124, 3, 2, 24, 0, {}, {}, 0, Rows24({six[1], six[0]})}, six, true});
    cases.push_back({"24-bit, OS/2 header", {12, 3, 2, 24, 0, {}, {}, 0, Rows24({six[1], six[0]})}, six, true});
    {
        Bytes px;
        for (uint32_t c : {0x0000FFu, 0xFFFFFFu, 0x000000u, 0x102030u, 0xFF0000u, 0x00FF00u}) Put32(px, c | 0xAA000000);
        cases.push_back({"32-bit, fourth byte ignored", {40, 3, 2, 32, 0, {}, {}, 0, px}, six, false});
    }
    {
        Bytes px;  // masks red 0xFF, green 0xFF00, blue 0xFF0000: bytes red, green, blue, unused
        for (uint32_t c : {0x0000FFu, 0xFFFFFFu, 0x000000u, 0x102030u, 0xFF0000u, 0x00FF00u})
            Put32(px, ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
        cases.push_back({"32-bit bit fields, V4 header", {108, 3, 2, 32, 3, {}, {0xFF, 0xFF00, 0xFF0000}, 0, px}, six, true});
    }
    {
        Bytes px;  // 5-5-5: full-scale components, and 16 of 31 = 132
        for (uint32_t v : {0x7C00u, 0x03E0u, 0x001Fu, 0x0000u}) Put16(px, v);
        for (uint32_t v : {0x4210u, 0x7FFFu, 0x0001u, 0x0000u}) Put16(px, v);
        cases.push_back({"16-bit 5-5-5", {40, 3, 2, 16, 0, {}, {}, 0, px},
                         {{0x848484, 0xFFFFFF, 0x000008}, {0xFF0000, 0x00FF00, 0x0000FF}}, false});
    }
    {
        Bytes px;  // 5-6-5: green 32 of 63 = 130
        for (uint32_t v : {0xF800u, 0x07E0u, 0x001Fu, 0x0000u}) Put16(px, v);
        for (uint32_t v : {0x8410u, 0xFFFFu, 0x0020u, 0x0000u}) Put16(px, v);
        cases.push_back({"16-bit 5-6-5 bit fields after the header", {40, 3, 2, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, 0, px},
                         {{0x848284, 0xFFFFFF, 0x000400}, {0xFF0000, 0x00FF00, 0x0000FF}}, false});
    }
    {
        Bytes px;  // 5-5-5 given as bit fields in a V5 header
        for (uint32_t v : {0x7C00u, 0x03E0u, 0x001Fu, 0x0000u}) Put16(px, v);
        for (uint32_t v : {0x4210u, 0x7FFFu, 0x0001u, 0x0000u}) Put16(px, v);
        cases.push_back({"16-bit 5-5-5 bit fields, V5 header", {124, 3, 2, 16, 3, {}, {0x7C00, 0x03E0, 0x001F}, 0, px},
                         {{0x848484, 0xFFFFFF, 0x000008}, {0xFF0000, 0x00FF00, 0x0000FF}}, false});
    }
    {
        Bytes px;  // a green mask of all 32 bits
        for (uint32_t v : {0u, 0xFFFFFFFFu, 0x80000000u, 0u, 0u, 0u}) Put32(px, v);
        cases.push_back({"32-bit bit fields, a 32-bit-wide mask", {40, 3, 2, 32, 3, {}, {0, 0xFFFFFFFF, 0}, 0, px},
                         {{0, 0, 0}, {0, 0x00FF00, 0x008000}}, false});
    }
    cases.push_back({"1-bit", {40, 3, 2, 1, 0, {0x112233, 0xAABBCC}, {}, 0, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}},
                     {{0xAABBCC, 0x112233, 0xAABBCC}, {0x112233, 0xAABBCC, 0x112233}}, true});
    cases.push_back({"4-bit", {40, 3, 2, 4, 0, p, {}, 0, {0x9A, 0xB0, 0, 0, 0x12, 0x30, 0, 0}},
                     {{p[1], p[2], p[3]}, {p[9], p[10], p[11]}}, true});
    cases.push_back({"8-bit with 4 colours used", {40, 3, 2, 8, 0, {p[0], p[9], p[10], p[12]}, {}, 4, {3, 2, 1, 0, 0, 1, 2, 0}},
                     {{p[0], p[9], p[10]}, {p[12], p[10], p[9]}}, true});
    cases.push_back({"8-bit, OS/2 header", {12, 3, 2, 8, 0, p, {}, 0, {3, 2, 1, 0, 0, 15, 14, 0}},
                     {{p[0], p[15], p[14]}, {p[3], p[2], p[1]}}, false});  // Qt refuses it
    // RLE8, 4 x 3, bottom row first: a run, an end of line; a literal run of 3 (padded), a run of
    // 1; an end of line; a move 2 right, a run; end of bitmap. Pixels never reached are colour 0.
    cases.push_back({"RLE8 with literal, move and end codes",
                     {40, 4, 3, 8, 1, p, {}, 0, {4, 1, 0, 0, 0, 3, 2, 3, 4, 0, 1, 5, 0, 0, 0, 2, 2, 0, 2, 6, 0, 1}},
                     {{p[0], p[0], p[6], p[6]}, {p[2], p[3], p[4], p[5]}, {p[1], p[1], p[1], p[1]}}, false});
    // RLE4, 5 x 2: a run of alternating 1 and 2; end of line; a literal run of 3 nibbles (2 bytes),
    // a run of two 6s; end of bitmap.
    cases.push_back({"RLE4 with literal and end codes",
                     {40, 5, 2, 4, 2, p, {}, 0, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1}},
                     {{p[3], p[4], p[5], p[6], p[6]}, {p[1], p[2], p[1], p[2], p[1]}}, true});
    // RLE4, 3 x 3: a move one right and one up, a run of two 7s, end of bitmap.
    cases.push_back({"RLE4 with a move up",
                     {40, 3, 3, 4, 2, p, {}, 0, {0, 2, 1, 1, 2, 0x77, 0, 1}},
                     {{p[0], p[0], p[0]}, {p[0], p[7], p[7]}, {p[0], p[0], p[0]}}, false});
    // Runs longer than the row are cut at its end; the data may stop without an end code.
    cases.push_back({"RLE8 run past the row end, no end code",
                     {40, 2, 1, 8, 1, p, {}, 0, {5, 9}}, {{p[9], p[9]}}, false});
    return cases;
}

}  // namespace

TEST(BmpDecoder, DecodesEveryKindOfBitmapFile) {
    for (const Case& c : Cases()) {
        const Bytes bytes = Build(c.file);
        EXPECT_EQ(Decode(bytes), c.expected) << c.name;
        if (c.qtReadsItTheSame) {
            EXPECT_EQ(DecodeWithQt(bytes), c.expected) << c.name << " (Qt)";
        }
    }
}

TEST(BmpDecoder, RefusesDamagedFilesWithoutReadingPastThem) {
    const File good{40, 3, 2, 24, 0, {}, {}, 0, Rows24({{1, 2, 3}, {4, 5, 6}})};
    auto with = [&](auto change) {
        File f = good;
        change(f);
        return Build(f);
    };
    auto patched = [&](size_t offset, std::vector<uint8_t> value) {
        Bytes b = Build(good);
        std::copy(value.begin(), value.end(), b.begin() + long(offset));
        return b;
    };
    Bytes truncatedPixels = Build(good);
    truncatedPixels.resize(truncatedPixels.size() - 4);
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"magic only", {'B', 'M'}},
        {"wrong magic", patched(0, {'B', 'A'})},
        {"header size 0", patched(14, {0, 0, 0, 0})},
        {"header size past the end", patched(14, {0xE8, 3, 0, 0})},
        {"width 0", with([](File& f) { f.width = 0; })},
        {"negative width", with([](File& f) { f.width = -3; })},
        {"height 0", with([](File& f) { f.height = 0; })},
        {"7 bits per pixel", with([](File& f) { f.bpp = 7; })},
        {"64 bits per pixel", with([](File& f) { f.bpp = 64; })},
        {"unknown compression", with([](File& f) { f.compression = 9; })},
        {"RLE8 at 24 bits", with([](File& f) { f.compression = 1; })},
        {"RLE top-down", with([](File& f) { f.bpp = 8; f.compression = 1; f.height = -2; f.pixels = {0, 1}; })},
        {"bit fields at 24 bits", with([](File& f) { f.compression = 3; f.masks = {0xFF, 0xFF00, 0xFF0000}; })},
        {"pixels cut short", truncatedPixels},
        {"pixel offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
        {"pixel offset 0", patched(10, {0, 0, 0, 0})},
        {"absurd size, tiny file", with([](File& f) { f.width = 60000; f.height = 60000; })},
        {"large size, tiny file", with([](File& f) { f.width = 4000; f.height = 4000; })},
        {"absurd RLE size", with([](File& f) { f.bpp = 8; f.compression = 1; f.width = 1 << 30; f.height = 4; f.pixels = {0, 1}; })},
        {"RLE literal run cut short", with([](File& f) { f.bpp = 8; f.compression = 1; f.pixels = {0, 5, 1, 2}; })},
        {"RLE move cut short", with([](File& f) { f.bpp = 8; f.compression = 1; f.pixels = {0, 2, 1}; })},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(Decode(bytes), Picture{}) << name;
}

TEST(BmpDecoder, SurvivesEveryPrefixAndRandomDamageOfEachKind) {
    std::mt19937 rng(7);
    for (const Case& c : Cases()) {
        const Bytes bytes = Build(c.file);
        // Uncompressed pixels may lack only the padding of their last row.
        const size_t rowBytes = size_t(c.file.width * c.file.bpp + 7) / 8;
        const size_t lastRowPadding = ((rowBytes + 3) & ~size_t(3)) - rowBytes;
        for (size_t n = 0; n < bytes.size(); ++n) {
            const Bytes prefix(bytes.begin(), bytes.begin() + long(n));
            const Picture got = Decode(prefix);
            if (c.file.compression == 0 && n < bytes.size() - lastRowPadding) {
                EXPECT_EQ(got, Picture{}) << c.name << " cut to " << n;
            }
        }
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = bytes;
            const int flips = 1 + int(rng() % 4);
            for (int i = 0; i < flips; ++i) damaged[rng() % damaged.size()] = uint8_t(rng());
            Decode(damaged);  // must neither crash nor read outside the bytes
        }
    }
}

TEST(BmpDecoder, LoadsFromAFileAndGivesNullForWhatIsNotOne) {
    const QString folder = testenv::MakeFolder("bmp");
    const Bytes bytes = Build({40, 2, 1, 24, 0, {}, {}, 0, Rows24({{0x010203, 0x040506}})});
    QFile file(folder + "/two.bmp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();

    gdi::HBITMAP b = platform::picture::LoadBmpFile(folder + "/two.bmp");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gdi::BitmapPixels32(b)[1], 0x040506u);
    gdi::DeleteObject(b);

    EXPECT_EQ(platform::picture::LoadBmpFile(folder + "/missing.bmp"), nullptr);
    EXPECT_EQ(platform::picture::LoadBmpFile(folder), nullptr);
    QFile empty(folder + "/empty.bmp");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(platform::picture::LoadBmpFile(folder + "/empty.bmp"), nullptr);
}

namespace {

// The picture of a file on disk, or an empty one when nothing was loaded.
Picture Load(const QString& path, const Bytes& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();
    gdi::HBITMAP b = platform::picture::LoadBmpFile(path);
    if (b == nullptr) return {};
    gdi::BITMAP info{};
    gdi::GetObject(b, &info);
    const uint32_t* p = gdi::BitmapPixels32(b);
    Picture picture(size_t(info.bmHeight));
    for (int32_t y = 0; y < info.bmHeight; ++y)
        picture[size_t(y)].assign(p + y * info.bmWidth, p + (y + 1) * info.bmWidth);
    gdi::DeleteObject(b);
    return picture;
}

}  // namespace

// Plain 24-bit files are read from disk a band of rows at a time, everything else whole: either
// way a file gives what its bytes give in memory, cut short or not. The large pictures span
// several bands, with and without row padding, bottom-up and top-down.
TEST(BmpDecoder, LoadsFromAFileWhatItsBytesGive) {
    const QString path = testenv::MakeFolder("bands") + "/picture.bmp";
    std::vector<std::pair<std::string, Bytes>> files;
    for (const Case& c : Cases()) files.emplace_back(c.name, Build(c.file));
    std::mt19937 rng(11);
    for (const auto& [width, height] : {std::pair{301, 250}, std::pair{1024, 300}}) {
        std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(height));
        for (auto& row : rows)
            for (int x = 0; x < width; ++x) row.push_back(rng() & 0xFFFFFF);
        for (const int32_t sign : {1, -1}) {
            files.emplace_back("24-bit " + std::to_string(width) + (sign > 0 ? " bottom-up" : " top-down"),
                               Build({40, width, sign * height, 24, 0, {}, {}, 0, Rows24(rows)}));
        }
    }
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(Load(path, bytes), Decode(bytes)) << name;
        if (bytes.size() > 4096) continue;  // the small ones are also cut at every length
        for (size_t n = 1; n < bytes.size(); ++n) {
            const Bytes prefix(bytes.begin(), bytes.begin() + long(n));
            EXPECT_EQ(Load(path, prefix), Decode(prefix)) << name << " cut to " << n;
        }
    }
    const Bytes big = files.back().second;
    Bytes cut(big.begin(), big.end() - 1000);
    EXPECT_EQ(Load(path, cut), Picture{});
}

// Pictures of a frame's size take the pixel blocks of the pictures deleted before them: a
// picture whose runs leave pixels unset shows its colour 0 there, never what the white picture
// before it left in the block, whether that colour is black (a cleared block) or not (a block
// filled with it).
TEST(BmpDecoder, APictureInARecycledBlockShowsNothingOfThePictureBefore) {
    constexpr int32_t kWidth = 1024, kHeight = 256;  // 1 MiB of pixels: a recycled block
    File white;
    white.width = kWidth;
    white.height = kHeight;
    white.pixels = Rows24(Picture(kHeight, std::vector<uint32_t>(kWidth, 0xFFFFFF)));
    // Each row: colour 1 over its first 768 pixels, then an end of line.
    File runs;
    runs.width = kWidth;
    runs.height = kHeight;
    runs.bpp = 8;
    runs.compression = 1;
    for (int32_t y = 0; y < kHeight; ++y)
        runs.pixels.insert(runs.pixels.end(), {255, 1, 255, 1, 255, 1, 3, 1, 0, 0});
    runs.pixels.insert(runs.pixels.end(), {0, 1});
    for (const uint32_t colour0 : {0x000000u, 0x123456u}) {
        SCOPED_TRACE(testing::Message() << "colour 0 " << std::hex << colour0);
        ASSERT_EQ(Decode(Build(white)).size(), size_t(kHeight));
        runs.palette = {colour0, 0x00FF00};
        const Picture picture = Decode(Build(runs));
        ASSERT_EQ(picture.size(), size_t(kHeight));
        int wrong = 0;
        for (const std::vector<uint32_t>& row : picture)
            for (int32_t x = 0; x < kWidth; ++x)
                wrong += row[size_t(x)] != (x < 768 ? 0x00FF00u : colour0);
        EXPECT_EQ(wrong, 0);
    }
}
