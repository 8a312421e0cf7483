// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vfw/FfmpegLibraries.h"

#include "platform/vfw/EncoderLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>

namespace platform::vfw {

namespace {

// Why a library cannot be used: thrown while the libraries are opened, caught in OpenFfmpeg.
struct CannotUse {
    std::string reason;
};

// Copies its arguments into the exception's string before throwing, so callers may pass the
// c_str() of a temporary. The text is never empty, which lets Opened use an empty `failure` to
// mean success.
[[noreturn]] void CannotRun(const char* library, const char* reason) {
    throw CannotUse{std::string("FFmpeg's ") + library + " cannot be used: " + reason};
}

// One library of the major version the program was built against, at least as new in its minor
// version (older ones lack what the headers promised).
struct Library {
    const char* file;
    unsigned builtVersion;
    void* handle = nullptr;

    void Open() {
        // RTLD_NOW resolves the library's undefined functions here, so a broken installation fails
        // at opening instead of at some later call. The handle is not closed again: the function
        // pointers taken from it must stay valid.
        handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            CannotRun(file, ::dlerror());
    }

    // The pointer's own type decides the cast, so the field must be declared with the exact
    // signature of the function called `name`.
    template <typename Function>
    void Take(Function& pointer, const char* name) const {
        pointer = reinterpret_cast<Function>(::dlsym(handle, name));
        if (!pointer)
            CannotRun(file, (std::string("it has no ") + name).c_str());
    }

    void CheckVersion(unsigned version) const {
        // Versions are packed as major << 16 | minor << 8 | micro. The majors must be equal; then
        // major and minor are compared as one number and micro is ignored. Built against 60.3, for
        // example, 60.2 compares as 15362 < 15363 and is refused, while 60.4 passes.
        if (version >> 16 != builtVersion >> 16 || (version >> 8) < (builtVersion >> 8))
            CannotRun(file, (std::to_string(version >> 16) + '.' +
                             std::to_string((version >> 8) & 0xFF) + " is older than the " +
                             std::to_string(builtVersion >> 16) + '.' +
                             std::to_string((builtVersion >> 8) & 0xFF) + " this program needs")
                                .c_str());
    }
};

// Opens the libraries one after another, and the first failure leaves by exception, so a returned
// table is complete. Each is loaded, has its functions taken and only then its version checked,
// because the version is read through one of those pointers.
FfmpegLibraries Open() {
    Library avutil{"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), LIBAVUTIL_VERSION_INT};
    Library avcodec{"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                    LIBAVCODEC_VERSION_INT};
    Library avformat{"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                     LIBAVFORMAT_VERSION_INT};
    Library swscale{"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
                    LIBSWSCALE_VERSION_INT};
    Library swresample{"libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
                       LIBSWRESAMPLE_VERSION_INT};
    FfmpegLibraries functions;
// The name serves twice: as the field of FfmpegLibraries and, made a string by #, as the symbol to
// look up. A function added to a list is thus required of the library as well.
#define REELKIN_TAKE(library, name) library.Take(functions.name, #name);
#define REELKIN_TAKE_AVUTIL(name) REELKIN_TAKE(avutil, name)
#define REELKIN_TAKE_AVCODEC(name) REELKIN_TAKE(avcodec, name)
#define REELKIN_TAKE_AVFORMAT(name) REELKIN_TAKE(avformat, name)
#define REELKIN_TAKE_SWSCALE(name) REELKIN_TAKE(swscale, name)
#define REELKIN_TAKE_SWRESAMPLE(name) REELKIN_TAKE(swresample, name)
    // avutil goes first because it owns the log: its callback has to be in place before the other
    // libraries are loaded.
    avutil.Open();
    REELKIN_AVUTIL_FUNCTIONS(REELKIN_TAKE_AVUTIL)
    avutil.CheckVersion(functions.avutil_version());
    // From here on, nothing the libraries log reaches the terminal.
    functions.av_log_set_callback(KeepEncoderErrors);
    avcodec.Open();
    REELKIN_AVCODEC_FUNCTIONS(REELKIN_TAKE_AVCODEC)
    avcodec.CheckVersion(functions.avcodec_version());
    avformat.Open();
    REELKIN_AVFORMAT_FUNCTIONS(REELKIN_TAKE_AVFORMAT)
    avformat.CheckVersion(functions.avformat_version());
    swscale.Open();
    REELKIN_SWSCALE_FUNCTIONS(REELKIN_TAKE_SWSCALE)
    swscale.CheckVersion(functions.swscale_version());
    swresample.Open();
    REELKIN_SWRESAMPLE_FUNCTIONS(REELKIN_TAKE_SWRESAMPLE)
    swresample.CheckVersion(functions.swresample_version());
#undef REELKIN_TAKE_SWRESAMPLE
#undef REELKIN_TAKE_SWSCALE
#undef REELKIN_TAKE_AVFORMAT
#undef REELKIN_TAKE_AVCODEC
#undef REELKIN_TAKE_AVUTIL
#undef REELKIN_TAKE
    return functions;
}

// The libraries, or why they cannot be used: opened once, by the first caller.
struct Opened {
    FfmpegLibraries functions;
    std::string failure;  // empty when they were opened
};

const Opened& TheLibraries() {
    // Initialising a local static happens once, and other threads arriving meanwhile wait for it.
    // The exception is caught inside the lambda because one that escaped would leave the static
    // unset and make the next call try again; as it is, a failure is remembered for the life of
    // the process.
    static const Opened opened = [] {
        Opened tried;
        try {
            tried.functions = Open();
        } catch (const CannotUse& cannot) {
            tried.failure = cannot.reason;
        }
        return tried;
    }();
    return opened;
}

}  // namespace

// The table returned belongs to the static and is never freed by callers. `reason` may be null and
// is left alone on success.
const FfmpegLibraries* OpenFfmpeg(std::string* reason) {
    const Opened& opened = TheLibraries();
    if (opened.failure.empty()) return &opened.functions;
    if (reason) *reason = opened.failure;
    return nullptr;
}

// For callers that cannot go on without FFmpeg: it returns a usable table or does not return at
// all.
const FfmpegLibraries& Ffmpeg() {
    std::string reason;
    if (const FfmpegLibraries* functions = OpenFfmpeg(&reason)) return *functions;
    std::fprintf(stderr, "%s\n", reason.c_str());
    // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
    // flushed by hand.
    std::fflush(stderr);
    std::_Exit(127);
}

std::vector<std::string> FfmpegFiles() {
    const FfmpegLibraries* opened = OpenFfmpeg();
    if (!opened) return {};
    const FfmpegLibraries& functions = *opened;
    std::vector<std::string> files;
    // The libraries were opened by bare file name, so the loader chose the directory; dladdr finds
    // the file from the address of a function inside it. One function per library is enough. A
    // library whose lookup fails is left out, so the list can be shorter than five.
    for (void* function : {reinterpret_cast<void*>(functions.avutil_version),
                           reinterpret_cast<void*>(functions.avcodec_version),
                           reinterpret_cast<void*>(functions.avformat_version),
                           reinterpret_cast<void*>(functions.swscale_version),
                           reinterpret_cast<void*>(functions.swresample_version)}) {
        Dl_info library;
        if (::dladdr(function, &library) != 0 && library.dli_fname)
            files.emplace_back(library.dli_fname);
    }
    return files;
}

}  // namespace platform::vfw
