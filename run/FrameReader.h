// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frames of a creation run: a list of pictures, each loaded as a cBmp in turn (or, where the
// writer takes them so, a JPEG picture as its own data or in 4:2:2 planes). While the
// caller works on one frame, the next ones are loaded on the reader's own threads, one picture
// a thread and at most as many ahead as there are threads, so that decoding keeps pace with
// encoders of several threads while only a few pictures are in memory at a time. Until the
// series' frame size is known (the first picture decides it where no size is given), one
// picture is loaded at a time. The threads stay for the reader's life: the buffers they keep
// for reading serve frame after frame.

#include "media/PlanarFrame.h"
#include "platform/picture/JpegFrameCopy.h"
#include "run/FrameFit.h"
#include "run/PolledWait.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class cBmp;

class FrameReader {
public:
    // One picture: a .bmp file, loaded as such, or a picture of another kind (`jpg`: .jpg, .png,
    // .tif/.tiff, .webp), decoded straight into its frame by the picture loader.
    struct Picture {
        QString path;
        bool jpg = false;
        // A .jpg picture, which may go into the file as its own JPEG data (SetJpegCopy).
        bool copyable = false;
    };
    // A frame: a picture loaded, a JPEG picture taken as it is, or a JPEG picture decoded into
    // 4:2:2 planes.
    struct Frame {
        std::shared_ptr<cBmp> picture;
        std::shared_ptr<const platform::picture::JpegFrame> jpeg;
        std::shared_ptr<const media::PlanarFrame> planes;
        QString path;  // of the picture of a frame given as it is (JPEG data or planes)
        explicit operator bool() const { return picture || jpeg || planes; }
    };
    // Whether the writer takes JPEG pictures of width x height as they are (or in planes).
    using JpegTaker = std::function<bool(int32_t width, int32_t height)>;

    // `picture` loaded as it is stored, as a frame of a series is loaded before it is fitted.
    // Raises when it cannot be loaded.
    static std::shared_ptr<cBmp> LoadAsStored(const Picture& picture);

    FrameReader() = default;
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // How pictures become frames, from the next Start on.
    void SetFit(const FrameFit& fit) { fit_ = fit; }
    // From the next Start on, a copyable picture that can be taken as it is (JpegFrameCopy.h),
    // that `taker` takes at its size and that the fit leaves as it is comes as its JPEG data;
    // every other is loaded. None (the default): every picture is loaded.
    void SetJpegCopy(JpegTaker taker) { jpegTaker_ = std::move(taker); }
    // From the next Start on, a picture that is not taken as it is, but is a JPEG picture
    // stored as YCbCr that can be decoded into planes (JpegPlanes.h), that `taker` takes at its
    // size and that the fit leaves as it is comes in 4:2:2 planes; any other, and any that fails
    // so, is loaded. None (the default): every picture is loaded.
    void SetJpegPlanes(JpegTaker taker) { planesTaker_ = std::move(taker); }
    // Pictures loaded at once from the next Start on: `count` (at most kMostLoaders), or with 0
    // (the default) one per processor this process may run on, at most kMostLoaders.
    void SetLoaders(int32_t count);
    // With `spare`, the default count is one more than the processors where there are two or
    // more (at most kMostLoaders), for an encoder about as fast as the loaders: while the caller
    // waits for it with a picture in hand, the others keep every processor decoding. On one
    // processor nothing runs beside the loading anyway.
    void SetSpareLoader(bool spare) { spareLoader_ = spare; }
    // Each picture loaded ahead holds its decoded pixels: a few are enough to keep the encoders
    // fed, and memory stays at a few frames on any machine.
    static constexpr int32_t kMostLoaders = 4;
    // The next Next() gives the first of `pictures`.
    void Start(std::vector<Picture> pictures);
    // How many pictures the list holds.
    int32_t Count() const { return int32_t(pictures_.size()); }
    // The next picture, or null when the listing is exhausted or `keepWaiting` ended the wait
    // for it (the picture then stays loaded ahead). Raises when it cannot be loaded. For a
    // reader without SetJpegCopy (it gives no JPEG data).
    std::shared_ptr<cBmp> Next(const KeepWaiting& keepWaiting = {}) {
        return NextFrame(keepWaiting).picture;
    }
    // Next for a reader that may give JPEG pictures as they are: an empty frame where Next
    // gives null.
    Frame NextFrame(const KeepWaiting& keepWaiting = {});
    // After Next raised for a picture that cannot be loaded: the next Next gives the one after
    // it, which is loaded ahead from now on.
    void SkipFailed();
    // Drops the pictures loaded ahead, giving up a JPEG part way through its decoding.
    void Finish();

private:
    // A picture asked for, in the order of the list.
    struct Slot {
        Picture wanted;
        bool started = false;  // a loading thread has it
        bool ready = false;    // ... and it is loaded (or failed)
        Frame frame;
        std::exception_ptr failure;
    };

    // Pictures that may be asked for at once now. Under `mutex_`.
    size_t Window() const;
    // Asks for pictures of the list until `window` are asked for. Under `mutex_`.
    void LoadAhead(size_t window);
    void Run();

    std::vector<Picture> pictures_;
    FrameFit fit_;  // used by the loading threads while pictures are asked for
    JpegTaker jpegTaker_;  // likewise
    JpegTaker planesTaker_;  // likewise
    // The memory of the frames in planes, kept for the next ones as they are let go: as many
    // blocks as may be in hand at once where our coder has a frame a thread.
    std::shared_ptr<media::FrameMemory> planesMemory_ = media::FrameMemory::Make(16);
    size_t position_ = 0;
    int32_t loaders_ = 1;   // pictures loaded at once once the frame size is known
    int32_t asked_ = 0;     // SetLoaders' count
    bool spareLoader_ = false;

    // Between the caller and the loading threads, under `mutex_`.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Slot>> slots_;  // asked for and not yet taken by Next or Finish
    bool settled_ = false;  // the series' frame size is known: pictures may load side by side
    bool stalled_ = false;  // Next raised for a picture and SkipFailed was not called yet
    bool stopping_ = false;
    std::atomic<bool> abandon_{false};  // the pictures being loaded are no longer wanted
    std::vector<std::thread> threads_;  // started with the first pictures asked for
};
