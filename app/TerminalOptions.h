// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two questions the program answers on the terminal, without a window: `reelkin --help` and
// `reelkin --version`, each given alone. Any other arguments name the picture folder, joined by
// single spaces (so a folder called "--help" is given as "./--help").

#include <QString>
#include <QStringList>

#include <optional>

// What `reelkin --help` prints.
QString WizardHelpText();

// When `arguments` (the program's name first) ask one of the two questions, prints the answer on
// the standard output and gives the exit status; otherwise nothing.
std::optional<int> AnswerTerminalOptions(const QStringList& arguments);
