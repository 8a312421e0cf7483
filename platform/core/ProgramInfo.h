// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's version ("1.0"), as the project names it.
QString ProgramVersion();

// Base name of the running executable, without folder or extension ("reelkin").
QString ExecutableBaseName();

// The folder that holds the program file, without a trailing separator.
QString ProgramFolder();

// Tests point the program folder somewhere harmless; an empty text restores the real one.
void SetProgramFolderOverride(const QString& folder);

// The folder for the program's own output, "VaneAvi": under the program folder when the program
// runs where it was built (or copied) and the folder can be made and written there; under the
// user's video folder for an installed copy, which never writes into its own folder (not even as
// root), or when the program folder cannot be written. Created when missing.
QString VaneAviFolder();

// The command line after the program's name: the arguments joined by single spaces, each read as
// a file name (DecodeFileName), so that a folder named in any encoding is found.
QString CommandLineText(int argc, char** argv);
// The arguments, the program's name first, each read as a file name (DecodeFileName).
QStringList CommandLineArguments(int argc, char** argv);

}  // namespace platform
