// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running a piece of a test as a user without privileges, and with a small file-size limit:
// the conditions in which writing a file fails part way.

#include "platform/core/ScopeExit.h"

#include <functional>

#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testenv {

// Runs `work` in a child process as the user nobody (as ourselves when we are not root, whose
// permissions the file system already checks) and returns the child's exit status, or -1 when
// it did not end normally. `work` must not throw. The folders on the way to the sandbox are
// made passable for that user.
inline int RunUnprivileged(const QString& sandbox, const std::function<int()>& work) {
#ifdef Q_OS_UNIX
    QFile::setPermissions(sandbox, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther);
    const bool root = ::geteuid() == 0;
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && nobody == nullptr) return -1;
    const uid_t uid = root ? nobody->pw_uid : 0;
    const gid_t gid = root ? nobody->pw_gid : 0;
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#else
    (void)sandbox;
    return work();
#endif
}

// Runs `work` with files limited to `bytes` (a write past the limit fails instead of raising
// the signal that would end the process).
inline void WithFileSizeLimit(long bytes, const std::function<void()>& work) {
#ifdef Q_OS_UNIX
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = rlim_t(bytes);
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    platform::OnScopeExit restore{[&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, previousHandler);
    }};
    work();
#else
    (void)bytes;
    work();
#endif
}

}  // namespace testenv
