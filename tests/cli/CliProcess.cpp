#include "tests/cli/CliProcess.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace clitest {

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
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit) return result;
    result.status = cli.exitCode();
    result.out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(cli.readAllStandardError());
    return result;
}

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
    QFile::setPermissions(testenv::Sandbox(), open);
    QFile::setPermissions(bin, open);
    for (const QString& own : {testenv::Sandbox() + QStringLiteral("/home"),
                               testenv::CacheFolder(), testenv::TempFolder()}) {
        if (::chown(QFile::encodeName(own).constData(), uid, gid) != 0)
            qFatal("cannot hand %s to nobody", qPrintable(own));
    }
    cli.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
#endif
    return program;
}

}  // namespace clitest
