// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "palette/cPalette.h"
#include "platform/core/ReelkinError.h"
#include "tests/avi/AviTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the writer's settings, its conversions and its errors without opening a stream. The
// setters only store what they are given, so a bad value is not refused there. The static
// functions turn four-character codes into numbers and back and work out padded row lengths. The
// error constants are compared with a table of numbers and texts, and one is raised to see what
// the exception carries.
TEST(AviSettings, ANewWriterHoldsTheDefaults) {
    cAVICreator writer;
    EXPECT_EQ(writer.VideoTypeFourCC(), 0x73646976);
    EXPECT_EQ(writer.Width(), 0);
    EXPECT_EQ(writer.Height(), 0);
    EXPECT_EQ(writer.FrameDuration(), 0);
    EXPECT_EQ(writer.bitsPerPixel(), 0);
    EXPECT_EQ(writer.VideoHandlerFourCC(), 0);
    EXPECT_TRUE(writer.Filename().isEmpty());
    EXPECT_TRUE(writer.Name().isEmpty());
    EXPECT_EQ(writer.Palette(), nullptr);
    EXPECT_EQ(writer.FrameCount(), 0);
}

TEST(AviSettings, SettersStoreValuesUnchecked) {
    cAVICreator writer;
    // 16 is not among the depths the writer supports, 8 and 24, and a negative duration makes no
    // sense, yet both are kept as given.
    writer.SetBitsPerPixel(16);
    writer.SetFrameDuration(-5);
    EXPECT_EQ(writer.bitsPerPixel(), 16);
    EXPECT_EQ(writer.FrameDuration(), -5);
    auto first = std::make_shared<cPalette>();
    auto second = std::make_shared<cPalette>();
    writer.SetPalette(first);
    writer.SetPalette(second);
    EXPECT_EQ(writer.Palette(), second);  // the same object, not a copy
}

TEST(AviSettings, FourCCTexts) {
    struct Case {
        QString text;
        int32_t code;
        QString back;
    } cases[] = {
        {"vids", 0x73646976, "vids"},
        {"vidsxyz", 0x73646976, "vids"},
        {QString("ab") + QChar(0) + QChar(200), int32_t(0xC8006261),
         QString("ab") + QChar(0) + QChar(200)},
        {QString(4, QChar(0)), 0, QString(4, QChar(0))},
    };
    for (const Case& c : cases) {
        // The first character goes into the lowest byte: v, i, d, s are 76, 69, 64, 73 in
        // hexadecimal and give 0x73646976. Characters past the fourth are ignored, so "vidsxyz"
        // gives the same code and comes back as "vids".
        EXPECT_EQ(cAVICreator::FourCCFromString(c.text), c.code);
        EXPECT_EQ(cAVICreator::FourCCToString(c.code), c.back);
    }
    // A fourth character of 0x80 or more sets the sign bit: 200 is 0xC8, so the code is
    // 0xC8636261, negative as an int32_t.
    EXPECT_LT(cAVICreator::FourCCFromString(QString("abc") + QChar(200)), 0);
    // Code 0 becomes four null characters, not an empty text.
    EXPECT_EQ(cAVICreator::FourCCToString(0).size(), 4);
    // Fewer than four characters, none at all included, are refused and not padded.
    for (const QString& shortText : {QString(), QString("vid")})
        EXPECT_EQ(avitest::ErrorOf([&] { cAVICreator::FourCCFromString(shortText); }),
                  RuntimeError::InvalidArgument);
}

// The writer's error table: each name stands for its number and text.
TEST(AviSettings, WriterErrorTableHoldsEachNumberAndText) {
    const struct {
        ErrorNumber error;
        // Unsigned because the numbers have their top bit set; the check converts them to the
        // signed form that ErrorNumber holds.
        uint32_t number;
        const char* text;
    } cases[] = {
        {cAVICreator::ErrorOpeningFile, 0x800532FB, "Failed to open AVI file"},
        {cAVICreator::ErrorCreatingStream, 0x80053300, "Failed to create a new AVI stream"},
        {cAVICreator::ErrorCreatingCompressedStream, 0x80053301,
         "Failed to create compressed AVI stream"},
        {cAVICreator::ErrorSettingFormat, 0x80053302, "Failed to set compressed AVI stream format"},
        {cAVICreator::ErrorUnsupportedBitsPerPixel, 0x80053303,
         "Unsupported bits/pixel setting: only 8 and 24 bpp AVIs are currently supported."},
        {cAVICreator::ErrorNoOpenStream, 0x80053304,
         "Must have a valid open stream created using StreamCreate first."},
        {cAVICreator::ErrorAddingImage, 0x80053305, "Failed to add image to the AVI Stream."},
        {cAVICreator::ErrorCompletingFile, 0x80053306, "Failed to complete the AVI file."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.number, int32_t(c.number)) << c.text;
        EXPECT_STREQ(c.error.text, c.text);
    }
}

TEST(AviSettings, WriterErrorsCarryTheirNumberSourceAndText) {
    cAVICreator writer;
    try {
        writer.StreamAdd(cBmp());
        // Reached only if StreamAdd returns, so a missing exception cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), cAVICreator::ErrorNoOpenStream);
        EXPECT_EQ(error.Source(), "avi_tests.cAVIFrameExtract");
        EXPECT_EQ(error.Description(),
                  "Must have a valid open stream created using StreamCreate first.");
    }
}

TEST(AviSettings, BytesPerScanLine) {
    // Rows are rounded up to a multiple of four bytes: 101 pixels of 3 bytes are 303, padded to
    // 304, while 100 pixels are 300 and need no padding.
    EXPECT_EQ(cAVICreator::BytesPerScanLine24(101), 304);
    EXPECT_EQ(cAVICreator::BytesPerScanLine24(100), 300);
    EXPECT_EQ(cAVICreator::BytesPerScanLine8(101), 104);
    EXPECT_EQ(cAVICreator::BytesPerScanLine8(100), 100);
}

}  // namespace
