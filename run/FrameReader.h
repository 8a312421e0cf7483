// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frames of a creation run: a list of pictures, each loaded as a cBmp in turn. While the
// caller works on one frame, the next is loaded on the reader's own thread, so at most two
// pictures are in memory at a time. The thread stays for the reader's life: the buffers it keeps
// for reading serve frame after frame.

#include "platform/picture/JpegFrameCopy.h"
#include "run/FrameFit.h"
#include "run/PolledWait.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
    // A frame: a picture loaded, or a JPEG picture taken as it is.
    struct Frame {
        std::shared_ptr<cBmp> picture;
        std::shared_ptr<const platform::picture::JpegFrame> jpeg;
        explicit operator bool() const { return picture || jpeg; }
    };
    // Whether the writer takes JPEG pictures of width x height as they are.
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
    void SkipFailed() { LoadAhead(); }
    // Drops the picture loaded ahead, giving up a JPEG part way through its decoding.
    void Finish();

private:
    void LoadAhead();
    void Run();

    std::vector<Picture> pictures_;
    FrameFit fit_;  // used by the loading thread while a picture is asked for
    JpegTaker jpegTaker_;  // likewise
    size_t position_ = 0;

    // Between the caller and the loading thread, under `mutex_`: one picture asked for at a time.
    std::mutex mutex_;
    std::condition_variable changed_;
    Picture wanted_;            // the picture asked for, while `asked_`
    bool asked_ = false;        // a picture is asked for and not yet taken by Next or Finish
    bool ready_ = false;        // ... and it is loaded (or failed)
    bool stopping_ = false;
    std::atomic<bool> abandon_{false};  // the picture being loaded is no longer wanted
    Frame frame_;
    std::exception_ptr failure_;
    std::thread thread_;  // started with the first picture asked for
};
