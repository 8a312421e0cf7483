// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The AVI file library: an AVI file made of one video stream, and a sound stream where one is
// asked for (ours: VfW's files may hold more), written through libavformat's AVI
// muxer (OpenDML, so files past 1 GiB and 4 GiB stay valid), with frames compressed by the
// compression manager's encoders (CompressionManager.h).
//
// Calls return an HRESULT: negative is a failure. After a failure, AVILastErrorReason() tells
// what went wrong in words a user can read (empty when there is nothing to add).
//
// The stream keeps the caller's rate and scale. The main header's most bytes in one second and
// largest chunk, the first RIFF's frame count of a file past 1 GiB, and the size of an
// uncompressed frame are those of the chunks as they were written.
//
// A file is written to a temporary file beside its target and takes the target's place when its
// last reference is released; until then an existing file of that name is left as it was, and
// a file that cannot be completed never replaces it.

#include "media/PlanarFrame.h"
#include "platform/gdi/Gdi.h"

#include "platform/vfw/SoundFeed.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::vfw {

using HRESULT = int32_t;
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_BADFORMAT = int32_t(0x80044066);
constexpr HRESULT AVIERR_MEMORY = int32_t(0x80044067);
constexpr HRESULT AVIERR_NOCOMPRESSOR = int32_t(0x80044071);
constexpr HRESULT AVIERR_FILEWRITE = int32_t(0x80044068);
constexpr HRESULT AVIERR_FILEOPEN = int32_t(0x8004406D);
constexpr HRESULT AVIERR_BADPARAM = int32_t(0x8004406A);
constexpr HRESULT AVIERR_UNSUPPORTED = int32_t(0x80044065);
constexpr HRESULT AVIERR_FILEREAD = int32_t(0x8004406C);  // the sound could not be read on

constexpr uint32_t OF_WRITE = 0x0001;
constexpr uint32_t OF_CREATE = 0x1000;
// Ours: the finished file is put in place only where no file of its name exists by then.
constexpr uint32_t OF_KEEP_EXISTING = 0x00010000;

constexpr uint32_t AVIIF_KEYFRAME = 0x10;

#pragma pack(push, 1)
// The stream header, in its ANSI form (140 bytes).
struct AVISTREAMINFOA {
    int32_t fccType;
    int32_t fccHandler;
    uint32_t dwFlags;
    uint32_t dwCaps;
    uint16_t wPriority;
    uint16_t wLanguage;
    uint32_t dwScale;
    uint32_t dwRate;
    uint32_t dwStart;
    uint32_t dwLength;
    uint32_t dwInitialFrames;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwQuality;
    uint32_t dwSampleSize;
    gdi::RECT rcFrame;
    uint32_t dwEditCount;
    uint32_t dwFormatChangeCount;
    char szName[64];  // the stream name's bytes (UTF-8 here), zero-padded; no terminator when full
};
#pragma pack(pop)
static_assert(sizeof(AVISTREAMINFOA) == 140);

// The format of a sound stream: 16-bit PCM (18 bytes; a 16-byte record without cbSize is
// taken too), or MP3 made of the 16-bit samples at nAvgBytesPerSec (ours: the record holds
// no more than the rate, channels and bytes a second; the encoder gives the file its own).
constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x55;
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// The compression options of a compressed stream.
struct AVICOMPRESSOPTIONS {
    int32_t fccType;
    int32_t fccHandler;
    uint32_t dwKeyFrameEvery;
    uint32_t dwQuality;  // 0: the compressor's default quality
    uint32_t dwBytesPerSecond;
    uint32_t dwFlags;
    void* lpFormat;
    uint32_t cbFormat;
    void* lpParms;
    uint32_t cbParms;
    uint32_t dwInterleaveEvery;
};

class AviFile;
class AviStream;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;

// The library's use count; the library works without them, they are kept for symmetry.
void AVIFileInit();
void AVIFileExit();

// Opens `path` for writing (mode OF_CREATE | OF_WRITE, and OF_KEEP_EXISTING where a file of
// that name that exists when the file is complete must stay): a missing or unwritable folder, or
// a path that names a folder, is a failure (AVIERR_FILEOPEN) and leaves *file null.
HRESULT AVIFileOpen(PAVIFILE* file, const QString& path, uint32_t mode);
// Whether AVIFileOpen could create `path` now (AVIERR_FILEOPEN and a reason when not); makes
// nothing.
HRESULT AVIFileCheckPath(const QString& path);
// Marks the file to be dropped instead of completed when its last reference goes: the target
// stays as it was. Frames still held back are not written.
void AVIFileDiscard(PAVIFILE file);

// How long each frame of a video stream is shown, in one record: the duration itself, exact,
// and the rate that the stream header stores for it (rate / scale frames a second, which may
// be rounded).
struct FrameTiming {
    int32_t milliseconds = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
};

// Makes the file's video stream from `info` (type, handler, rate dwRate/dwScale, frame
// rectangle, name). The file holds one video stream; a second one is refused.
// With `timing`, whose rate must be info's, the encoder is told timing's duration; without,
// each frame lasts exactly dwScale / dwRate seconds.
// Ours: after the video stream and before its format, a stream of type "auds" makes the file's
// sound stream (one at most), whose format (AVIStreamSetFormat with a WAVEFORMATEX) and feed
// (AVIStreamSetSoundFeed) must then be set before the video's format.
HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info,
                            const FrameTiming* timing = nullptr);

