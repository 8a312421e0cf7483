// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imaging/cBmp.h"
#include "media/PlanarFrame.h"
#include "palette/cPalette.h"
#include "platform/core/ReelkinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/picture/JpegFrameCopy.h"
#include "platform/sound/SoundSource.h"
#include "platform/vfw/AviFile.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

// Writes one AVI file: a single video stream, compressed with the chosen compressor, from
// pictures handed over one by one (StreamCreate, StreamAdd, StreamClose) or from the frame
// collection in one call (CreateFromCollection).
//
// Failures raise ReelkinError with one of the writer's own errors below (source
// "<executable>.cAVIFrameExtract"), or one of the runtime's standard errors (5, 9, 11, 91, 457).
class cAVICreator {
public:
    // The writer's own errors: number kErrorBase + code, and text. A reason from the file
    // library, when there is one, follows the text in parentheses.
    static constexpr int32_t kErrorBase = int32_t(0x800532F9);
    static constexpr ErrorNumber ErrorOpeningFile{kErrorBase + 2, "Failed to open AVI file"};
    static constexpr ErrorNumber ErrorCreatingStream{kErrorBase + 7,
                                                     "Failed to create a new AVI stream"};
    static constexpr ErrorNumber ErrorCreatingCompressedStream{
        kErrorBase + 8, "Failed to create compressed AVI stream"};
    static constexpr ErrorNumber ErrorSettingFormat{kErrorBase + 9,
                                                    "Failed to set compressed AVI stream format"};
    static constexpr ErrorNumber ErrorUnsupportedBitsPerPixel{
        kErrorBase + 10,
        "Unsupported bits/pixel setting: only 8 and 24 bpp AVIs are currently supported."};
    static constexpr ErrorNumber ErrorNoOpenStream{
        kErrorBase + 11, "Must have a valid open stream created using StreamCreate first."};
    static constexpr ErrorNumber ErrorAddingImage{kErrorBase + 12,
                                                  "Failed to add image to the AVI Stream."};
    // Ours: the end of a file whose frames were all taken.
    static constexpr ErrorNumber ErrorCompletingFile{kErrorBase + 13,
                                                     "Failed to complete the AVI file."};
    // Ours: a soundtrack that cannot be opened, or read on part way.
    static constexpr ErrorNumber ErrorOpeningSoundtrack{kErrorBase + 14,
                                                        "Failed to open the soundtrack"};
    static constexpr ErrorNumber ErrorReadingSoundtrack{kErrorBase + 15,
                                                        "Failed to read the soundtrack."};

    // A frame of the collection named by its position (from 1) or by its key.
    using FrameIndex = std::variant<int32_t, QString>;

    cAVICreator();
    ~cAVICreator();
    cAVICreator(const cAVICreator&) = delete;
    cAVICreator& operator=(const cAVICreator&) = delete;

    // --- Settings: stored as given and read when a stream is made. An open stream keeps the
    //     depth and size it was made with; changes apply to the next one (Palette excepted:
    //     its colours are read again for every 8-bit frame). ---
    std::shared_ptr<cPalette> Palette() const { return palette_; }
    void SetPalette(std::shared_ptr<cPalette> cPal) { palette_ = std::move(cPal); }
    int32_t Width() const { return width_; }
    void SetWidth(int32_t lWidth) { width_ = lWidth; }
    int32_t Height() const { return height_; }
    void SetHeight(int32_t lHeight) { height_ = lHeight; }
    QString Name() const { return name_; }
    void SetName(const QString& sName) { name_ = sName; }
    int32_t VideoHandlerFourCC() const { return videoHandlerFourCC_; }
    void SetVideoHandlerFourCC(int32_t lFourCC) { videoHandlerFourCC_ = lFourCC; }
    int32_t VideoTypeFourCC() const { return videoTypeFourCC_; }
    void SetVideoTypeFourCC(int32_t lFourCC) { videoTypeFourCC_ = lFourCC; }

    // --- The frame collection: shared pictures, positions from 1, optional unique keys that
    //     compare without regard to case. A failing call leaves the collection as it was. ---
    int32_t FrameCount() const { return int32_t(frames_.size()); }
    // Error 9 for a position outside 1 to FrameCount or an unknown key.
    std::shared_ptr<cBmp> Frame(const FrameIndex& Index) const;
    void RemoveFrame(const FrameIndex& Index);
    // Error 457 when `key` is already in use; an empty key means no key.
    void AddFrame(std::shared_ptr<cBmp> cb, const QString& key = QString());
    void InsertFrameBefore(std::shared_ptr<cBmp> cb, const FrameIndex& keyBefore,
                           const QString& key = QString());
    void InsertFrameAfter(std::shared_ptr<cBmp> cb, const FrameIndex& keyAfter,
                          const QString& key = QString());

