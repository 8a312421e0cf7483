// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Open drop-down lists that can be read: as wide as their longest line (however narrow the box)
// and about fifteen lines high, scrolling the rest.

class QComboBox;

constexpr int kDropDownRows = 15;

// Makes the open list of `list` so, from the first time the list is shown (at once where it is
// visible), and whenever its lines change.
void FitDropDownList(QComboBox* list);
