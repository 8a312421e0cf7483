// SPDX-License-Identifier: GPL-3.0-or-later
// A stream's encoder opens with the same answer, and the same reason for a refusal, as the trial
// of a black frame through an encoder of its own gives, also where the compressor's opening alone
// tells (FFV1, HuffYUV and FFVHuff, which then compress no trial frame).
#include "platform/vfw/CompressorTable.h"
#include "platform/vfw/FourCC.h"
#include "platform/vfw/FrameEncoder.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::vfw;

namespace {

struct Trial {
    int32_t width;
    int32_t height;
    int32_t bitCount;
    AVRational frameDuration;
};

std::string Where(const char* code, const Trial& trial) {
    return std::string(code) + " " + std::to_string(trial.width) + "x" +
           std::to_string(trial.height) + " at " + std::to_string(trial.bitCount) + " bits, " +
           std::to_string(trial.frameDuration.num) + "/" + std::to_string(trial.frameDuration.den) +
           " s";
}

FrameEncoder::Input InputOf(const Trial& trial) {
    FrameEncoder::Input input;
    input.width = trial.width;
    input.height = trial.height;
    input.bitCount = trial.bitCount;
    input.colours.assign(256, platform::gdi::RGBQUAD{0x40, 0x80, 0xC0, 0});
    input.frameDuration = trial.frameDuration;
    return input;
}

const Trial kTrials[] = {
    {1, 1, 24, {1, 25}},       {1, 3, 24, {1, 25}},     {3, 1, 8, {1, 25}},
    {2, 2, 24, {1, 25}},       {7, 5, 8, {1, 25}},      {33, 17, 24, {33, 1000}},
    {176, 144, 8, {3, 1}},     {1921, 1081, 24, {1, 25}}, {1920, 1080, 24, {1, 20}},
    {65535, 1, 24, {1, 25}},   {1, 65535, 8, {1, 25}},  {0, 5, 24, {1, 25}},
    {5, 0, 24, {1, 25}},       {16, 16, 32, {1, 25}},   {16, 16, 24, {0, 25}},
};

}  // namespace

TEST(StreamEncoderOpening, AnswersAsTheTrialFrameDoes) {
    for (const char* code : {"FFV1", "HFYU", "FFVH", "FMP4", "H263", "MJPG"}) {
        const CompressorEntry* compressor = FindCompressor(FourCCFromString(code));
        if (!compressor)
            continue;
        for (const Trial& trial : kTrials) {
            const FrameEncoder::Input input = InputOf(trial);
            QString trialReason;
            const bool accepted = FrameEncoder::Accepts(*compressor, input, &trialReason);
            QString streamReason;
            const std::unique_ptr<FrameEncoder> encoder =
                FrameEncoder::OpenForStream(*compressor, input, &streamReason);
            EXPECT_EQ(encoder != nullptr, accepted) << Where(code, trial);
            if (!accepted && !encoder) {
                EXPECT_EQ(streamReason.toStdString(), trialReason.toStdString())
                    << Where(code, trial);
            }
        }
    }
}
