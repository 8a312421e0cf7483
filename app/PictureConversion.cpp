#include "app/PictureConversion.h"

#include "platform/core/ReelkinError.h"
#include "platform/picture/PictureFile.h"

namespace {
// The runtime's numbers for a picture it cannot read and for a file it cannot write.
constexpr int32_t kInvalidPicture = 481;
constexpr int32_t kPathFileAccess = 75;
}  // namespace

void ConvertPictureToBmp(const QString& source, const QString& target,
                         const std::atomic<bool>* abandon) {
    using platform::picture::ConversionResult;
    QString error;
    switch (platform::picture::ConvertToBmpFile(source, target, &error, abandon)) {
    case ConversionResult::Converted:
        return;
    case ConversionResult::NotLoaded:
    case ConversionResult::Abandoned:
        RaiseError(kInvalidPicture, QString(), error);
    case ConversionResult::NotSaved:
        RaiseError(kPathFileAccess, QString(), error);
    }
}
