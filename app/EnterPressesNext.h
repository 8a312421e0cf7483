// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class frmReelkin;

// Enter (or the keypad's Enter) presses Next, while Next is enabled, from anywhere in the window
// but a button, which answers its own keys, and a list, which opens or picks with them. A text
// box still sees the key first (the folder box checks its folder on Enter).
void InstallEnterPressesNext(frmReelkin& window);
