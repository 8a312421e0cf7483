// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Compresses uncompressed frames (bottom-up rows of 24-bit BGR, or 8-bit indexes into a colour
// table) with one compressor of the table, converting them to the encoder's pixel format.
// Uncompressed frames ("DIB ") pass through as they are. Motion JPEG at a fixed quantiser is
// compressed by our own coder (media/MotionJpegThreads.h) at libavcodec's steps, in little more
// than half its processor time, where the catalogue's entry says so.
//
// By job: opening an encoder (FrameEncoder.cpp), the pixel format it is given
// (EncoderFormats.h), why it refuses an input (FrameEncoderRefusal.cpp), compressing frames
// (FrameEncoderFrames.cpp), making them in the encoder's format on the caller's thread
// (FrameEncoderPrepared.cpp) and handing them to our own coder (FrameEncoderOwnCoder.cpp).

#include "media/MotionJpegThreads.h"
#include "media/YuvFromRgb.h"
#include "platform/gdi/Gdi.h"
#include "platform/vfw/AviFile.h"
#include "platform/vfw/CompressorTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform::vfw {

class EncoderLogCapture;

// The threads of every encoder opened from now on for pictures of 256 x 256 pixels or more:
// `count` (at most 64), or with 0 (the default) one per processor this process may run on, at
// most 8. Smaller pictures are always compressed on one thread. For tests and benchmarks that
// need the conditions of a larger machine.
void SetEncoderThreads(int32_t count);

// A size that every compressor of the catalogue takes (even those of a few fixed sizes): the
// catalogue tries each one at it.
constexpr int32_t kProbeWidth = 176;
constexpr int32_t kProbeHeight = 144;

class FrameEncoder {
public:
    // Receives each compressed frame, its timestamps in the encoder's time base.
    using PacketSink = std::function<bool(AVPacket* packet)>;

    struct Input {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bitCount = 24;                    // 24 or 8
        std::vector<gdi::RGBQUAD> colours;        // 256 entries at 8 bits
        AVRational frameDuration{1, 1};           // seconds per frame
    };

    // An encoder for that input, or null with `*reason` (when given) telling why it cannot
    // take it.
    static std::unique_ptr<FrameEncoder> Open(const CompressorEntry& compressor,
                                              const Input& input, QString* reason);
    // Opens an encoder for `input` and compresses one black frame through it: whether the
    // compressor really takes that input. `*reason` (when given) tells why not.
    // `*ownCode` receives the code that the encoder itself gives this input (0 for none):
    // some encoders name their pixel format in it.
    static bool Accepts(const CompressorEntry& compressor, const Input& input, QString* reason,
                        int32_t* ownCode = nullptr);
    // The encoder of a stream of that input: Open, where Accepts holds. Where the compressor
    // takes every size it opens at (CompressorEntry::opensForEverySize), opening alone tells,
    // and no second encoder compresses a trial frame.
    static std::unique_ptr<FrameEncoder> OpenForStream(const CompressorEntry& compressor,
                                                       const Input& input, QString* reason);
    ~FrameEncoder();

    // Whether our own Motion JPEG coder takes the compressor's frames of width x height (24-bit
    // frames): then TakesCompressed() holds for its encoder.
    static bool OwnCoderTakes(const CompressorEntry& compressor, int32_t width, int32_t height);

    // The format that the compressor's encoder is given frames of width x height in.
    static AVPixelFormat FormatFor(const CompressorEntry& compressor, int32_t width,
                                   int32_t height);

    // The stream's parameters (codec, tag, size, bit depth, extradata).
    void FillParameters(AVCodecParameters* parameters) const;
    AVRational TimeBase() const { return timeBase_; }
    // Bytes of one uncompressed frame (rows padded to 4 bytes), and its rows.
    int32_t FrameBytes() const;
    int32_t FrameHeight() const { return input_.height; }

    // Compresses one frame shown from `position` on; false when the encoder refuses it or the
    // sink fails.
    bool Encode(const uint8_t* bottomUpRows, int64_t position, const PacketSink& sink);

