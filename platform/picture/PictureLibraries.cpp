// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/PictureLibraries.h"

#include "platform/picture/PictureFailures.h"

#include <string>

#include <dlfcn.h>

namespace platform::picture {

namespace {

// Why a library cannot be used: thrown while it is opened, caught in Opened().
struct CannotUse {
    QString reason;
};

// Throwing lets the long lists of Take() calls below run without a check after each; Try() turns
// the exception back into a plain result.
[[noreturn]] void CannotRun(const char* file, const QString& why) {
    // Both texts go in through one arg() call, so a "%2" inside the file name would not be taken
    // for a placeholder.
    throw CannotUse{NotReadable(QStringLiteral("its library %1 cannot be used: %2")
                                    .arg(QString::fromLocal8Bit(file), why))};
}

// One library, by the file name of the version the program was built against.
struct Library {
    const char* file;
    void* handle = nullptr;

    // The handle is not closed again, here or in a destructor: the pointers taken from it outlive
    // this object.
    void Open() {
        // RTLD_NOW makes unresolved functions fail here, with a reason, instead of at a call in
        // mid-decode; RTLD_LOCAL keeps the library's symbols from resolving those of libraries
        // loaded later.
        handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!handle) CannotRun(file, QString::fromLocal8Bit(::dlerror()));
    }

    // `Function` is deduced from the table's field, which is declared with decltype of the real
    // function, so the cast gives the signature of the header compiled against.
    template <typename Function>
    void Take(Function& pointer, const char* name) const {
        pointer = reinterpret_cast<Function>(::dlsym(handle, name));
        if (!pointer) CannotRun(file, QStringLiteral("it has no ") + QLatin1String(name));
    }
};

// One name gives both the field and the symbol looked up: TIFFClose becomes
// tiff.Take(table.TIFFClose, "TIFFClose").
#define REELKIN_TAKE(library, table, name) library.Take(table.name, #name);

JpegLibrary OpenJpeg() {
    Library jpeg{REELKIN_LIBJPEG_FILE};
    JpegLibrary table;
    jpeg.Open();
#define REELKIN_TAKE_JPEG(name) REELKIN_TAKE(jpeg, table, name)
    REELKIN_LIBJPEG_FUNCTIONS(REELKIN_TAKE_JPEG)
#undef REELKIN_TAKE_JPEG
    return table;
}

TiffLibrary OpenTiff() {
    Library tiff{REELKIN_LIBTIFF_FILE};
    TiffLibrary table;
    tiff.Open();
#define REELKIN_TAKE_TIFF(name) REELKIN_TAKE(tiff, table, name)
    REELKIN_LIBTIFF_FUNCTIONS(REELKIN_TAKE_TIFF)
#undef REELKIN_TAKE_TIFF
    return table;
}

// Both libraries must open and have every listed function; a failure in either leaves WebP without
// a table.
WebpLibrary OpenWebp() {
    Library webp{REELKIN_LIBWEBP_FILE};
    Library demux{REELKIN_LIBWEBPDEMUX_FILE};
    WebpLibrary table;
    webp.Open();
#define REELKIN_TAKE_WEBP(name) REELKIN_TAKE(webp, table, name)
    REELKIN_LIBWEBP_FUNCTIONS(REELKIN_TAKE_WEBP)
#undef REELKIN_TAKE_WEBP
    demux.Open();
#define REELKIN_TAKE_DEMUX(name) REELKIN_TAKE(demux, table, name)
    REELKIN_LIBWEBPDEMUX_FUNCTIONS(REELKIN_TAKE_DEMUX)
#undef REELKIN_TAKE_DEMUX
    return table;
}

#undef REELKIN_TAKE

// A library's table, or why it cannot be used: opened once, by the first caller.
template <typename Table>
struct Opened {
    Table table;
    QString failure;  // empty when it was opened
};

template <typename Table>
Opened<Table> Try(Table (*open)()) {
    Opened<Table> tried;
    try {
        // When open() throws, this assignment does not happen, so a partly filled table never gets
        // out and the pointers stay null.
        tried.table = open();
    } catch (const CannotUse& cannot) {
        tried.failure = cannot.reason;
    }
    return tried;
}

template <typename Table>
const Table* Given(const Opened<Table>& opened, QString* reason) {
    if (opened.failure.isEmpty()) return &opened.table;
    if (reason) *reason = opened.failure;
    return nullptr;
}

}  // namespace

// The static keeps a failure as well as a success: later calls get the same reason without trying
// again. The pointer returned leads into that static, so callers neither free it nor copy it.
const JpegLibrary* OpenJpegLibrary(QString* reason) {
    static const Opened<JpegLibrary> opened = Try(OpenJpeg);
    return Given(opened, reason);
}

const TiffLibrary* OpenTiffLibrary(QString* reason) {
    static const Opened<TiffLibrary> opened = Try(OpenTiff);
    return Given(opened, reason);
}

const WebpLibrary* OpenWebpLibrary(QString* reason) {
    static const Opened<WebpLibrary> opened = Try(OpenWebp);
    return Given(opened, reason);
}

}  // namespace platform::picture
