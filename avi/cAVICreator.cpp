// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi/cAVICreator.h"

#include "platform/core/ReelkinError.h"
#include "platform/vfw/FourCC.h"

#include <cmath>
#include <cstring>

namespace vfw = platform::vfw;

namespace {

const QString kClassWord = QStringLiteral(".cAVIFrameExtract");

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
    return int32_t(platform::gdi::DibStride(lWidth, 24));
}

int32_t cAVICreator::BytesPerScanLine8(int32_t lWidth) {
    return int32_t(platform::gdi::DibStride(lWidth, 8));
}

// A reason from the file library, when there is one, follows the error's text so that the user
// learns what to change.
void cAVICreator::RaiseError(const ErrorNumber& error, const QString& reason) const {
    QString description = QString::fromUtf8(error.text);
    if (!reason.isEmpty())
        description += QStringLiteral(" (") + reason + QStringLiteral(")");
    ::RaiseError(error.number, kClassWord, description);
}
