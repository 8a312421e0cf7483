/*
 * Loads a folder's pictures one step ahead of the caller. Start and Next each launch the load of
 * the following picture through std::async, and Next waits for the one already under way, so
 * position_ runs one ahead of the picture handed out.
 */
#include "app/FrameReader.h"

#include "imaging/cBmp.h"
#include "platform/core/FolderListing.h"
#include "platform/core/ReelkinError.h"

#include <QDir>

namespace {
// The runtime's number for a picture it cannot read.
constexpr int32_t kInvalidPicture = 481;

std::shared_ptr<cBmp> LoadPicture(const QString& path) {
    auto picture = std::make_shared<cBmp>();
    picture->Load(path);
    if (picture->hBmp() == nullptr) {
        RaiseError(kInvalidPicture, QString(),
                   QStringLiteral("The picture %1 cannot be loaded.")
                       .arg(QDir::toNativeSeparators(path)));
    }
    return picture;
}
}  // namespace

FrameReader::~FrameReader() { Finish(); }

void FrameReader::Start(const QString& folder) {
    Finish();
    folder_ = folder;
    names_ = platform::ListPictures(folder, platform::PictureKind::Bmp);
    position_ = 0;
    LoadAhead();
}

std::shared_ptr<cBmp> FrameReader::Next() {
    if (!ahead_.valid()) return nullptr;
    // Rethrows here what LoadPicture raised. Nothing further is then loaded, and a later Next
    // returns null.
    std::shared_ptr<cBmp> picture = ahead_.get();
    LoadAhead();
    return picture;
}

void FrameReader::Finish() {
    // Unlike get, wait does not rethrow, so a failed load is dropped quietly, as the destructor
    // needs.
    if (ahead_.valid()) ahead_.wait();
    ahead_ = {};
}

void FrameReader::LoadAhead() {
    if (position_ >= names_.size()) return;
    const QString path = QDir(folder_).filePath(names_[position_++]);
    ahead_ = std::async(std::launch::async, LoadPicture, path);
}
