// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/JpegPlanes.h"

#include "platform/picture/JpegDecoder.h"
#include "platform/picture/PictureMemoryBudget.h"

#include <new>

namespace platform::picture {

// Decodes a JPEG into planes in stages, each of which can end in null: the source is recognised,
// the header read, the layout accepted by the decoder and the size by `wanted`, and only then is
// the budget share taken and the frame made. The loader by path opens the source and hands it on.
// Reason texts are dropped, so the caller learns only that there are no planes.
std::shared_ptr<media::PlanarFrame> DecodeJpegPlanes(PictureSource& source,
                                                     const PlanesWanted& wanted,
                                                     const std::atomic<bool>* abandon,
                                                     std::shared_ptr<media::FrameMemory> memory) {
    if (!JpegDecoder::LooksLikeJpeg(source)) return nullptr;
    try {
        PictureMemoryBudget::Share share;  // outlives the decoder's memory
        JpegDecoder decoder(source);
        decoder.AbandonWhen(abandon);
        QString reason;
        // The order matters: width and height are asked for only after the header has been read.
        if (!decoder.ReadHeader(&reason) || !decoder.TakesPlanes() ||
            !wanted(decoder.Width(), decoder.Height()))
            return nullptr;
        share.Hold(decoder.PlanesBytes());
        auto frame = std::make_shared<media::PlanarFrame>(std::move(memory));
        if (!decoder.DecodePlanes(frame.get(), &reason)) return nullptr;
        return frame;
    } catch (const std::bad_alloc&) {
        // Running out of memory ends like any refusal, in null.
        return nullptr;
    }
}

std::shared_ptr<media::PlanarFrame> LoadJpegPlanes(const QString& path,
                                                   const PlanesWanted& wanted,
                                                   const std::atomic<bool>* abandon,
                                                   std::shared_ptr<media::FrameMemory> memory) {
    QString reason;
    const auto source = PictureSource::OpenFile(path, &reason);
    return source ? DecodeJpegPlanes(*source, wanted, abandon, std::move(memory)) : nullptr;
}

}  // namespace platform::picture
