// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "imaging/cBmp.h"
#include "imaging/cDIBSection256.h"
#include "imaging/cMemDC.h"
#include "palette/cPalette.h"
#include "platform/core/ReelkinError.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace gdi = platform::gdi;
namespace vfw = platform::vfw;

namespace {

// The longest start of `text` in UTF-8 that fits `limit` bytes without cutting a character.
QByteArray Utf8Prefix(const QString& text, qsizetype limit) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return bytes;
    qsizetype end = limit;
    while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

// The size of the picture's bitmap: 0 x 0 when it holds none, whatever size it keeps.
gdi::BITMAP BitmapOf(const cBmp& picture) {
    gdi::BITMAP bitmap{};
    gdi::GetObject(picture.hBmp(), &bitmap);
    return bitmap;
}

// The entry of the 8-bit colour table (the palette's colours, then black up to 256 entries)
// that the colour matching gives a black pixel: the nearest, the lowest of equals.
int BlackIndex(const cPalette& palette) {
    std::array<gdi::RGBQUAD, 256> table{};
    palette.CopyToRGBQuads(table);
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < int(table.size()); ++i) {
        const gdi::RGBQUAD& c = table[size_t(i)];
        const int distance = c.rgbRed * c.rgbRed + c.rgbGreen * c.rgbGreen + c.rgbBlue * c.rgbBlue;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// A frame shown for `duration` milliseconds, and the rate the stream header stores for it:
// 10^8 / duration frames in 100,000 seconds, rounded to the nearest (halves to the even).
vfw::FrameTiming TimingOf(int32_t duration) {
    vfw::FrameTiming timing;
    timing.milliseconds = duration;
    timing.scale = 100000;
    timing.rate =
        uint32_t(int32_t(std::nearbyint(double(timing.scale) * 1000.0 / double(duration))));
    return timing;
}

}  // namespace

void cAVICreator::OpenFile() {
    const uint32_t mode =
        vfw::OF_CREATE | vfw::OF_WRITE | (replaceExisting_ ? 0u : vfw::OF_KEEP_EXISTING);
    if (vfw::AVIFileOpen(&file_, filename_, mode) < 0)
        RaiseError(ErrorOpeningFile, vfw::AVILastErrorReason());
}

void cAVICreator::CheckFilename() const {
    if (vfw::AVIFileCheckPath(filename_) < 0)
        RaiseError(ErrorOpeningFile, vfw::AVILastErrorReason());
}

void cAVICreator::CreateStream() {
    // A name too long for the field is cut at a character boundary: the file name it usually
    // comes from is no reason to fail the run.
    const QByteArray name = Utf8Prefix(name_, qsizetype(sizeof streamInfo_.szName));
    std::memset(streamInfo_.szName, 0, sizeof streamInfo_.szName);
    std::memcpy(streamInfo_.szName, name.constData(), size_t(name.size()));

    streamInfo_.fccType = videoTypeFourCC_;
    streamInfo_.fccHandler = videoHandlerFourCC_;
    streamInfo_.dwLength = uint32_t(FrameCount());
    if (frameDuration_ == 0)
        RaiseRuntimeError(RuntimeError::DivisionByZero);
    const vfw::FrameTiming timing = TimingOf(frameDuration_);
    streamInfo_.dwScale = timing.scale;
    streamInfo_.dwRate = timing.rate;
    streamInfo_.rcFrame = platform::gdi::RECT{0, 0, width_, height_};
    if (vfw::AVIFileCreateStream(file_, &stream_, &streamInfo_, &timing) < 0)
        RaiseError(ErrorCreatingStream, vfw::AVILastErrorReason());
}

void cAVICreator::MakeCompressedStream() {
    compressOptions_.fccType = videoTypeFourCC_;
    compressOptions_.fccHandler = videoHandlerFourCC_;
    if (vfw::AVIMakeCompressedStream(&compressedStream_, stream_, &compressOptions_) < 0)
        RaiseError(ErrorCreatingCompressedStream, vfw::AVILastErrorReason());

    frameFormat_.biSize = sizeof frameFormat_;
    frameFormat_.biWidth = width_;
    frameFormat_.biHeight = height_;
    frameFormat_.biPlanes = 1;
    frameFormat_.biBitCount = uint16_t(bitsPerPixel_);
    vfw::HRESULT result = vfw::AVIERR_OK;
    if (bitsPerPixel_ == 24) {
        frameFormat_.biSizeImage = uint32_t(int64_t(BytesPerScanLine24(width_)) * height_);
        result = vfw::AVIStreamSetFormat(compressedStream_, 0, &frameFormat_,
                                         int32_t(sizeof frameFormat_));
    } else if (bitsPerPixel_ == 8) {
        result = SetFormat8();
    } else {
        RaiseError(ErrorUnsupportedBitsPerPixel);
    }
    if (result < 0)
        RaiseError(ErrorSettingFormat, vfw::AVILastErrorReason());
}

void cAVICreator::OpenStream(int32_t width, int32_t height) {
    ReleaseStream();  // what an earlier failed run still holds
    framePosition_ = 0;
    width_ = width;
    height_ = height;
    OpenSoundtrackUnlessOpen();
    OpenFile();
    CreateStream();
    CreateSoundStream();
    MakeCompressedStream();
}

void cAVICreator::StreamCreate(const cBmp& cFirstImage) {
    OpenStream(cFirstImage.Width(), cFirstImage.Height());
    WriteFrame(cFirstImage, 0);
}

void cAVICreator::StreamAdd(const cBmp& cImage) {
    if (!compressedStream_)
        RaiseError(ErrorNoOpenStream);
    ++framePosition_;
    WriteFrame(cImage, framePosition_);
}

void cAVICreator::StreamCreate(std::shared_ptr<const cBmp> firstImage) {
    OpenStream(firstImage->Width(), firstImage->Height());
    WriteFrame(*firstImage, 0, firstImage);
}

void cAVICreator::StreamAdd(std::shared_ptr<const cBmp> image) {
    if (!compressedStream_)
        RaiseError(ErrorNoOpenStream);
    ++framePosition_;
    WriteFrame(*image, framePosition_, image);
}

void cAVICreator::StreamClose() {
    ReleaseStream();
    switch (vfw::AVICheckAndClearLoss()) {
    case vfw::DataLost::Nothing: break;
    case vfw::DataLost::Frames: RaiseError(ErrorAddingImage, vfw::AVILastErrorReason());
    case vfw::DataLost::Sound: RaiseError(ErrorReadingSoundtrack, vfw::AVILastErrorReason());
    case vfw::DataLost::File: RaiseError(ErrorCompletingFile, vfw::AVILastErrorReason());
    }
}

void cAVICreator::StreamDiscard() {
    vfw::AVIFileDiscard(file_);
    ReleaseStream();
    vfw::AVICheckAndClearDataLost();
}

void cAVICreator::ReleaseStream() {
    vfw::AVICheckAndClearDataLost();  // a mark left by an earlier release is not this stream's
    if (compressedStream_) {
        vfw::AVIStreamRelease(compressedStream_);
        compressedStream_ = nullptr;
    }
    if (soundStream_) {
        vfw::AVIStreamRelease(soundStream_);
        soundStream_ = nullptr;
    }
    if (stream_) {
        vfw::AVIStreamRelease(stream_);
        stream_ = nullptr;
    }
    if (file_) {
        vfw::AVIFileRelease(file_);
        file_ = nullptr;
    }
}

void cAVICreator::CreateFromCollection() {
    ReleaseStream();
    try {
        OpenSoundtrackUnlessOpen();
        OpenFile();
        CreateStream();
        CreateSoundStream();
        MakeCompressedStream();
        for (size_t i = 0; i < frames_.size(); ++i) {
            if (!frames_[i].picture)
                RaiseRuntimeError(RuntimeError::ObjectNotSet);
            // The pictures stay as they are until the file is complete, before this returns.
            WriteFrame(*frames_[i].picture, int32_t(i), frames_[i].picture);
        }
    } catch (...) {
        ReleaseStream();
        throw;
    }
    StreamClose();
}

void cAVICreator::WriteFrameBytes(const void* bytes, int32_t lPos) {
    const vfw::HRESULT result = vfw::AVIStreamWrite(
        compressedStream_, lPos, 1, bytes, int32_t(frameFormat_.biSizeImage), 0, nullptr, nullptr);
    if (result < 0)
        RaiseWriteError(result);
}

// Frames are written in the format the stream was made with, whatever the settings say now.
void cAVICreator::WriteFrame(const cBmp& cImage, int32_t lPos,
                             std::shared_ptr<const cBmp> kept) {
    if (frameFormat_.biBitCount == 8)
        WriteFrame8(cImage, lPos);
    else
        WriteFrame24(cImage, lPos, std::move(kept));
}

// The picture's top-left Width x Height part as bottom-up 24-bit rows; what the picture does
// not cover stays black, all of the frame when it holds no bitmap.
// The stream asks for the rows a band at a time, into a buffer that holds earlier rows, so
// whatever the picture does not cover is cleared first.
void cAVICreator::WriteFrame24(const cBmp& cImage, int32_t lPos,
                               std::shared_ptr<const cBmp> kept) {
    const gdi::BITMAP bitmap = BitmapOf(cImage);
    const bool covers = bitmap.bmWidth >= frameFormat_.biWidth && bitmap.bmHeight >= frameFormat_.biHeight;
    const size_t rowBytes = size_t(BytesPerScanLine24(frameFormat_.biWidth));
    gdi::HDC screen = gdi::CreateDisplayDC();
    const auto rows = [&](int32_t startLine, int32_t lines, uint8_t* bits) {
        if (!covers)
            std::memset(bits, 0, rowBytes * size_t(lines));
        gdi::GetDIBits(screen, cImage.hBmp(), uint32_t(startLine), uint32_t(lines), bits,
                       &frameFormat_, gdi::DIB_RGB_COLORS);
    };
    // A device bitmap that covers the frame can be read straight from its pixels.
    vfw::FramePixels pixels;
    if (covers) {
        pixels.pixels = gdi::BitmapPixels32(cImage.hBmp(), &pixels.stride);
        pixels.keep = std::move(kept);
    }
    const vfw::HRESULT result = vfw::AVIStreamWriteRows(compressedStream_, lPos, rows, pixels);
    gdi::DeleteDC(screen);
    if (result < 0)
        RaiseWriteError(result);
}

vfw::HRESULT cAVICreator::SetFormat8() {
    if (!palette_)
        RaiseRuntimeError(RuntimeError::ObjectNotSet);
    frameFormat_.biSizeImage = uint32_t(int64_t(BytesPerScanLine8(width_)) * height_);
    gdi::BITMAPINFO256 format{};
    format.bmiHeader = frameFormat_;
    palette_->CopyToRGBQuads(format.bmiColors);
    return vfw::AVIStreamSetFormat(compressedStream_, 0, &format, int32_t(sizeof format));
}

// The picture reduced to the palette's nearest colours through an 8-bit section; what the
// picture does not cover is the colour table's black, as at 24 bits.
void cAVICreator::WriteFrame8(const cBmp& cImage, int32_t lPos) {
    if (!palette_)
        RaiseRuntimeError(RuntimeError::ObjectNotSet);
    const int32_t width = frameFormat_.biWidth;
    const int32_t height = frameFormat_.biHeight;
    cDIBSection256 section;
    section.Create(width, height);
    section.SetPalette(*palette_);
    const gdi::BITMAP bitmap = BitmapOf(cImage);
    if (section.DIBSectionBitsPtr() && (bitmap.bmWidth < width || bitmap.bmHeight < height))
        std::memset(section.DIBSectionBitsPtr(), BlackIndex(*palette_),
                    size_t(section.BytesPerScanLine()) * size_t(section.Height()));
    if (bitmap.bmWidth > 0 && bitmap.bmHeight > 0) {
        cMemDC source;
        source.Create();
        // The memory DC holds the caller's picture only for this copy; it does not own it.
        source.SelectObject(std::shared_ptr<cBmp>(std::shared_ptr<cBmp>(),
                                                  const_cast<cBmp*>(&cImage)));
        section.LoadPictureBlt(source.hdc(), 0, 0, -1, -1, int32_t(gdi::SRCCOPY));
        source.UnselectObject();
    }
    const uint8_t* bits = section.DIBSectionBitsPtr();
    if (!bits) {
        frameBuffer_.assign(frameFormat_.biSizeImage, 0);
        bits = frameBuffer_.data();
    }
    WriteFrameBytes(bits, lPos);
}
