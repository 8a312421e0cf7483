// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Work done on a control the first time something happens to it. Work that only matters once a
// control is on the screen (a picture drawn for it, a list's popup fitted to its lines) is done
// the first time the control is shown, so that a control on a page never opened costs nothing
// and the window's first paint waits only for the controls it shows.

#include <QEvent>

#include <functional>

class QWidget;

// Runs `work` once, the first time `control` receives an event of `type` (before the control
// handles it).
void OnFirstEvent(QWidget* control, QEvent::Type type, std::function<void()> work);

// Runs `work` once, the first time `control` is shown (at once where it is visible already).
void WhenFirstShown(QWidget* control, std::function<void()> work);

// Runs `work` once after the first paint of `window`, as soon as the event loop has a moment
// (never, if the window is never painted): for work that the window's first appearance need not
// wait for.
void AfterFirstPaint(QWidget* window, std::function<void()> work);
