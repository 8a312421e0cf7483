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

#define REFUSING_OPEN(name)                                                  \
    extern "C" int name(const char* path, int flags, ...) {                  \
        va_list arguments;                                                   \
        va_start(arguments, flags);                                          \
        const mode_t mode = ModeOf(flags, arguments);                        \
        va_end(arguments);                                                   \
        if (Unnamed(flags)) {                                                \
            errno = EOPNOTSUPP;                                              \
            return -1;                                                       \
        }                                                                    \
        static const auto real = Real<OpenFunction>(#name);                  \
        return real(path, flags, mode);                                      \
    }

#define REFUSING_OPENAT(name)                                                \
    extern "C" int name(int folder, const char* path, int flags, ...) {      \
        va_list arguments;                                                   \
        va_start(arguments, flags);                                          \
        const mode_t mode = ModeOf(flags, arguments);                        \
        va_end(arguments);                                                   \
        if (Unnamed(flags)) {                                                \
            errno = EOPNOTSUPP;                                              \
            return -1;                                                       \
        }                                                                    \
        static const auto real = Real<OpenAtFunction>(#name);                \
        return real(folder, path, flags, mode);                              \
    }

REFUSING_OPEN(open)
REFUSING_OPEN(open64)
REFUSING_OPENAT(openat)
REFUSING_OPENAT(openat64)
