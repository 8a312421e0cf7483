// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A dialog script for ScriptedUserInterface::QueueDialog that acts on the live dialog as its
// own class (QFileDialog, QColorDialog, ...) and gives the dialog's answer.

#include <QDialog>

#include <functional>

template <typename Dialog>
std::function<int(QDialog&)> On(std::function<int(Dialog&)> steps) {
    return [steps](QDialog& d) { return steps(dynamic_cast<Dialog&>(d)); };
}