    int32_t FrameDuration() const { return frameDuration_; }
    void SetFrameDuration(int32_t lDuration) { frameDuration_ = lDuration; }
    int32_t bitsPerPixel() const { return bitsPerPixel_; }
    void SetBitsPerPixel(int32_t lBitsPerPixel) { bitsPerPixel_ = lBitsPerPixel; }
    QString Filename() const { return filename_; }
    void SetFilename(const QString& sFileName) { filename_ = sFileName; }
    // Whether the finished file may replace a file of its name that exists by the time it is
    // complete (true: it replaces it). When false, such a file is kept and the new one dropped,
    // and StreamClose raises ErrorCompletingFile saying so.
    bool ReplaceExisting() const { return replaceExisting_; }
    void SetReplaceExisting(bool bReplace) { replaceExisting_ = bReplace; }
    // Raises ErrorOpeningFile, as StreamCreate would, when Filename cannot be created now;
    // makes nothing.
    void CheckFilename() const;

    // --- Ours: a soundtrack, the sound of a file put under the frames as a second stream of
    //     16-bit PCM, cut at the end of the last frame (faded out over its last half second)
    //     or padded with silence. Empty: no sound stream, the file as without it. ---
    QString Soundtrack() const { return soundtrack_; }
    void SetSoundtrack(const QString& sFileName);
    // How the soundtrack is stored: 16-bit PCM, or MP3 (libmp3lame, 192 kbit/s, at the nearest
    // rate MP3 takes) where this machine's libraries have it.
    enum class SoundCodec { Pcm, Mp3 };
    SoundCodec SoundtrackCodec() const { return soundCodec_; }
    void SetSoundtrackCodec(SoundCodec eCodec) { soundCodec_ = eCodec; }
    // Whether this machine can store the soundtrack as MP3.
    static bool Mp3SoundtrackAvailable();
    // Opens and reads the soundtrack through (StreamCreate does it where this was not called
    // for the same file): ErrorOpeningSoundtrack, naming the file and why, when it gives no
    // sound. While `stop` is set the opening ends early with that error and no reason, and
    // later reading of the sound fails. `percentRead` follows how far the file is read through.
    void OpenSoundtrack(const std::atomic<bool>* stop = nullptr,
                        std::atomic<int>* percentRead = nullptr);
    // How long the open soundtrack lasts in milliseconds, rounded up; 0 without one.
    int64_t SoundtrackMilliseconds() const;

    // Error 5 for a text of fewer than four characters.
    static int32_t FourCCFromString(const QString& sString);
    static QString FourCCToString(int32_t lFourCC);

    // --- Writing ---
    // Opens Filename, sets the stream up at the size of `cFirstImage` and writes it as frame 0.
    void StreamCreate(const cBmp& cFirstImage);
    // Writes `cImage` as the next frame (ErrorNoOpenStream when no stream is open).
    void StreamAdd(const cBmp& cImage);
    // Ours: StreamCreate and StreamAdd of a picture that is not drawn into again, whose pixels
    // the stream may then read after the call returns, holding the picture, in place of a copy.
    void StreamCreate(std::shared_ptr<const cBmp> firstImage);
    void StreamAdd(std::shared_ptr<const cBmp> image);
    // Ours: JPEG pictures taken into a Motion JPEG stream as they are, without decoding and
    // compressing them again. Whether a stream of `fourCC` at `bitsPerPixel` takes such frames
    // of width x height: the catalogue's Motion JPEG entry, where our own coder compresses its
    // frames, at 24 bits.
    static bool TakesJpegFrames(int32_t fourCC, int32_t bitsPerPixel, int32_t width,
                                int32_t height);
    // StreamCreate with `frame` as frame 0, the stream at its size (ErrorAddingImage when the
    // stream does not take it as it is).
    void StreamCreate(const platform::picture::JpegFrame& frame);
    // StreamAdd of `frame` as it is (ErrorAddingImage when it is not of the stream's size, or
    // the stream does not take it).
    void StreamAdd(const platform::picture::JpegFrame& frame);
    // Ours: frames given as 4:2:2 planes (a JPEG picture decoded as it is stored), which our
    // own Motion JPEG coder compresses without a pass through RGB. Whether a stream of `fourCC`
    // at `bitsPerPixel` takes them at width x height: where it takes JPEG frames as they are.
    static bool TakesPlanarFrames(int32_t fourCC, int32_t bitsPerPixel, int32_t width,
                                  int32_t height);
    // Ours: whether a stream of `fourCC` at `bitsPerPixel` is compressed by our own Motion JPEG
    // coder (at the sizes it takes), whose frames are compressed about as fast as pictures are
    // decoded.
    static bool CompressesWithOwnCoder(int32_t fourCC, int32_t bitsPerPixel);
    // StreamCreate and StreamAdd of such a frame, kept until it is compressed
    // (ErrorAddingImage when the stream does not take it at its size).
    void StreamCreate(std::shared_ptr<const media::PlanarFrame> frame);
    void StreamAdd(std::shared_ptr<const media::PlanarFrame> frame);
    // Completes the file and releases the streams and the file; harmless when nothing is open.
    // Once everything is released it raises ErrorCompletingFile when the file could not be
    // completed or put in place, else ErrorAddingImage when frames handed over could not be
    // written; not for a loss that a StreamAdd raised already (the frames after a failed one, or
    // the file when the file could not be written).
    void StreamClose();
    // Releases the streams and the file like StreamClose, but drops the unfinished file: what
    // was under Filename before stays as it was. Never raises.
    void StreamDiscard();
    // Writes every frame of the collection at Width x Height; releases what it made before
    // it raises (error 91 at a place that holds no picture). The release completes the file
    // with the frames written until then.
    void CreateFromCollection();

