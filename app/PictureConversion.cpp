#include "app/PictureConversion.h"

#include "platform/core/ReelkinError.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {
// The runtime's numbers for a picture it cannot read and for a file it cannot write.
constexpr int32_t kInvalidPicture = 481;
constexpr int32_t kPathFileAccess = 75;
}  // namespace

void ConvertPictureToBmp(const QString& source, const QString& target) {
    QImageReader reader(source);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull()) {
        RaiseError(kInvalidPicture, QString(),
                   QStringLiteral("The picture %1 cannot be loaded (%2).")
                       .arg(QDir::toNativeSeparators(source), reader.errorString()));
    }
    if (picture.format() != QImage::Format_RGB888) {
        picture.convertTo(QImage::Format_RGB888);
    }
    QImageWriter writer(target, "bmp");
    if (!writer.write(picture)) {
        RaiseError(kPathFileAccess, QString(),
                   QStringLiteral("The picture %1 cannot be saved as %2 (%3).")
                       .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target),
                            writer.errorString()));
    }
}
