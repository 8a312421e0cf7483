// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Artwork.h"

#include <QResource>
#include <QSysInfo>

#include <png.h>

// The resource lives in a static library: naming it here links it in. (Outside any namespace,
// as Q_INIT_RESOURCE asks.)
static bool InitPictureResources() {
    Q_INIT_RESOURCE(window_pictures);
    return true;
}

static void LoadPictureResources() {
    static const bool loaded = InitPictureResources();
    (void)loaded;
}

namespace artwork {

namespace {

// One of the shipped PNG files, read by libpng itself: Qt's reader would first look through
// every image plugin installed, which costs a start more than reading the pictures does. In the
// drawing code's formats: opaque, or with premultiplied alpha.
QImage DecodePng(const QByteArray& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), size_t(bytes.size())))
        return QImage();
    const bool opaque = (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    // Format_ARGB32's bytes, 0xAARRGGBB in the machine's byte order.
    image.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA
                                                                 : PNG_FORMAT_ARGB;
    QImage picture(int(image.width), int(image.height),
                   opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (picture.isNull() || !png_image_finish_read(&image, nullptr, picture.bits(),
                                                   png_int_32(picture.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return QImage();
    }
    return opaque ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage ShippedPicture(const WindowPicture& picture) {
    LoadPictureResources();
    const QResource file(QString::fromLatin1(kPictureResourceFolder) + PictureFileName(picture));
    return file.isValid() ? DecodePng(file.uncompressedData()) : QImage();
}

QImage WizardPicture(QSize size) {
    return ShippedPicture({PictureRole::Wizard, Motif::Reel, size});
}

QPixmap Decoration(Motif motif, QSize size) {
    return QPixmap::fromImage(ShippedPicture({PictureRole::Decoration, motif, size}));
}

QIcon AboutIcon() {
    return QIcon(
        QPixmap::fromImage(ShippedPicture({PictureRole::About, Motif::Reel, kAboutPictureSize})));
}

QIcon WindowIcon() {
    QIcon icon;
    for (const WindowPicture& picture : kWindowPictures)
        if (picture.role == PictureRole::WindowIcon)
            icon.addPixmap(QPixmap::fromImage(ShippedPicture(picture)));
    return icon;
}

}  // namespace artwork
