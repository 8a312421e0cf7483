#pragma once

// Work on a control that only matters once the control is on the screen (a picture drawn for it,
// a list's popup fitted to its lines): done the first time the control is shown, so that a
// control on a page never opened costs nothing and the window's first paint waits only for the
// controls it shows.

#include <functional>

class QWidget;

// Runs `work` once, the first time `control` is shown (at once where it is visible already).
void WhenFirstShown(QWidget* control, std::function<void()> work);
