// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/BoundedRun.h"

#include "tests/cli/CliProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace clitest {

// Runs the tool through Configure with its memory capped, by an AddressSanitizer option or by a
// limit set in the child. The exit status and error text are filled in only after the process has
// ended.
BoundedResult RunBounded(const QStringList& arguments, int64_t addressSpace) {
    QProcess cli;
    Configure(cli, arguments);
    QProcessEnvironment environment = cli.processEnvironment();
#ifdef __SANITIZE_ADDRESS__
    // Options are joined by colons, so those already set stay; the limit is in MiB: kGiB >> 20
    // gives 1024.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":hard_rss_limit_mb=%1").arg(addressSpace >> 20));
#elif defined(Q_OS_UNIX)
    cli.setChildProcessModifier([addressSpace] {
        const rlimit space{rlim_t(addressSpace), rlim_t(addressSpace)};
        // Runs in the child before the tool is loaded, so the test process keeps its own limit.
        setrlimit(RLIMIT_AS, &space);
    });
#endif
    cli.setProcessEnvironment(environment);
    cli.start();
    BoundedResult result;
    result.ended = cli.waitForFinished(120000);
    if (!result.ended) {
        cli.kill();
        cli.waitForFinished(-1);
        return result;
    }
    if (cli.exitStatus() == QProcess::NormalExit) result.status = cli.exitCode();
    result.err = QString::fromLocal8Bit(cli.readAllStandardError());
    return result;
}

}  // namespace clitest
