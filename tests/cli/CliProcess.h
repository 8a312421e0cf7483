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
