#include "forms/Artwork.h"

#include <QFile>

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

QImage ShippedPicture(const WindowPicture& picture) {
    LoadPictureResources();
    QImage read(QString::fromLatin1(kPictureResourceFolder) + PictureFileName(picture), "png");
    // The drawing code's formats: opaque, or with premultiplied alpha.
    return read.hasAlphaChannel() ? read.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                  : read.convertToFormat(QImage::Format_RGB32);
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