// A stream over `source` whose frames are compressed with the compressor of
// options->fccHandler (AVIERR_NOCOMPRESSOR when none has that code).
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS* options);

// Sets the uncompressed input format: a BITMAPINFOHEADER of 24 bits (40 bytes), or of 8 bits
// followed by a 256-entry colour table (1064 bytes). A size the compressor cannot take fails
// with AVIERR_BADFORMAT and a reason.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t position, const void* format,
                           int32_t formatSize);

// Ours: the samples of a sound stream, in its format's rate and channels. They are read while
// the frames are written, and written after each frame up to that frame's end (AviSoundTrack.h);
// a sound that cannot be read on fails the frame writes from then on with AVIERR_FILEREAD, and
// the release, with DataLost::Sound, where no write returned it yet.
HRESULT AVIStreamSetSoundFeed(PAVISTREAM stream, std::shared_ptr<SoundFeed> feed);
// Ours: in place of a format and a feed of samples, coded packets copied as they are (MP3
// frames), the stream's format taken from them (AviSoundCopy.h).
HRESULT AVIStreamSetSoundPackets(PAVISTREAM stream, std::shared_ptr<SoundPacketFeed> feed);

// Writes `samples` (1) frame at `start`: `size` bytes of bottom-up rows in the format set.
// Positions go forward; a skipped position becomes an empty (repeat) frame.
HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer,
                       int32_t size, uint32_t flags, int32_t* samplesWritten,
                       int32_t* bytesWritten);

// Gives rows of a frame of 24 bits: fills `bits` with `lines` bottom-up rows in the format set,
// starting at row `startLine` counted from the frame's bottom (as GetDIBits counts them).
using FrameRows = std::function<void(int32_t startLine, int32_t lines, uint8_t* bits)>;
// A 24-bit frame's pixels as the top-left part of a device bitmap's (32 bits 0x00RRGGBB, rows
// top-down, `stride` pixels apart), where the caller has such pixels covering the whole frame.
struct FramePixels {
    const uint32_t* pixels = nullptr;
    int32_t stride = 0;
    // Where set, holds the pixels, unchanged, for as long as it is held: the compressor may then
    // read them after the write returns, in place of a copy.
    std::shared_ptr<const void> keep;
};
// AVIStreamWrite of a 24-bit frame whose rows `rows` gives, a band of rows at a time where the
// compressor takes its frames in bands: no copy of the whole frame in 24 bits is then made.
// There, given `pixels`, the compressor takes the frame from them instead, without its rows in
// 24 bits. Called before it returns.
HRESULT AVIStreamWriteRows(PAVISTREAM stream, int32_t start, const FrameRows& rows,
                           FramePixels pixels = {});

// Whether a stream compressed by the compressor of `fourCC` will take frames of width x height
// compressed already (AVIStreamTakesCompressed), before any stream is made.
bool AVICompressorTakesCompressed(int32_t fourCC, int32_t width, int32_t height);
// Whether the compressor of `fourCC` is one whose frames our own Motion JPEG coder compresses
// (at the sizes it takes): frames that are compressed about as fast as they are decoded.
bool AVICompressorHasOwnCoder(int32_t fourCC);
// Whether AVIStreamWriteCompressed takes frames of this stream: a Motion JPEG stream whose
// frames our own coder compresses.
bool AVIStreamTakesCompressed(PAVISTREAM stream);
// Writes one frame at `start` that is compressed already, `size` bytes of it (for Motion JPEG:
// one JPEG picture, SOI to EOI, of the frame's size), as the compressor's own frames are
// written: after the frames before it, and measured alike for the headers. The caller checks
// that the data fits the stream; it is written as given.
HRESULT AVIStreamWriteCompressed(PAVISTREAM stream, int32_t start, const void* data,
                                 int32_t size);
// Writes one frame at `start` given as 4:2:2 planes of the frame's size (full range), to the
// same streams (AVIStreamTakesCompressed): our own coder compresses it as it compresses the
// frames converted from rows, keeping `frame` until then, so the caller goes on meanwhile.
HRESULT AVIStreamWritePlanes(PAVISTREAM stream, int32_t start,
                             std::shared_ptr<const media::PlanarFrame> frame);

// Drops one reference. A compressed stream's last release sends its held-back frames to the
// file; the file is completed and put in place when its last reference goes (each stream holds
// one on it). Returns the references left.
uint32_t AVIStreamRelease(PAVISTREAM stream);
uint32_t AVIFileRelease(PAVIFILE file);

// Why the last failing call of this thread failed, for people to read; empty when unknown.
QString AVILastErrorReason();

// What the releases of this thread lost since the last call (AVILastErrorReason() then says
// why), and clears the mark: frames handed over that could not be written, or the file, which
// could not be completed or put in place (what frames went with it is then not told apart), or
// the sound, which could not be read on (the file is completed with silence in its place).
// A loss already returned by a write is not marked again: once a write has returned that a
// stream's frames failed, the frames after the failed one are known lost, and the file as well
// when the write named the file as the cause.
enum class DataLost { Nothing, Frames, Sound, File };
DataLost AVICheckAndClearLoss();
// Whether anything was lost: AVICheckAndClearLoss() but for what.
bool AVICheckAndClearDataLost();

}  // namespace platform::vfw
