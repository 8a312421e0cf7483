// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/QtPrinters.h"

#include <QString>

// The sandbox every test runs in: a temporary folder that stands in for the user's home,
// configuration folder (the settings store), cache folder, temporary folder and the program
// folder. Made fresh for each test
// by the listener in TestMain.
namespace testenv {

// Registers the per-test sandbox with GoogleTest (TestMain does this once).
void InstallSandbox();

// The temporary folder of the running test.
QString Sandbox();
// Where the settings store and the program folder point during the running test.
QString ConfigFolder();
QString ProgramFolder();
QString CacheFolder();
QString TempFolder();
// A fresh, empty folder inside the sandbox.
QString MakeFolder(const QString& name);
// The folder of small fixtures kept with the tests.
QString DataFolder();

}  // namespace testenv
