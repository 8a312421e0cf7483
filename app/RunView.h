#pragma once

// What a creation run shows and asks of whoever runs it: the wizard window (its Create button,
// progress bar and message boxes) or the command line (a progress line and printed messages).

#include "platform/gdi/Gdi.h"
#include "platform/ui/UserInterface.h"

#include <QString>

#include <cstdint>
#include <memory>

class cBmp;

class RunView {
public:
    virtual ~RunView() = default;

    // The caption of the button that starts and cancels a run ("Create", "Cancel").
    virtual void SetCreateCaption(const QString& caption) = 0;
    // Whether that button takes presses.
    virtual void SetCreateEnabled(bool enabled) = 0;
    // The progress bar: its colour, its scale (the units across its whole width; 0 for an empty
    // phase), how many units it fills, and the text over it.
    virtual void SetProgressColour(platform::gdi::COLORREF colour) = 0;
    virtual void SetProgressScale(int32_t units) = 0;
    virtual void SetProgressValue(int32_t units) = 0;
    virtual void SetProgressText(const QString& text) = 0;
    virtual void SetMousePointer(platform::MousePointer pointer) = 0;
    // Shows the picture of the frame in hand.
    virtual void PaintFrame(const std::shared_ptr<cBmp>& picture) = 0;
    // Lets pending events run: presses of Cancel arrive here.
    virtual void Yield() = 0;
    // Called every so often while the run waits for a picture to be converted or loaded: lets
    // pending events run as Yield does, but is none of the run's steps.
    virtual void WhileWaiting() = 0;
    virtual void ShowMessage(const QString& text, platform::MessageIcon icon) = 0;
    // A run wrote its file: the Create button and its hint make way for the buttons that open
    // the file and its folder.
    virtual void ShowFinished() = 0;
};
