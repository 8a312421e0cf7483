// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program (LD_PRELOAD), refuses every open of a file without a name
// (O_TMPFILE) with EOPNOTSUPP, as FUSE, NFS and vfat file systems do; every other open goes on
// to the C library's own.
// The wrappers below are the functions themselves, never the checked inline forms.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

bool Unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || Unnamed(flags) ? mode_t(va_arg(arguments, unsigned)) : 0;
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// `name` with the leading parameters `parameters` (the last of them `flags`), handing `arguments`
// on to the C library's own.
#define REFUSING(name, Function, parameters, arguments)                      \
    extern "C" int name parameters {                                         \
        va_list rest;                                                        \
        va_start(rest, flags);                                               \
        const mode_t mode = ModeOf(flags, rest);                             \
        va_end(rest);                                                        \
        if (Unnamed(flags)) {                                                \
            errno = EOPNOTSUPP;                                              \
            return -1;                                                       \
        }                                                                    \
        static const auto real = Real<Function>(#name);                      \
        return real arguments;                                               \
    }

REFUSING(open, OpenFunction, (const char* path, int flags, ...), (path, flags, mode))
REFUSING(open64, OpenFunction, (const char* path, int flags, ...), (path, flags, mode))
REFUSING(openat, OpenAtFunction, (int folder, const char* path, int flags, ...),
         (folder, path, flags, mode))
REFUSING(openat64, OpenAtFunction, (int folder, const char* path, int flags, ...),
         (folder, path, flags, mode))
