#include "app/PictureConversion.h"

#include "platform/core/ReelkinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/picture/PictureFile.h"

namespace {
// The runtime's numbers for a picture it cannot read and for a file it cannot write.
constexpr int32_t kInvalidPicture = 481;
constexpr int32_t kPathFileAccess = 75;
}  // namespace

void ConvertPictureToBmp(const QString& source, const QString& target) {
    QString error;
    platform::gdi::HBITMAP picture = platform::picture::LoadPictureFile(source, &error);
    if (picture == nullptr) RaiseError(kInvalidPicture, QString(), error);
    const bool saved = platform::picture::SaveBmpFile(picture, target, &error);
    platform::gdi::DeleteObject(picture);
    if (!saved) RaiseError(kPathFileAccess, QString(), error);
}
