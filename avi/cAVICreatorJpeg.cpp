// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG pictures written into a Motion JPEG stream as they are.
#include "avi/cAVICreator.h"

namespace vfw = platform::vfw;

bool cAVICreator::TakesJpegFrames(int32_t fourCC, int32_t bitsPerPixel, int32_t width,
                                  int32_t height) {
    return bitsPerPixel == 24 && vfw::AVICompressorTakesCompressed(fourCC, width, height);
}

// The first picture sets the size of the stream; OpenStream also puts framePosition_ back to 0, so
// the next StreamAdd writes at position 1.
void cAVICreator::StreamCreate(const platform::picture::JpegFrame& frame) {
    OpenStream(frame.width, frame.height);
    WriteJpegFrame(frame, 0);
}

void cAVICreator::StreamAdd(const platform::picture::JpegFrame& frame) {
    if (!compressedStream_)
        RaiseError(ErrorNoOpenStream);
    ++framePosition_;
    WriteJpegFrame(frame, framePosition_);
}

// The size must match exactly, because the data goes in without cropping or filling, unlike a
// bitmap in WriteFrame24. The comparison is with frameFormat_, the format the stream was made
// with, so settings changed since then don't count. The caller's word for the picture goes into
// the message.
void cAVICreator::CheckTakes(int32_t width, int32_t height, const char* what) const {
    if (width != frameFormat_.biWidth || height != frameFormat_.biHeight ||
        frameFormat_.biBitCount != 24 || !vfw::AVIStreamTakesCompressed(compressedStream_))
        RaiseError(ErrorAddingImage, QStringLiteral("the stream takes no %1 of %2 x %3 as it is")
                                         .arg(QLatin1String(what))
                                         .arg(width)
                                         .arg(height));
}

// The check comes before the write, so a picture that doesn't fit raises an error without reaching
// the stream.
void cAVICreator::WriteJpegFrame(const platform::picture::JpegFrame& frame, int32_t lPos) {
    CheckTakes(frame.width, frame.height, "JPEG picture");
    if (vfw::AVIStreamWriteCompressed(compressedStream_, lPos, frame.bytes.data(),
                                      int32_t(frame.bytes.size())) < 0)
        RaiseError(ErrorAddingImage, vfw::AVILastErrorReason());
}
