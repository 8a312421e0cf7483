// SPDX-License-Identifier: GPL-3.0-or-later
// Every compressor of the catalogue at the frame durations users choose: the file is written at
// exactly the stream's rate, or the compressor's format cannot store that rate and the reason
// says so and names the nearest durations it can.
#include "avi/cAVICreator.h"
#include "codecs/cVideoHandlers.h"
#include "palette/cPalette.h"
#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/vfw/support/AviProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using avitest::ErrorOf;

namespace {

TEST(CatalogueTiming, EveryCompressorTakesEveryDurationOrNamesTheRateItCannotStore) {
    const cVideoHandlers handlers;
    auto palette = std::make_shared<cPalette>();
    palette->Create16Colour();
    for (int32_t i = 1; i <= handlers.HandlerCount(); ++i) {
        const auto handler = handlers.Handler(i);
        for (const int32_t duration : {1, 17, 33, 40, 41, 50, 67, 1000, 3000, 65535}) {
            const std::string where =
                handler->Name().toStdString() + " at " + std::to_string(duration) + " ms";
            const QString path = avitest::Scratch("timing.avi");
            cAVICreator writer;
            writer.SetFilename(path);
            writer.SetFrameDuration(duration);
            writer.SetBitsPerPixel(24);
            writer.SetPalette(palette);
            writer.SetVideoHandlerFourCC(handler->FourCC());
            QString description;
            const int32_t error = ErrorOf(
                [&] {
                    writer.StreamCreate(*pictures::TestCard(176, 144, 0));
                    writer.StreamAdd(*pictures::TestCard(176, 144, 1));
                },
                &description);
            writer.StreamClose();
            if (error != 0) {
                EXPECT_EQ(error, cAVICreator::ErrorSettingFormat)
                    << where << ": " << description.toStdString();
                EXPECT_TRUE(description.contains(QStringLiteral("cannot store a frame rate of")))
                    << where << ": " << description.toStdString();
                continue;
            }
            // ffmpeg decodes both frames (once for each compressor: decoding costs).
            if (duration == 33) {
                const QJsonObject stream = aviprobe::ProbeVideoStream(path);
                EXPECT_EQ(stream.value("nb_read_frames").toString(), "2") << where;
            }
            const uint32_t rate = uint32_t(std::nearbyint(1e8 / duration));
            const auto chunks = aviprobe::ReadChunks(path);
            EXPECT_EQ(chunks.dwRate, rate) << where;
            EXPECT_EQ(chunks.dwScale, 100000u) << where;
        }
    }
}

}  // namespace
