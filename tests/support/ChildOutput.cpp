// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ChildOutput.h"

namespace testenv {

// The waits have no time limit, and the read after the loop picks up what the child printed just
// before it ended.
QByteArray ReadUntil(QProcess& child, const QByteArray& text) {
    QByteArray printed;
    child.waitForStarted(-1);
    while (!printed.contains(text) && child.state() == QProcess::Running) {
        child.waitForReadyRead(-1);
        printed += child.readAllStandardOutput();
    }
    return printed + child.readAllStandardOutput();
}

}  // namespace testenv
