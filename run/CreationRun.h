// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The creation run behind the Create button, shared by the wizard window and the command line:
// checks the folder's .jpg pictures (three or more) while it prepares, hands the folder's .bmp,
// .jpg, .png, .tif/.tiff and .webp pictures one by one, in natural name order (every kind but
// .bmp by the name of its .bmp copy, JpgFrameNames.h), to the AVI writer, reports its progress
// as events to a RunView, and can be cancelled between two frames. A soundtrack is read through
// between the preparing and the first frame, on a thread of its own while the run's thread waits
// (Cancel and Stop are answered meanwhile, and end the run with no file). One or two .jpg
// pictures are left out, as ever; every .png, .tif/.tiff and .webp picture takes part. A picture
// that is not a .bmp is decoded straight into its frame: no copy of it is written anywhere. The
// picture folder is only read.
//
// The file is put in place only by a run that wrote every frame or was cancelled: a run that
// fails or is stopped leaves no file, and an earlier file of that name as it was.
//
// Each run writes with an AVI writer of its own, configured from the RunSettings it was given
// and copied when it starts.

#include "platform/core/FolderListing.h"
#include "run/FrameReader.h"
#include "run/RunSettings.h"
#include "run/RunView.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <cstdint>
#include <memory>
#include <vector>

class cAVICreator;
class cBmp;

class CreationRun {
public:
    // One or two .jpg pictures are left alone; from this many on they take part.
    static constexpr qsizetype kFewestJpgPictures = 3;
    // Why `folder` gives no frame to a run (no .bmp picture and too few .jpg ones), for a
    // message; empty when it gives some.
    static QString WhyNoFrames(const QString& folder);
    // How many pictures a run of `folder` would take as it stands: its .bmp, .png, .tif/.tiff
    // and .webp pictures, and its .jpg pictures when there are enough of them.
    static int32_t PictureCount(const QString& folder);
    // The first picture a run of `folder` would take as it stands; none when it takes none.
    static std::optional<FrameReader::Picture> FirstPicture(const QString& folder);
    // The kinds of picture that count, as the messages say it.
    static QString CountedKinds();

    // ReadingSound: the soundtrack is read through, after the pictures are prepared and before
    // the first frame.
    enum class State { Idle, Preparing, ReadingSound, Writing };
    using Outcome = RunOutcome;

    explicit CreationRun(RunView& view);
    ~CreationRun();
    CreationRun(const CreationRun&) = delete;
    CreationRun& operator=(const CreationRun&) = delete;

    // A press of Create while no run works: turns the pictures of `folder` into the AVI file
    // that `settings` describe and reports the end to the view. A call while a run works is
    // refused.
    Outcome Run(const RunSettings& settings, const QString& folder);
    // A press of Cancel while frames are written: the run stops after the frame in hand. While
    // the soundtrack is read, it ends the run at once as a stopped one, with no file.
    void Cancel();
    // Whether Cancel is taken now.
    bool Cancellable() const { return state_ == State::Writing || state_ == State::ReadingSound; }
    // Asks a run to end as soon as it can without a word to the view: no further picture is
    // checked or written, and the unfinished file is dropped (an earlier one stays as it was).
    // For a window that is closing and a program that is ended.
    void Stop();

    State state() const { return state_; }
    bool CancelRequested() const { return cancelRequested_; }
    // Frames written by the last (or current) run, and the number of pictures it found.
    int32_t FramesWritten() const { return framesWritten_; }
    int32_t FrameTotal() const { return frameTotal_; }
    // Pictures that could not be loaded and were left out (as the view answered).
    int32_t PicturesLeftOut() const { return leftOut_; }
    // Frames of the last run that are .jpg pictures copied as they are (RunSettings::copyJpeg).
    int32_t FramesCopied() const { return framesCopied_; }

private:
    // The folder's pictures that take part, in natural name order.
    std::vector<FrameReader::Picture> FramePictures() const;
    // Checks that each .jpg picture that takes part can be read as one, before the file is
    // begun; raises for one that cannot, unless the view leaves it out.
    Outcome Prepare(const QString& folder);
    Outcome WriteFrames(cAVICreator& writer);
    // Reads the writer's soundtrack through (none: nothing to do), reporting it to the view;
    // false when the run was cancelled or stopped meanwhile.
    bool ReadSoundtrack(cAVICreator& writer);
    // Starts on the frames of the folder's listing; NextFrame then gives them in order.
    void StartFrames();
    // The next frame's picture; null when there is none or the run was cancelled or stopped
    // while it waited. Raises when a picture cannot be loaded and the view does not leave it
    // out.
    FrameReader::Frame NextFrame();
    // Writes `frame` as the first frame of the file, or as the next one.
    void WriteFrame(cAVICreator& writer, const FrameReader::Frame& frame, bool first);
    Outcome Fail(cAVICreator& writer, const QString& description);
    // A picture that cannot be loaded: asks the view (unless every such picture is left out by
    // now) and, when it is left out, counts it and says so. False when the run is to stop.
    bool LeaveOut(const QString& description);

    RunView& view_;
    State state_ = State::Idle;
    bool cancelRequested_ = false;
    bool stopRequested_ = false;
    int32_t framesWritten_ = 0;
    int32_t frameTotal_ = 0;
    int32_t leftOut_ = 0;
    int32_t framesCopied_ = 0;
    bool copyJpeg_ = false;  // the run under way copies .jpg pictures where it can
    QSize streamSize_;  // of the frames, once the first one is written
    bool leaveOutUnreadable_ = false;  // the view answered SkipAll
    QString folder_;
    // The folder as the run under way listed it, once, while it prepared.
    platform::FolderPictures listing_;
    QStringList jpgNames_;  // the .jpg pictures that take part in the run under way
    QStringList leftOutJpgs_;  // ... but for these, which could not be read
    FrameReader frames_;
    // Set to stop the soundtrack's reading; the sound opened by the run under way keeps it.
    std::atomic<bool> soundStop_{false};
    std::atomic<int> soundPercentRead_{0};
};
