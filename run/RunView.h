// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a creation run reports to whoever runs it, as events: the wizard window turns them into
// its Create button, progress bar and message boxes, the command line into a progress line and
// printed messages. The run says what happened; each view decides how it looks.

#include <QString>

#include <cstdint>
#include <memory>

class cBmp;

// How a run ended.
enum class RunOutcome {
    Created,           // every frame written
    CreatedPartially,  // cancelled: the frames written until then form the file
    NoPictures,        // nothing to write; no file made
    Stopped,           // stopped (the window closes, the program is ended); no file made
    Failed,            // an error ended the run
    Refused,           // a run was already under way
};

// The answer to a picture that cannot be loaded.
enum class UnreadableAnswer {
    Skip,     // leave it out and go on
    SkipAll,  // leave out every picture that cannot be loaded, without asking again
    Stop,     // end the run as failed, with no file (as when nobody is asked)
};

class RunView {
public:
    virtual ~RunView() = default;

    // A run has begun; no other can start until it has finished.
    virtual void RunStarted() = 0;
    // The folder's .jpg pictures are being prepared (each checked to be a picture that can take
    // part): `pictures` of them, or 0 when none take part.
    virtual void PreparingStarted(int32_t pictures) = 0;
    // Picture `index` (counted from 0) of those being prepared is ready.
    virtual void PicturePrepared(int32_t index) = 0;
    // The soundtrack is read through before the first frame (so that its length is known and a
    // file that gives no sound is refused before anything is written). Meanwhile the run can be
    // cancelled, which ends it as a stopped one: no file.
    virtual void SoundtrackReadingStarted() {}
    // `percent` (0 to 100) of the soundtrack's file is read through.
    virtual void SoundtrackRead(int32_t percent) { (void)percent; }
    // The frames are being written: `frames` of them (0 when the folder holds none).
    virtual void WritingStarted(int32_t frames) = 0;
    // The picture of the frame in hand, to be shown.
    virtual void ShowFrame(const std::shared_ptr<cBmp>& picture) = 0;
    // Whether ShowFrame shows the pictures: a view that does not is handed no picture of a
    // frame that the run can make without one.
    virtual bool ShowsFrames() const { return true; }
    // `written` frames are in the file. From the first one on the run can be cancelled.
    virtual void FrameWritten(int32_t written) = 0;
    // A cancel was taken: the run ends after the frame in hand.
    virtual void CancelTaken() = 0;
    // The run has ended. `detail` names the picture folder for NoPictures and says what went
    // wrong for Failed; a Stopped run ends without a word.
    virtual void Finished(RunOutcome outcome, const QString& detail) = 0;

    // A picture cannot be loaded, while the pictures are checked or when its frame comes:
    // `description` names it and says why. Asked for each such picture until the answer is
    // SkipAll. Unless a view says otherwise, the run stops.
    virtual UnreadableAnswer PictureUnreadable(const QString& description) {
        (void)description;
        return UnreadableAnswer::Stop;
    }
    // The picture of `description` is left out. `frames`: the frames the run now writes, once
    // they are counted (0 while the pictures are checked).
    virtual void PictureLeftOut(const QString& description, int32_t frames) {
        (void)description;
        (void)frames;
    }

    // Lets pending events run: presses of Cancel arrive here.
    virtual void Yield() = 0;
    // Called every so often while the run waits for a picture to be loaded or the soundtrack to
    // be read: lets
    // pending events run as Yield does, but is none of the run's steps.
    virtual void WhileWaiting() = 0;
};