    // Whether EncodeBands and EncodePixels take this input: 24-bit frames converted straight
    // into YUV, for an encoder whose own threads queue the frames given to it, so that a caller
    // handing frames straight to it goes on while they are compressed.
    bool TakesBands() const;
    // Encode for a frame whose rows `rows` gives a band at a time, each band converted while it
    // is still in the cache: no copy of the whole frame in its rows is made. Needs TakesBands().
    bool EncodeBands(const FrameRows& rows, int64_t position, const PacketSink& sink);
    // Encode for a frame given as the pixels of a device bitmap that covers it: converted from
    // them without a pass through 24-bit rows, to the same bytes. Needs TakesBands().
    bool EncodePixels(const FramePixels& pixels, int64_t position, const PacketSink& sink);
    // Whether EncodePrepared takes this input: 24-bit frames that PrepareFrame converts from a
    // device bitmap's pixels into the encoder's own format on the caller's thread, to the bytes
    // that Encode gives the same pixels, so that the thread that compresses them does only that.
    // Not where TakesBands holds.
    bool TakesPrepared() const;
    // The frame of `pixels` (covering the frame) in the encoder's format, for EncodePrepared;
    // null when none can be had. Where the encoder takes the pixels' own layout and
    // `pixels.keep` holds them, the frame is over the pixels themselves and holds them. May run
    // beside EncodePrepared on another thread; one at a time.
    std::shared_ptr<AVFrame> PrepareFrame(const FramePixels& pixels);
    // Compresses a frame that PrepareFrame gave, shown from `position` on; as Encode.
    bool EncodePrepared(AVFrame* frame, int64_t position, const PacketSink& sink);
    // Whether EncodeCompressed takes frames: where our own Motion JPEG coder compresses the
    // frames, a Motion JPEG picture can go into the stream as it is.
    bool TakesCompressed() const { return ownJpeg_ != nullptr; }
    // Hands `size` bytes of a picture already compressed to `sink` as the frame shown from
    // `position` on, after the frames given before it. Needs TakesCompressed().
    bool EncodeCompressed(const uint8_t* bytes, size_t size, int64_t position,
                          const PacketSink& sink);
    // Hands a frame in 4:2:2 planes (full range, of the input's size) to our own coder as the
    // frame shown from `position` on, keeping `owner` (what holds the planes) until it is
    // compressed. Needs TakesCompressed().
    bool EncodePlanes(const media::YuvPlanes& planes, std::shared_ptr<const void> owner,
                      int64_t position, const PacketSink& sink);
    // Sends the frames the encoder still holds.
    bool Flush(const PacketSink& sink);
    // Why the encoder failed a frame, in its own words where it said any (an error on its log
    // fails the frame even when the encoder goes on); empty when it gave no reason.
    const QString& Failure() const { return failure_; }

private:
    FrameEncoder(const CompressorEntry& compressor, const Input& input);
    // Open with the encoder's threads: `threads`, or with 0 as many as ThreadsFor gives.
    static std::unique_ptr<FrameEncoder> OpenOn(const CompressorEntry& compressor,
                                                const Input& input, int32_t threads,
                                                QString* reason);
    // False when the encoder refuses the input: with `*refusal` when the reason is known here,
    // else with it empty (Refusal finds it).
    bool OpenEncoder(int32_t threads, QString* refusal);
    // Opens `context_` for frames of `format` on `threads` threads: false when the encoder
    // refuses.
    bool OpenContext(AVPixelFormat format, int32_t threads);
    // Sets up PrepareFrame's conversion from 32-bit pixels into `format`, where it has one.
    void OpenPixelConversion(AVPixelFormat format);
    // The frames go to our own coder at the steps of the entry's quantiser, on `threads`
    // threads (CompressorEntry::ownCoder).
    void TakeOwnMotionJpeg(int32_t threads);
    // Why the compressor refuses `input` (a size or a rate that its format cannot hold), found
    // by trying it at other sizes and rates; `said` is what the encoder logged (a copy: the
    // trials log too).
    static QString Refusal(const CompressorEntry& compressor, const Input& input,
                           QStringList said);
    static QString RateRefusal(const CompressorEntry& compressor, const Input& input);
    // Fills `expanded_` with the colours of the 8-bit frame's indexes.
    void ExpandColours(const uint8_t* bottomUpRows);
    AVFrame* FreeFrame() { return FreeFrameIn(frames_); }
    // A frame of `pool` that no one else holds, or a new one added to it.
    AVFrame* FreeFrameIn(std::vector<AVFrame*>& pool);
    // Makes `frame` black in the encoder's own format; false when that format has no black
    // that can be written straight.
    bool FillBlack(AVFrame* frame) const;
    // Hands a filled frame to the encoder and the packets it gives to `sink`.
    bool SendFrame(AVFrame* frame, int64_t position, const PacketSink& sink);
    // Hands `bytes` to `sink` as the packet of one key frame at `position`.
    bool SendPacket(const uint8_t* bytes, size_t size, int64_t position, const PacketSink& sink);
    // SendFrame for our own coder: it keeps a reference to the frame while it has it.
    bool SendToOwnCoder(const AVFrame* frame, int64_t position, const PacketSink& sink);
    // SendPacket for each picture of our own coder.
    media::mjpeg::MotionJpegThreads::Sink PictureSink(const PacketSink& sink);
    bool Drain(const PacketSink& sink);
    // False, keeping the errors as the failure, when the encoder said any into `said`.
    bool Heard(const EncoderLogCapture& said);
    // Whether a decoder reads `packets` back as frames of the input's size.
    bool DecodesAtItsSize(const std::vector<AVPacket*>& packets) const;

    const CompressorEntry& compressor_;
    const AVCodec* encoder_ = nullptr;  // null for uncompressed frames
    Input input_;
    AVRational timeBase_{1, 1};
    int32_t stride_ = 0;
    AVCodecContext* context_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::unique_ptr<media::YuvFromRgb> yuv_;  // the direct path into YUV, where there is one
    // Compresses the frames in place of the context, where it can (TakeOwnMotionJpeg).
    std::unique_ptr<media::mjpeg::MotionJpegThreads> ownJpeg_;
    AVPacket* packet_ = nullptr;
    // How PrepareFrame makes the encoder's frames from 32-bit pixels: into YUV (with a
    // converter of its own, apart from Encode's: the two may run at once), as they are (BGR0),
    // or rearranged into packed or planar RGB.
    enum class PixelPath { None, Yuv, AsTheyAre, RedFirst, BlueFirst, Planar };
    PixelPath pixelPath_ = PixelPath::None;
    std::unique_ptr<media::YuvFromRgb> pixelYuv_;
    std::vector<AVFrame*> preparedFrames_;  // PrepareFrame's, as frames_ are Encode's
    std::vector<AVFrame*> frames_;  // as many as the encoder holds at once, reused when let go
    uint32_t palette_[256] = {};    // the colour table of 8-bit frames (0xAARRGGBB)
    std::vector<uint8_t> expanded_;  // an 8-bit frame as 24-bit rows, for the converter
    std::vector<uint8_t> band_;      // the rows of EncodeBands' band
    bool sentFrame_ = false;         // a frame was given to the encoder
    bool flushed_ = false;           // the end of the stream was sent
    QString failure_;                // Failure()
};

}  // namespace platform::vfw
