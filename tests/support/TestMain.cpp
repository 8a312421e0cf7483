// SPDX-License-Identifier: GPL-3.0-or-later
// The main of every test executable: Qt's offscreen platform, one QApplication, and a sandbox
// per test so that no test touches the real user's settings, home or program folder.
#include <QApplication>

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    testenv::InstallSandbox();
    return RUN_ALL_TESTS();
}
