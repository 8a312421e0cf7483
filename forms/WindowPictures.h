// SPDX-License-Identifier: GPL-3.0-or-later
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

enum class PictureRole { Wizard, Decoration, About, WindowIcon };

struct WindowPicture {
    PictureRole role;
    Motif motif;  // for a decoration
    QSize size;
};

inline constexpr QSize kAboutPictureSize(24, 24);

// Every picture the window shows, at the size of the control that shows it (in pixels).
inline constexpr std::array kWindowPictures{
    WindowPicture{PictureRole::Wizard, Motif::Reel, QSize(101, 217)},
    WindowPicture{PictureRole::Decoration, Motif::Reel, QSize(53, 55)},
    WindowPicture{PictureRole::Decoration, Motif::Clapper, QSize(53, 64)},
    WindowPicture{PictureRole::Decoration, Motif::Film, QSize(61, 65)},
    WindowPicture{PictureRole::Decoration, Motif::Photos, QSize(53, 64)},
    WindowPicture{PictureRole::Decoration, Motif::Palette, QSize(62, 67)},
    WindowPicture{PictureRole::Decoration, Motif::Monitor, QSize(53, 64)},
    WindowPicture{PictureRole::Decoration, Motif::Photos, QSize(54, 52)},
    WindowPicture{PictureRole::Decoration, Motif::Folder, QSize(48, 48)},
    WindowPicture{PictureRole::About, Motif::Reel, kAboutPictureSize},
    WindowPicture{PictureRole::WindowIcon, Motif::Reel, QSize(16, 16)},
    WindowPicture{PictureRole::WindowIcon, Motif::Reel, QSize(32, 32)},
    WindowPicture{PictureRole::WindowIcon, Motif::Reel, QSize(48, 48)},
};

// The picture's file name among the resources, "decoration-clapper-53x64.png".
inline QString PictureFileName(const WindowPicture& picture) {
    static constexpr std::array<const char*, 7> motifs{"reel",   "clapper", "palette", "monitor",
                                                       "photos", "folder",  "film"};
    QString stem;
    switch (picture.role) {
        case PictureRole::Wizard: stem = QStringLiteral("wizard"); break;
        case PictureRole::Decoration:
            stem = QStringLiteral("decoration-") + QLatin1String(motifs[size_t(picture.motif)]);
            break;
        case PictureRole::About: stem = QStringLiteral("about"); break;
        case PictureRole::WindowIcon: stem = QStringLiteral("icon"); break;
    }
    return QStringLiteral("%1-%2x%3.png")
        .arg(stem)
        .arg(picture.size.width())
        .arg(picture.size.height());
}

// Where the program finds its pictures among its resources.
inline constexpr char kPictureResourceFolder[] = ":/window-pictures/";

}  // namespace artwork
