#include "avi/cAVICreator.h"

#include "platform/core/ReelkinError.h"
#include "platform/vfw/FourCC.h"

#include <cmath>
#include <cstring>

namespace vfw = platform::vfw;

namespace {

const QString kClassWord = QStringLiteral(".cAVIFrameExtract");
constexpr int32_t kErrorBase = int32_t(0x800532F9);

QString ErrorText(int32_t code) {
    switch (code) {
    case 2: return QStringLiteral("Failed to open AVI file");
    case 7: return QStringLiteral("Failed to create a new AVI stream");
    case 8: return QStringLiteral("Failed to create compressed AVI stream");
    case 9: return QStringLiteral("Failed to set compressed AVI stream format");
    case 10:
        return QStringLiteral("Unsupported bits/pixel setting: only 8 and 24 bpp AVIs are "
                              "currently supported.");
    case 11:
        return QStringLiteral("Must have a valid open stream created using StreamCreate first.");
    case 12: return QStringLiteral("Failed to add image to the AVI Stream.");
    default: return QString();
    }
}

}  // namespace

cAVICreator::cAVICreator() {
    vfw::AVIFileInit();
    videoTypeFourCC_ = FourCCFromString("vids");
}

cAVICreator::~cAVICreator() {
    ReleaseStream();
    vfw::AVIFileExit();
}

int32_t cAVICreator::FourCCFromString(const QString& sString) {
    return vfw::FourCCFromString(sString);
}

QString cAVICreator::FourCCToString(int32_t lFourCC) {
    return vfw::FourCCToString(lFourCC);
}

int32_t cAVICreator::BytesPerScanLine24(int32_t lWidth) {
    return (lWidth * 3 + 3) & ~3;
}

int32_t cAVICreator::BytesPerScanLine8(int32_t lWidth) {
    return (lWidth + 3) & ~3;
}

// The description is the code's text; a reason from the file library, when there is one,
// follows it so that the user learns what to change.
void cAVICreator::RaiseError(int32_t code, const QString& reason) const {
    QString description = ErrorText(code);
    if (!reason.isEmpty())
        description += QStringLiteral(" (") + reason + QStringLiteral(")");
    ::RaiseError(kErrorBase + code, kClassWord, description);
}
