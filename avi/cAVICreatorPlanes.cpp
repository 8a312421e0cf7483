// SPDX-License-Identifier: GPL-3.0-or-later
// Frames given as 4:2:2 planes, compressed by our own Motion JPEG coder as they are.
#include "avi/cAVICreator.h"

namespace vfw = platform::vfw;

bool cAVICreator::TakesPlanarFrames(int32_t fourCC, int32_t bitsPerPixel, int32_t width,
                                    int32_t height) {
    return TakesJpegFrames(fourCC, bitsPerPixel, width, height);
}

// Unlike TakesPlanarFrames, this asks about the coder alone, with no frame size.
bool cAVICreator::CompressesWithOwnCoder(int32_t fourCC, int32_t bitsPerPixel) {
    return bitsPerPixel == 24 && vfw::AVICompressorHasOwnCoder(fourCC);
}

void cAVICreator::StreamCreate(std::shared_ptr<const media::PlanarFrame> frame) {
    // A null frame must be refused before OpenStream, which releases any stream still held and
    // opens the output file.
    if (!frame)
        RaiseRuntimeError(RuntimeError::ObjectNotSet);
    OpenStream(frame->Width(), frame->Height());
    WritePlanarFrame(std::move(frame), 0);
}

void cAVICreator::StreamAdd(std::shared_ptr<const media::PlanarFrame> frame) {
    if (!frame)
        RaiseRuntimeError(RuntimeError::ObjectNotSet);
    if (!compressedStream_)
        RaiseError(ErrorNoOpenStream);
    // Both checks come first, so a refused call uses up no frame position.
    ++framePosition_;
    WritePlanarFrame(std::move(frame), framePosition_);
}

void cAVICreator::WritePlanarFrame(std::shared_ptr<const media::PlanarFrame> frame, int32_t lPos) {
    CheckTakes(frame->Width(), frame->Height(), "frame in planes");
    const vfw::HRESULT result = vfw::AVIStreamWritePlanes(compressedStream_, lPos, std::move(frame));
    // The result is passed on because it decides whether the error names the soundtrack or the
    // image.
    if (result < 0)
        RaiseWriteError(result);
}
