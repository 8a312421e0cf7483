// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// reelkin-cli as a child process, the way a user runs it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/ChildOutput.h"

namespace clitest {

struct Result {
    int status = -1;  // -1 when the tool did not exit by itself
    QString out;
    QString err;
};

// The tool with `arguments` in the test's sandbox (its home, cache and temporary folders).
// Standard output is a pipe, so the tool prints one line per phase.
void Configure(QProcess& cli, const QStringList& arguments,
               const QString& program = QStringLiteral(REELKIN_CLI_PATH));
// Runs the tool to its end.
Result RunCli(const QStringList& arguments,
              const QString& program = QStringLiteral(REELKIN_CLI_PATH));
using testenv::ReadUntil;

#ifdef Q_OS_UNIX
// The tool's standard output as a pipe that is full before the tool starts, so that the tool
// waits at the first line it prints (with its signals caught, before its first picture) until
// Release reads the pipe: a signal sent while it is held reaches it at that known point.
class HeldOutput {
public:
    // Before `cli` starts.
    explicit HeldOutput(QProcess& cli);
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // Once `cli` has started: waits until the tool is held at its first line; false when it
    // ended first.
    bool WaitUntilHeld(const QProcess& cli);
    // Lets the tool go on, reading what it prints until it ends.
    QByteArray Release();

private:
    int read_ = -1;
    int write_ = -1;
};
#endif

// A fresh output folder in the sandbox, and the file clip.avi in it.
QString Output();

// Makes `cli` run as a user without privileges. As root (as CI runs) the child drops to the
// user "nobody", and the sandbox's home, cache and temporary folders become that user's; as
// anyone else the child runs as the caller, who has no privileges to drop. Returns the program to
// run: a copy of the tool that the user can reach.
QString Unprivileged(QProcess& cli);
// Whether the tests run as root (whose rights a folder's permissions do not limit).
bool RunningAsRoot();

}  // namespace clitest
