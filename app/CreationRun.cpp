#include "app/CreationRun.h"

#include "app/JpgFrameNames.h"
#include "avi/cAVICreator.h"
#include "imaging/cBmp.h"
#include "platform/core/FileNames.h"
#include "platform/core/FolderListing.h"
#include "platform/core/ReelkinError.h"
#include "platform/core/ScopeExit.h"
#include "platform/picture/PictureFile.h"

#include <QDir>

#include <algorithm>

namespace {
// The kinds that take part whatever their number, each decoded straight into its frame.
constexpr platform::PictureKind kDecodedKinds[] = {platform::PictureKind::Png, platform::PictureKind::Tiff,
                                                   platform::PictureKind::Webp};

QStringList DecodedPictures(const QString& folder) {
    QStringList names;
    for (const platform::PictureKind kind : kDecodedKinds) names += platform::ListPictures(folder, kind);
    return names;
}
}  // namespace

CreationRun::CreationRun(RunView& view, cAVICreator& writer) : view_(view), writer_(writer) {}

CreationRun::~CreationRun() = default;

CreationRun::Outcome CreationRun::Run(const QString& folder) {
    if (state_ != State::Idle) return Outcome::Refused;
    cancelRequested_ = false;
    stopRequested_ = false;
    framesWritten_ = 0;
    frameTotal_ = 0;
    folder_ = folder;
    jpgNames_.clear();
    decodedNames_.clear();
    state_ = State::Preparing;

    // Whatever way the run ends, the picture loaded ahead is waited for.
    platform::OnScopeExit framesFinisher{[this] { frames_.Finish(); }};
    Outcome outcome = Outcome::Failed;
    try {
        view_.RunStarted();
        // A file that cannot be made shows before any picture is read.
        writer_.CheckFilename();
        outcome = Prepare(folder);
        if (outcome != Outcome::Stopped) outcome = WriteFrames();
        // A run stopped by a closing window or an ending program ends without a word.
        view_.Finished(stopRequested_ ? Outcome::Stopped : outcome,
                       outcome == Outcome::NoPictures ? folder_ : QString());
    } catch (const ReelkinError& error) {
        outcome = Fail(error.Description());
    } catch (const std::exception& error) {
        outcome = Fail(QString::fromLocal8Bit(error.what()));
    }
    state_ = State::Idle;
    return outcome;
}

CreationRun::Outcome CreationRun::Prepare(const QString& folder) {
    if (platform::KindOf(folder) != platform::PathKind::Folder) {
        RaiseError(RuntimeError::PathNotFound, QString(),
                   QStringLiteral("The picture folder %1 does not exist.")
                       .arg(QDir::toNativeSeparators(folder)));
    }
    decodedNames_ = DecodedPictures(folder);
    const QStringList jpgNames = platform::ListPictures(folder, platform::PictureKind::Jpg);
    // One or two .jpg pictures are left alone; three or more take part.
    const bool converting = jpgNames.size() >= kFewestJpgPictures;
    view_.PreparingStarted(converting ? int32_t(jpgNames.size()) : 0);
    if (!converting) return Outcome::Created;
    jpgNames_ = jpgNames;
    const QDir dir(folder);
    for (int k = 0; k < jpgNames.size(); ++k) {
        // Its header, with the size that its frame will need: a file that is no picture, or
        // one over the picture limit, ends the run before the file is begun.
        int32_t width = 0, height = 0;
        QString failure;
        if (!platform::picture::ReadPictureSize(dir.filePath(jpgNames[k]), &width, &height,
                                                &failure))
            RaiseError(RuntimeError::InvalidPicture, QString(), failure);
        view_.PicturePrepared(k);
        view_.Yield();
        if (stopRequested_) return Outcome::Stopped;
    }
    return Outcome::Created;
}

CreationRun::Outcome CreationRun::WriteFrames() {
    StartFrames();
    frameTotal_ = frames_.Count();
    view_.WritingStarted(frameTotal_);
    std::shared_ptr<cBmp> picture = NextFrame();
    if (!picture) return stopRequested_ ? Outcome::Stopped : Outcome::NoPictures;

    view_.ShowFrame(picture);
    writer_.StreamCreate(*picture);
    framesWritten_ = 1;
    state_ = State::Writing;
    while (!cancelRequested_ && !stopRequested_) {
        view_.FrameWritten(framesWritten_);
        picture.reset();  // only the next picture and the one loaded ahead stay in memory
        picture = NextFrame();
        if (!picture) break;
        view_.ShowFrame(picture);
        view_.Yield();
        writer_.StreamAdd(*picture);
        ++framesWritten_;
    }
    frames_.Finish();
    if (stopRequested_) {
        // Nobody asked for a shorter file: the unfinished one goes, an earlier one stays.
        writer_.StreamDiscard();
        return Outcome::Stopped;
    }
    writer_.StreamClose();
    return cancelRequested_ ? Outcome::CreatedPartially : Outcome::Created;
}

CreationRun::Outcome CreationRun::Fail(const QString& description) {
    frames_.Finish();
    // Also releases what a failed StreamCreate left held; an earlier file stays as it was.
    writer_.StreamDiscard();
    view_.Finished(Outcome::Failed, description);
    return Outcome::Failed;
}

int32_t CreationRun::PictureCount(const QString& folder) {
    const qsizetype jpg = platform::ListPictures(folder, platform::PictureKind::Jpg).size();
    return int32_t(platform::ListPictures(folder, platform::PictureKind::Bmp).size() +
                   (jpg >= kFewestJpgPictures ? jpg : 0) + DecodedPictures(folder).size());
}

QString CreationRun::CountedKinds() {
    return QStringLiteral(".bmp, .png, .tif, .tiff or .webp pictures, or three or more .jpg pictures");
}

void CreationRun::Cancel() {
    if (state_ != State::Writing) return;
    cancelRequested_ = true;
    view_.CancelTaken();
}

void CreationRun::Stop() {
    if (state_ == State::Idle) return;
    stopRequested_ = true;
}

std::vector<FrameReader::Picture> CreationRun::FramePictures() const {
    struct Named {
        QString name;
        FrameReader::Picture picture;
    };
    std::vector<Named> named;
    const QDir dir(folder_);
    for (const QString& name : platform::ListPictures(folder_, platform::PictureKind::Bmp))
        named.push_back({name, {dir.filePath(name), false}});
    // The .jpg pictures first, so that where two pictures would have one copy's name, a .jpg
    // keeps the name it has always had.
    const QStringList decoded = jpgNames_ + decodedNames_;
    const QStringList frameNames = JpgFrameNames(folder_, decoded);
    for (int k = 0; k < decoded.size(); ++k)
        named.push_back({frameNames[k], {dir.filePath(decoded[k]), true}});
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        const int order = platform::CompareNatural(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    std::vector<FrameReader::Picture> pictures;
    pictures.reserve(named.size());
    for (Named& entry : named) pictures.push_back(std::move(entry.picture));
    return pictures;
}

void CreationRun::StartFrames() { frames_.Start(FramePictures()); }

std::shared_ptr<cBmp> CreationRun::NextFrame() {
    // A press of Cancel or a signal is answered while a large picture loads.
    return frames_.Next([this] {
        view_.WhileWaiting();
        return !cancelRequested_ && !stopRequested_;
    });
}
