// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"
#include "codecs/cVideoHandlers.h"

#include "palette/cPalette.h"
#include "tests/avi/AviTestSupport.h"
#include "tests/avi/Pictures.h"
#include "tests/platform/vfw/support/AviProbe.h"

#include <gtest/gtest.h>

using avitest::ErrorOf;

namespace {

// Every compressor of the catalogue writes a file that ffmpeg decodes (ffprobe counts the
// frames by decoding them), from even- and
// odd-sized pictures at both depths, or refuses the size when the format is set, with a
// reason.
TEST(CatalogueFiles, EveryCompressorWritesAPlayableFileOrRefusesTheSize) {
    const cVideoHandlers handlers;
    auto palette = std::make_shared<cPalette>();
    palette->Create16Colour();
    struct Size {
        int32_t width;
        int32_t height;
    };
    // Handlers are numbered from 1, so the last index is the count itself.
    for (int32_t i = 1; i <= handlers.HandlerCount(); ++i) {
        const auto handler = handlers.Handler(i);
        const std::string label = handler->Name().toStdString();
        // Both sides of the second size are odd, for formats that need even sides.
        for (const Size size : {Size{64, 48}, Size{101, 75}}) {
            for (int32_t bits : {24, 8}) {
                const QString path = avitest::Scratch("entry.avi");
                // A new writer for each combination keeps the format and any error of the last one
                // out of this one.
                cAVICreator writer;
                writer.SetFilename(path);
                writer.SetFrameDuration(40);
                writer.SetBitsPerPixel(bits);
                writer.SetPalette(palette);
                writer.SetVideoHandlerFourCC(handler->FourCC());
                QString description;
                const int32_t error = ErrorOf(
                    [&] {
                        // StreamCreate takes the first picture and also writes it as a frame, so
                        // one create and two adds make the three frames expected below. An error
                        // in any call skips the rest.
                        for (int32_t seed = 0; seed < 3; ++seed) {
                            auto card = pictures::TestCard(size.width, size.height, seed);
                            if (seed == 0)
                                writer.StreamCreate(*card);
                            else
                                writer.StreamAdd(*card);
                        }
                    },
                    &description);
                // Closed before the file is probed, so that it is complete, and closed after a
                // refusal as well.
                writer.StreamClose();
                const std::string where = label + " " + std::to_string(size.width) + "x" +
                                          std::to_string(size.height) + " at " +
                                          std::to_string(bits);
                // The only error allowed is the refusal of the format, and its text must end in a
                // bracketed reason. There is then no file to probe.
                if (error != 0) {
                    EXPECT_EQ(error, cAVICreator::ErrorSettingFormat)
                        << where << ": " << description.toStdString();
                    EXPECT_TRUE(description.endsWith(")")) << where;
                    continue;
                }
                const QJsonObject stream = aviprobe::ProbeVideoStream(path);
                // ffprobe reports this count as a string, unlike width and height, which are
                // numbers.
                EXPECT_EQ(stream.value("nb_read_frames").toString(), "3") << where;
                EXPECT_EQ(stream.value("width").toInt(), size.width) << where;
                EXPECT_EQ(stream.value("height").toInt(), size.height) << where;
                // The file header must carry the code of the compressor that was asked for, not
                // that of a substitute.
                EXPECT_EQ(aviprobe::ReadChunks(path).fccHandler, uint32_t(handler->FourCC()))
                    << where;
            }
        }
    }
}

}  // namespace
