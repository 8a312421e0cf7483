// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wizard at the keyboard: Esc presses Exit unless an open drop-down list or another control
// takes it; each page gives the focus to its first field when it is shown; the focused control
// always shows its focus frame; and View and Explore, which lie beneath Create, take no focus
// while Create covers them.

class frmReelkin;
class QWidget;

// Installs all of that on a window whose controls have been made.
void InstallWizardKeyboard(frmReelkin& window);

// The control that takes the focus when page `page` (0 to 3) is shown.
QWidget* FirstField(const frmReelkin& window, int page);
