// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/avi/AviTestSupport.h"

#include "platform/core/ReelkinError.h"
#include "platform/vfw/CompressorTable.h"
#include "tests/support/TestEnvironment.h"

namespace avitest {

// Each call makes a new numbered folder, out1, then out2 and so on, so tests can reuse one file
// name without meeting an earlier file.
QString Scratch(const QString& file) {
    static int count = 0;
    return testenv::MakeFolder(QStringLiteral("out%1").arg(++count)) + "/" + file;
}

void Configure(cAVICreator& writer, const QString& path, const char* handler, int32_t bits,
               int32_t duration) {
    writer.SetFilename(path);
    writer.SetName("test");
    writer.SetFrameDuration(duration);
    writer.SetBitsPerPixel(bits);
    writer.SetVideoHandlerFourCC(cAVICreator::FourCCFromString(QString::fromLatin1(handler)));
}

// Only ReelkinError is turned into a number; any other exception passes through to the test.
// Without an error the description is left untouched.
int32_t ErrorOf(const std::function<void()>& call, QString* description) {
    try {
        call();
    } catch (const ReelkinError& error) {
        if (description)
            *description = error.Description();
        return error.Number();
    }
    return 0;
}

// Looks the code up in the compressor table, so a test can ask before it relies on a compressor.
bool Installed(const char* handler) {
    return platform::vfw::FindCompressor(
               cAVICreator::FourCCFromString(QString::fromLatin1(handler))) != nullptr;
}

}  // namespace avitest
