// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pictures: shipped inside the program as the drawing code makes them, shown by the
// window as shipped, and never read from or written to the user's cache.
#include "tests/app/WizardFixture.h"

#include "forms/Artwork.h"
#include "forms/drawing/PictureDrawing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace wizardtest {
namespace {

using artwork::Motif;
using artwork::PictureRole;
using artwork::WindowPicture;

// The same pixels (both images in one 32-bit format; an opaque format's unused byte aside).
bool SameBits(const QImage& a, const QImage& b) {
    // Only `a` needs the null test: a null `b` has an empty size and so differs from any real `a`.
    if (a.isNull() || a.size() != b.size() || a.format() != b.format()) return false;
    // Without an alpha channel the top byte carries no meaning, so 0xFF102030 and 0x00102030 count
    // as the same pixel.
    const uint32_t used = a.hasAlphaChannel() ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (int y = 0; y < a.height(); ++y) {
        // Each pixel is read as one 32-bit word, which is why both images must be in a 32-bit
        // format.
        const auto* left = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if ((left[x] & used) != (right[x] & used)) return false;
    }
    return true;
}

bool SameBitsAs(const QImage& shown, const QImage& drawn) {
    // A pixmap may come back in another format than the drawing code uses, and SameBits would
    // refuse the pair for that alone. The drawn image sets the format.
    return SameBits(shown.convertToFormat(drawn.format()), drawn);
}

std::string Described(const WindowPicture& picture) {
    return artwork::PictureFileName(picture).toStdString();
}

TEST(WindowPictures, EveryShippedPictureIsWhatTheDrawingCodeMakes) {
    for (const WindowPicture& picture : artwork::kWindowPictures) {
        // Compared without converting, unlike the pictures taken from widgets below: a shipped
        // picture must match the drawn one in format as well as in size and pixels.
        const QImage shipped = artwork::ShippedPicture(picture);
        const QImage drawn = artwork::DrawWindowPicture(picture);
        ASSERT_FALSE(shipped.isNull()) << Described(picture) << " is not shipped";
        EXPECT_EQ(shipped.size(), picture.size) << Described(picture);
        EXPECT_TRUE(SameBits(shipped, drawn)) << Described(picture);
    }
    // A size the build did not draw is no picture.
    EXPECT_TRUE(artwork::WizardPicture(QSize(100, 217)).isNull());
}

// Makes `control` and every widget above it visible, as opening its page does.
void ShowWithItsPage(QWidget* control) {
    // Climbs from the control to the window, because a child stays invisible while any parent is
    // hidden. The events are then processed so that the widgets settle before a caller looks at
    // them.
    for (QWidget* widget = control; widget; widget = widget->parentWidget()) widget->show();
    QApplication::processEvents();
}

using WindowShowsPictures = WizardTest;

TEST_F(WindowShowsPictures, EachPictureAsTheDrawingCodeMakesIt) {
    frmReelkin& window = Start();
    window.show();

    auto* wizard = window.findChild<QWidget*>(QStringLiteral("picWizard"));
    ASSERT_NE(wizard, nullptr);
    // Grabbing renders the widget, so this compares what is painted. The expected picture is drawn
    // at the widget's own size.
    EXPECT_TRUE(SameBitsAs(wizard->grab().toImage(),
                           artwork::DrawWindowPicture(
                               {PictureRole::Wizard, Motif::Reel, wizard->size()})));

    const struct {
        const char* name;
        Motif motif;
    } decorations[] = {{"Image1", Motif::Reel},    {"Image2", Motif::Clapper},
                       {"Image3", Motif::Palette}, {"Image4", Motif::Photos},
                       {"Image5", Motif::Film},    {"Image7", Motif::Folder},
                       {"Image8", Motif::Monitor}, {"Image9", Motif::Photos}};
    for (const auto& decoration : decorations) {
        auto* label = window.findChild<QLabel*>(QString::fromLatin1(decoration.name));
        ASSERT_NE(label, nullptr) << decoration.name;
        // The page is opened first, so that the label's size is read with the label in sight.
        ShowWithItsPage(label);
        const QImage drawn = artwork::DrawWindowPicture(
            {PictureRole::Decoration, decoration.motif, label->size()});
        EXPECT_TRUE(SameBitsAs(label->pixmap().toImage(), drawn)) << decoration.name;
    }

    auto* about = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_NE(about, nullptr);
    // An icon may hand back a smaller pixmap than it was asked for; SameBits compares sizes, so a
    // missing size fails here.
    EXPECT_TRUE(SameBitsAs(
        about->icon().pixmap(artwork::kAboutPictureSize).toImage(),
        artwork::DrawWindowPicture({PictureRole::About, Motif::Reel, artwork::kAboutPictureSize})));
    for (const WindowPicture& picture : artwork::kWindowPictures) {
        // Every size listed for the window icon is asked for in turn, and the other roles are
        // passed over.
        if (picture.role != PictureRole::WindowIcon) continue;
        EXPECT_TRUE(SameBitsAs(window.windowIcon().pixmap(picture.size).toImage(),
                               artwork::DrawWindowPicture(picture)))
            << Described(picture);
    }
}

// What is planted where the window's pictures were once kept: the window never opens it, and it
// stays as it was (a named pipe would block an open, a link could lead anywhere).
TEST_F(WindowShowsPictures, TheWindowLeavesWhateverLiesInTheOldPictureCacheAlone) {
    const QString folder = testenv::CacheFolder() + QStringLiteral("/reelkin");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString planted = folder + QStringLiteral("/pictures");
    const QString target = testenv::Sandbox() + QStringLiteral("/elsewhere");
    const QByteArray content("not pictures at all");
    enum class Kind { File, Pipe, Link };
    for (const Kind kind : {Kind::File, Kind::Link, Kind::Pipe}) {
        SCOPED_TRACE(int(kind));
        // Clears what the round before planted. Removing a link removes the link itself, so its
        // target needs a removal of its own.
        QFile::remove(planted);
        QFile::remove(target);
        int keepOpen = -1;  // a pipe has a writer, so that an open of it would not block
        switch (kind) {
            case Kind::File: {
                QFile file(planted);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(content);
                break;
            }
            case Kind::Pipe:
                ASSERT_EQ(mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
                // Opened for both reading and writing, which on Linux succeeds at once with no
                // other process at the pipe's far end.
                keepOpen = open(QFile::encodeName(planted).constData(), O_RDWR | O_NONBLOCK);
                ASSERT_GE(keepOpen, 0);
                ASSERT_EQ(write(keepOpen, content.constData(), size_t(content.size())),
                          content.size());
                break;
            case Kind::Link: {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(content);
                // Closed before the link is made, so the content is on file and no late write or
                // close of the test's own shows up in the watch.
                file.close();
                ASSERT_TRUE(QFile::link(target, planted));
                break;
            }
        }
        // Watches what the link leads to, and the folder for anything made or removed in it.
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        const int plantedWatch =
            inotify_add_watch(watcher, QFile::encodeName(planted).constData(), IN_ALL_EVENTS);
        ASSERT_GE(plantedWatch, 0);
        ASSERT_GE(inotify_add_watch(watcher, QFile::encodeName(folder).constData(),
                                    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
                  0);

        frmReelkin& window = Start();
        window.show();
        QApplication::processEvents();
        // Opens the page of every label, so that a picture loaded only when its page is shown gets
        // its chance to touch the cache.
        for (QLabel* label : window.findChildren<QLabel*>()) ShowWithItsPage(label);
        // The window is destroyed before the events are read, so anything done to the cache on
        // closing counts as well.
        window_.reset();
        QApplication::processEvents();

        alignas(inotify_event) char events[8192];
        int touches = 0;
        // One read can return several events of different lengths. Each is a fixed header followed
        // by `len` bytes of name, so `at` moves on by both; an event on the planted file itself
        // has no name and a `len` of 0.
        for (ssize_t got; (got = read(watcher, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // Two ways to be touched: an event on the planted file or the link's target, or an
                // entry called "pictures" made, removed or moved in the folder. Other names in the
                // folder are ignored.
                if (event->wd == plantedWatch ||
                    (event->len > 0 && std::strcmp(event->name, "pictures") == 0))
                    ++touches;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        ASSERT_EQ(touches, 0) << "something touched the old picture cache";
        close(watcher);
        if (keepOpen >= 0) close(keepOpen);

        struct stat now {};
        // lstat describes the link itself; stat would follow it and report the plain file it leads
        // to.
        ASSERT_EQ(lstat(QFile::encodeName(planted).constData(), &now), 0);
        const mode_t type = now.st_mode & S_IFMT;
        EXPECT_EQ(type, kind == Kind::File ? S_IFREG : kind == Kind::Pipe ? S_IFIFO : S_IFLNK);
        // A pipe is left out, as opening it for reading would wait for a writer now that the
        // test's descriptor is closed. For a link the read goes through to the target, which shows
        // that the target kept its content too.
        if (kind != Kind::Pipe) {
            QFile file(planted);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), content);
        }
    }
}

}  // namespace
}  // namespace wizardtest
