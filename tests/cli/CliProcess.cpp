// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/CliProcess.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace clitest {

// Sets up and runs the tool as a child process whose home, cache and temporary folders lie in the
// test sandbox. RunCli configures, starts and collects in one call. HeldOutput and Unprivileged
// instead prepare a QProcess before it starts, each by installing a child process modifier;
// QProcess keeps one modifier, so the later of the two replaces the earlier.
void Configure(QProcess& cli, const QStringList& arguments, const QString& program) {
    cli.setProgram(program);
    cli.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), testenv::Sandbox() + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), testenv::CacheFolder());
    environment.insert(QStringLiteral("TMPDIR"), testenv::TempFolder());
    cli.setProcessEnvironment(environment);
}

Result RunCli(const QStringList& arguments, const QString& program) {
    QProcess cli;
    Configure(cli, arguments, program);
    cli.start();
    Result result;
    // A crash or a failed start returns the defaults: status -1 and empty texts.
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit) return result;
    result.status = cli.exitCode();
    result.out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(cli.readAllStandardError());
    return result;
}

#ifdef Q_OS_UNIX
HeldOutput::HeldOutput(QProcess& cli) {
    int ends[2];
    // Close-on-exec keeps both ends out of the tool; the copy that dup2 makes on its standard
    // output lacks the flag and stays open.
    if (::pipe2(ends, O_CLOEXEC) != 0) qFatal("no pipe for the tool's output");
    read_ = ends[0];
    write_ = ends[1];
    // Fill the pipe without waiting, then make its writing end wait again, for the tool.
    ::fcntl(write_, F_SETFL, ::fcntl(write_, F_GETFL) | O_NONBLOCK);
    const QByteArray filler(4096, '#');
    // Writes of 4096 bytes enter a pipe whole or not at all, so the loop stops with no room left:
    // a pipe of 65536 bytes takes 16 of them.
    while (::write(write_, filler.constData(), size_t(filler.size())) > 0) {
    }
    ::fcntl(write_, F_SETFL, ::fcntl(write_, F_GETFL) & ~O_NONBLOCK);
    const int output = write_;
    cli.setChildProcessModifier([output] {
        if (::dup2(output, STDOUT_FILENO) < 0) ::_exit(127);
    });
}

HeldOutput::~HeldOutput() {
    if (read_ >= 0) ::close(read_);
    if (write_ >= 0) ::close(write_);
}

bool HeldOutput::WaitUntilHeld(const QProcess& cli) {
    // The tool's main thread is held while it is in write(2) on its standard output.
    const QString calls = QStringLiteral("/proc/%1/syscall").arg(cli.processId());
    for (;;) {
        QFile file(calls);
        if (!file.open(QIODevice::ReadOnly)) return false;
        // On x86-64 Linux, system call 1 is write and 0x1 is its first argument, the descriptor of
        // standard output.
        if (file.readAll().startsWith("1 0x1 ")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QByteArray HeldOutput::Release() {
    ::close(write_);  // so that the pipe ends with the tool
    // Keeps the destructor from closing the same descriptor again.
    write_ = -1;
    QByteArray printed;
    char buffer[4096];
    for (ssize_t got; (got = ::read(read_, buffer, sizeof buffer)) != 0;) {
        if (got > 0) printed.append(buffer, qsizetype(got));
        else if (errno != EINTR) break;
    }
    // Drops the filler that came out ahead of the tool's text, and with it every '#' the tool
    // printed.
    return printed.replace('#', "");
}
#endif

QString Output() {
    return testenv::MakeFolder(QStringLiteral("out")) + QStringLiteral("/clip.avi");
}

bool RunningAsRoot() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

QString Unprivileged(QProcess& cli) {
    const QString bin = testenv::MakeFolder(QStringLiteral("bin"));
    const QString program = bin + QStringLiteral("/reelkin-cli");
    QFile::copy(QStringLiteral(REELKIN_CLI_PATH), program);
#ifdef Q_OS_UNIX
    if (!RunningAsRoot()) return program;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) qFatal("there is no user nobody to run as");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The other user needs execute permission on each folder along the path to reach the program.
    QFile::setPermissions(testenv::Sandbox(), open);
    QFile::setPermissions(bin, open);
    for (const QString& own : {testenv::Sandbox() + QStringLiteral("/home"),
                               testenv::CacheFolder(), testenv::TempFolder()}) {
        if (::chown(QFile::encodeName(own).constData(), uid, gid) != 0)
            qFatal("cannot hand %s to nobody", qPrintable(own));
    }
    cli.setChildProcessModifier([uid, gid] {
        // The user goes last, because dropping the groups needs root's rights; if a step fails,
        // the child exits before the tool can run as root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
#endif
    return program;
}

}  // namespace clitest
