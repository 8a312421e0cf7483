#pragma once

// The pictures of the window: the large wizard picture, the small decorative pictures of the
// pages, the About button's picture and the window icon. They are drawn when the program is
// built (forms/drawing) and shipped inside it as PNG files among its Qt resources, one file for
// each picture at the one size its control shows it.

#include <QSize>
#include <QString>

#include <array>

namespace artwork {

// The decorative pictures, on a transparent background.
enum class Motif { Reel, Clapper, Palette, Monitor, Photos, Folder, Film };

enum class PictureKind { Wizard, Decoration, About, WindowIcon };

struct WindowPicture {
    PictureKind kind;
    Motif motif;  // for a decoration
    QSize size;
};

inline constexpr QSize kAboutPictureSize(24, 24);

// Every picture the window shows, at the size of the control that shows it (in pixels).
inline constexpr std::array kWindowPictures{
    WindowPicture{PictureKind::Wizard, Motif::Reel, QSize(101, 217)},
    WindowPicture{PictureKind::Decoration, Motif::Reel, QSize(53, 55)},
    WindowPicture{PictureKind::Decoration, Motif::Clapper, QSize(53, 64)},
    WindowPicture{PictureKind::Decoration, Motif::Film, QSize(61, 65)},
    WindowPicture{PictureKind::Decoration, Motif::Photos, QSize(53, 64)},
    WindowPicture{PictureKind::Decoration, Motif::Palette, QSize(62, 67)},
    WindowPicture{PictureKind::Decoration, Motif::Monitor, QSize(53, 64)},
    WindowPicture{PictureKind::Decoration, Motif::Photos, QSize(54, 52)},
    WindowPicture{PictureKind::Decoration, Motif::Folder, QSize(48, 48)},
    WindowPicture{PictureKind::About, Motif::Reel, kAboutPictureSize},
    WindowPicture{PictureKind::WindowIcon, Motif::Reel, QSize(16, 16)},
    WindowPicture{PictureKind::WindowIcon, Motif::Reel, QSize(32, 32)},
    WindowPicture{PictureKind::WindowIcon, Motif::Reel, QSize(48, 48)},
};

// The picture's file name among the resources, "decoration-clapper-53x64.png".
inline QString PictureFileName(const WindowPicture& picture) {
    static constexpr std::array<const char*, 7> motifs{"reel",   "clapper", "palette", "monitor",
                                                       "photos", "folder",  "film"};
    QString stem;
    switch (picture.kind) {
        case PictureKind::Wizard: stem = QStringLiteral("wizard"); break;
        case PictureKind::Decoration:
            stem = QStringLiteral("decoration-") + QLatin1String(motifs[size_t(picture.motif)]);
            break;
        case PictureKind::About: stem = QStringLiteral("about"); break;
        case PictureKind::WindowIcon: stem = QStringLiteral("icon"); break;
    }
    return QStringLiteral("%1-%2x%3.png")
        .arg(stem)
        .arg(picture.size.width())
        .arg(picture.size.height());
}

// Where the program finds its pictures among its resources.
inline constexpr char kPictureResourceFolder[] = ":/window-pictures/";

}  // namespace artwork
