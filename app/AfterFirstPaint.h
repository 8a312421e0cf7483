#pragma once

// Work that the window's first appearance need not wait for: it runs once the window has been
// painted for the first time, as soon as the event loop has a moment.

#include <functional>

class QWidget;

// Runs `work` once after the first paint of `window` (never, if the window is never painted).
void AfterFirstPaint(QWidget* window, std::function<void()> work);
