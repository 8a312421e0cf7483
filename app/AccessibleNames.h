// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names a screen reader says for the window's controls ("File name", "Compressor"), apart
// from their object names, which stay the names the code and the tests know them by.

#include <QString>

class QWidget;

// Gives each control of `window` that a person can reach or read its name.
void SetAccessibleNames(QWidget& window);