    // Bytes of one bottom-up row of a frame, padded to a multiple of 4.
    static int32_t BytesPerScanLine24(int32_t lWidth);
    static int32_t BytesPerScanLine8(int32_t lWidth);

    // The records handed to the file library by the last stream set-up.
    const platform::vfw::AVISTREAMINFOA& StreamHeader() const { return streamInfo_; }
    const platform::vfw::AVICOMPRESSOPTIONS& CompressOptions() const { return compressOptions_; }
    const platform::gdi::BITMAPINFOHEADER& FrameFormat() const { return frameFormat_; }

private:
    // Releases the streams and the file, each when held, completing the file; never raises.
    void ReleaseStream();
    void OpenFile();
    // Opens Filename with a stream of width x height, no frame written yet.
    void OpenStream(int32_t width, int32_t height);
    void WriteJpegFrame(const platform::picture::JpegFrame& frame, int32_t lPos);
    void WritePlanarFrame(std::shared_ptr<const media::PlanarFrame> frame, int32_t lPos);
    // Raises ErrorAddingImage unless the open stream takes frames other than rows (JPEG
    // pictures, planes) of width x height.
    void CheckTakes(int32_t width, int32_t height, const char* what) const;
    void CreateStream();
    void MakeCompressedStream();
    platform::vfw::HRESULT SetFormat8();
    // `kept`, where given, holds cImage unchanged after the call (StreamAdd of a shared picture).
    void WriteFrame(const cBmp& cImage, int32_t lPos, std::shared_ptr<const cBmp> kept = nullptr);
    void WriteFrame24(const cBmp& cImage, int32_t lPos, std::shared_ptr<const cBmp> kept);
    void WriteFrame8(const cBmp& cImage, int32_t lPos);
    void WriteFrameBytes(const void* bytes, int32_t lPos);
    void CreateSoundStream();
    // OpenSoundtrack, unless it was called for the same file and codec.
    void OpenSoundtrackUnlessOpen();
    // Raises the error of a frame write that returned `result`.
    [[noreturn]] void RaiseWriteError(platform::vfw::HRESULT result) const;
    [[noreturn]] void RaiseError(const ErrorNumber& error, const QString& reason = QString()) const;
    size_t FramePosition(const FrameIndex& index) const;
    void InsertFrame(size_t position, std::shared_ptr<cBmp> cb, const QString& key);

    struct FrameEntry {
        std::shared_ptr<cBmp> picture;
        QString key;
    };

    std::shared_ptr<cPalette> palette_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    QString name_;
    int32_t videoHandlerFourCC_ = 0;
    int32_t videoTypeFourCC_ = 0;
    int32_t frameDuration_ = 0;
    int32_t bitsPerPixel_ = 0;
    QString filename_;
    bool replaceExisting_ = true;
    std::vector<FrameEntry> frames_;
    QString soundtrack_;
    std::shared_ptr<platform::sound::SoundSource> sound_;  // opened for soundtrack_
    QString soundOpenedFor_;
    SoundCodec soundCodec_ = SoundCodec::Pcm;
    SoundCodec soundOpenedAs_ = SoundCodec::Pcm;

    platform::vfw::PAVIFILE file_ = nullptr;
    platform::vfw::PAVISTREAM stream_ = nullptr;
    platform::vfw::PAVISTREAM compressedStream_ = nullptr;
    platform::vfw::PAVISTREAM soundStream_ = nullptr;
    int32_t framePosition_ = 0;
    platform::vfw::AVISTREAMINFOA streamInfo_{};
    platform::vfw::AVICOMPRESSOPTIONS compressOptions_{};
    platform::gdi::BITMAPINFOHEADER frameFormat_{};
    std::vector<uint8_t> frameBuffer_;
};
