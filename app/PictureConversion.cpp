/*
 * Turns each result of ConvertToBmpFile into a plain return or a raised error that carries its
 * description.
 */
#include "app/PictureConversion.h"

#include "platform/core/ReelkinError.h"
#include "platform/picture/PictureFile.h"

void ConvertPictureToBmp(const QString& source, const QString& target,
                         const std::atomic<bool>* abandon) {
    using platform::picture::ConversionResult;
    QString error;
    switch (platform::picture::ConvertToBmpFile(source, target, &error, abandon)) {
    case ConversionResult::Converted:
        return;
    case ConversionResult::NotLoaded:
    // A conversion given up raises the same error number as an unreadable picture, so the number
    // alone cannot tell them apart.
    case ConversionResult::Abandoned:
        RaiseError(RuntimeError::InvalidPicture, QString(), error);
    case ConversionResult::NotSaved:
        RaiseError(RuntimeError::PathFileAccessError, QString(), error);
    }
}
