// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/CreationRun.h"

#include "run/JpgFrameNames.h"
#include "run/RunMessages.h"
#include "run/SoundtrackReading.h"
#include "avi/cAVICreator.h"
#include "forms/PathHelpers.h"
#include "imaging/cBmp.h"
#include "platform/core/FileNames.h"
#include "platform/core/FolderListing.h"
#include "platform/core/ReelkinError.h"
#include "platform/core/ScopeExit.h"
#include "platform/picture/PictureFile.h"

#include <QDir>

#include <algorithm>

namespace {
void Configure(cAVICreator& writer, const RunSettings& settings) {
    writer.SetFilename(settings.outputFile);
    writer.SetReplaceExisting(settings.replaceExisting);
    writer.SetName(ExtractFile(settings.outputFile));
    writer.SetFrameDuration(settings.frameDuration);
    writer.SetBitsPerPixel(settings.bitsPerPixel);
    writer.SetVideoHandlerFourCC(settings.compressorFourCC);
    writer.SetPalette(settings.palette);
    writer.SetSoundtrack(settings.soundtrack);
    writer.SetSoundtrackCodec(settings.soundtrackAsMp3 ? cAVICreator::SoundCodec::Mp3
                                                       : cAVICreator::SoundCodec::Pcm);
}
}  // namespace

CreationRun::CreationRun(RunView& view) : view_(view) {}

CreationRun::~CreationRun() = default;

CreationRun::Outcome CreationRun::Run(const RunSettings& settings, const QString& folder) {
    if (state_ != State::Idle) return Outcome::Refused;
    cAVICreator writer;
    Configure(writer, settings);
    frames_.SetFit(FrameFit(settings.fit, settings.frameSize));
    frames_.SetSpareLoader(
        cAVICreator::CompressesWithOwnCoder(settings.compressorFourCC, settings.bitsPerPixel));
    copyJpeg_ = settings.copyJpeg;
    if (copyJpeg_) {
        frames_.SetJpegCopy([fourCC = settings.compressorFourCC,
                             bits = settings.bitsPerPixel](int32_t width, int32_t height) {
            return cAVICreator::TakesJpegFrames(fourCC, bits, width, height);
        });
    } else {
        frames_.SetJpegCopy(nullptr);
    }
    // A view that shows each frame's picture needs it as a bitmap.
    if (!view_.ShowsFrames()) {
        frames_.SetJpegPlanes([fourCC = settings.compressorFourCC,
                               bits = settings.bitsPerPixel](int32_t width, int32_t height) {
            return cAVICreator::TakesPlanarFrames(fourCC, bits, width, height);
        });
    } else {
        frames_.SetJpegPlanes(nullptr);
    }
    cancelRequested_ = false;
    stopRequested_ = false;
    framesWritten_ = 0;
    frameTotal_ = 0;
    leftOut_ = 0;
    framesCopied_ = 0;
    leaveOutUnreadable_ = false;
    folder_ = folder;
    listing_ = {};
    jpgNames_.clear();
    leftOutJpgs_.clear();
    state_ = State::Preparing;

    // Whatever way the run ends, the picture loaded ahead is waited for.
    platform::OnScopeExit framesFinisher{[this] { frames_.Finish(); }};
    Outcome outcome = Outcome::Failed;
    try {
        view_.RunStarted();
        // A file that cannot be made shows before any picture is read.
        writer.CheckFilename();
        outcome = Prepare(folder);
        if (outcome != Outcome::Stopped) outcome = WriteFrames(writer);
        // A run stopped by a closing window or an ending program ends without a word.
        view_.Finished(stopRequested_ ? Outcome::Stopped : outcome,
                       outcome == Outcome::NoPictures ? folder_ : QString());
    } catch (const ReelkinError& error) {
        outcome = Fail(writer, error.Description());
    } catch (const std::exception& error) {
        outcome = Fail(writer, QString::fromLocal8Bit(error.what()));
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
    listing_ = platform::ListFolderPictures(folder);
    const QStringList& jpgNames = listing_.jpg;
    // One or two .jpg pictures are left alone; three or more take part.
    const bool jpgsTakePart = jpgNames.size() >= kFewestJpgPictures;
    view_.PreparingStarted(jpgsTakePart ? int32_t(jpgNames.size()) : 0);
    if (!jpgsTakePart) return Outcome::Created;
    jpgNames_ = jpgNames;
    const QDir dir(folder);
    for (int k = 0; k < jpgNames.size(); ++k) {
        // Its header, with the size that its frame will need: a file that is no picture, or
        // one over the picture limit, ends the run before the file is begun.
        int32_t width = 0, height = 0;
        QString failure;
        if (!platform::picture::ReadPictureSize(dir.filePath(jpgNames[k]), &width, &height,
                                                &failure)) {
            if (!LeaveOut(failure)) RaiseError(RuntimeError::InvalidPicture, QString(), failure);
            leftOutJpgs_ << jpgNames[k];
        }
        view_.PicturePrepared(k);
        view_.Yield();
        if (stopRequested_) return Outcome::Stopped;
    }
    return Outcome::Created;
}

QString CreationRun::WhyNoFrames(const QString& folder) {
    const platform::FolderPictures listing = platform::ListFolderPictures(folder);
    if (!listing.bmp.isEmpty() || !listing.decoded.isEmpty()) return QString();
    const qsizetype jpgs = listing.jpg.size();
    if (jpgs >= kFewestJpgPictures) return QString();
    return FolderWithoutFramesMessage(folder, jpgs);
}

CreationRun::Outcome CreationRun::WriteFrames(cAVICreator& writer) {
    // The first pictures load while the sound is read.
    StartFrames();
    frameTotal_ = frames_.Count();
    if (frameTotal_ > 0 && !ReadSoundtrack(writer)) return Outcome::Stopped;
    view_.WritingStarted(frameTotal_);
    FrameReader::Frame frame = NextFrame();
    if (!frame) return stopRequested_ ? Outcome::Stopped : Outcome::NoPictures;

    if (frame.picture) view_.ShowFrame(frame.picture);
    WriteFrame(writer, frame, true);
    framesWritten_ = 1;
    state_ = State::Writing;
    while (!cancelRequested_ && !stopRequested_) {
        view_.FrameWritten(framesWritten_);
        frame = {};  // only the next picture and the one loaded ahead stay in memory
        frame = NextFrame();
        if (!frame) break;
        if (frame.picture) view_.ShowFrame(frame.picture);
        view_.Yield();
        WriteFrame(writer, frame, false);
        ++framesWritten_;
    }
    frames_.Finish();
    if (stopRequested_) {
        // Nobody asked for a shorter file: the unfinished one goes, an earlier one stays.
        writer.StreamDiscard();
        return Outcome::Stopped;
    }
    writer.StreamClose();
    return cancelRequested_ ? Outcome::CreatedPartially : Outcome::Created;
}

void CreationRun::WriteFrame(cAVICreator& writer, const FrameReader::Frame& frame, bool first) {
    // The size of a frame given as it is (JPEG data or planes); none for a picture loaded.
    const QSize given = frame.jpeg     ? QSize(frame.jpeg->width, frame.jpeg->height)
                        : frame.planes ? QSize(frame.planes->Width(), frame.planes->Height())
                                       : QSize();
    if (!first && given.isValid() && given != streamSize_) {
        // Loaded beside the first frame, it found a frame size of its own that the first
        // picture to load did not keep: the writer fits the picture as loaded, as ever.
        writer.StreamAdd(*FrameReader::LoadAsStored({frame.path, true, false}));
    } else if (frame.jpeg) {
        if (first)
            writer.StreamCreate(*frame.jpeg);
        else
            writer.StreamAdd(*frame.jpeg);
        ++framesCopied_;
    } else if (frame.planes) {
        if (first)
            writer.StreamCreate(frame.planes);
        else
            writer.StreamAdd(frame.planes);
    } else if (first) {
        writer.StreamCreate(std::shared_ptr<const cBmp>(frame.picture));
    } else {
        writer.StreamAdd(std::shared_ptr<const cBmp>(frame.picture));
    }
    if (first) streamSize_ = QSize(writer.FrameFormat().biWidth, writer.FrameFormat().biHeight);
}

bool CreationRun::ReadSoundtrack(cAVICreator& writer) {
    if (writer.Soundtrack().isEmpty()) return true;
    state_ = State::ReadingSound;
    platform::OnScopeExit backToPreparing{[this] { state_ = State::Preparing; }};
    view_.SoundtrackReadingStarted();
    int32_t shown = 0;
    view_.SoundtrackRead(shown);
    const auto goOn = [this] { return !cancelRequested_ && !stopRequested_; };
    const bool read = ReadSoundtrackThrough(writer, soundStop_, soundPercentRead_, [&] {
        view_.WhileWaiting();
        if (const int32_t percent = soundPercentRead_; percent != shown) {
            shown = percent;
            view_.SoundtrackRead(shown);
        }
        return goOn();
    });
    if (!read || !goOn()) return false;
    if (shown != 100) view_.SoundtrackRead(100);
    return true;
}

CreationRun::Outcome CreationRun::Fail(cAVICreator& writer, const QString& description) {
    frames_.Finish();
    // Also releases what a failed StreamCreate left held; an earlier file stays as it was.
    writer.StreamDiscard();
    // A run asked to stop meanwhile (while a question was up) ends without a word.
    const Outcome outcome = stopRequested_ ? Outcome::Stopped : Outcome::Failed;
    view_.Finished(outcome, description);
    return outcome;
}

bool CreationRun::LeaveOut(const QString& description) {
    if (!leaveOutUnreadable_) {
        const UnreadableAnswer answer = view_.PictureUnreadable(description);
        if (answer == UnreadableAnswer::Stop || stopRequested_) return false;
        leaveOutUnreadable_ = answer == UnreadableAnswer::SkipAll;
    }
    ++leftOut_;
    // Once the frames are counted, it is one fewer to write.
    if (frameTotal_ > 0) --frameTotal_;
    view_.PictureLeftOut(description, frameTotal_);
    return true;
}

int32_t CreationRun::PictureCount(const QString& folder) {
    const platform::FolderPictures listing = platform::ListFolderPictures(folder);
    const qsizetype jpg = listing.jpg.size();
    return int32_t(listing.bmp.size() + (jpg >= kFewestJpgPictures ? jpg : 0) +
                   listing.decoded.size());
}

QString CreationRun::CountedKinds() {
    return QStringLiteral(".bmp, .png, .tif, .tiff or .webp pictures, or three or more .jpg pictures");
}

void CreationRun::Cancel() {
    if (!Cancellable()) return;
    cancelRequested_ = true;
    view_.CancelTaken();
}

void CreationRun::Stop() {
    if (state_ == State::Idle) return;
    stopRequested_ = true;
}

namespace {
// The pictures of `folder` that take part, in natural name order: of `listing`, the .bmp
// pictures and the other decoded kinds, and of the .jpg pictures those of `jpgNames` that are
// not in `leftOut`.
std::vector<FrameReader::Picture> FramePicturesOf(const QString& folder,
                                                  const platform::FolderPictures& listing,
                                                  const QStringList& jpgNames,
                                                  const QStringList& leftOut, bool copyJpeg) {
    struct Named {
        QString name;
        FrameReader::Picture picture;
    };
    std::vector<Named> named;
    const QDir dir(folder);
    for (const QString& name : listing.bmp) named.push_back({name, {dir.filePath(name), false}});
    // The .jpg pictures first, so that where two pictures would have one copy's name, a .jpg
    // keeps the name it has always had.
    QStringList decoded;
    for (const QString& name : jpgNames)
        if (!leftOut.contains(name)) decoded << name;
    decoded += listing.decoded;
    const QStringList frameNames = JpgFrameNames(listing.entries, decoded);
    const qsizetype jpgs = decoded.size() - listing.decoded.size();
    for (int k = 0; k < decoded.size(); ++k)
        named.push_back({frameNames[k], {dir.filePath(decoded[k]), true, copyJpeg && k < jpgs}});
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        const int order = platform::CompareNatural(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    std::vector<FrameReader::Picture> pictures;
    pictures.reserve(named.size());
    for (Named& entry : named) pictures.push_back(std::move(entry.picture));
    return pictures;
}
}  // namespace

std::vector<FrameReader::Picture> CreationRun::FramePictures() const {
    return FramePicturesOf(folder_, listing_, jpgNames_, leftOutJpgs_, copyJpeg_);
}

std::optional<FrameReader::Picture> CreationRun::FirstPicture(const QString& folder) {
    const platform::FolderPictures listing = platform::ListFolderPictures(folder);
    const QStringList jpgNames =
        listing.jpg.size() >= kFewestJpgPictures ? listing.jpg : QStringList();
    const std::vector<FrameReader::Picture> pictures =
        FramePicturesOf(folder, listing, jpgNames, {}, false);
    if (pictures.empty()) return std::nullopt;
    return pictures.front();
}

void CreationRun::StartFrames() { frames_.Start(FramePictures()); }

FrameReader::Frame CreationRun::NextFrame() {
    for (;;) {
        try {
            // A press of Cancel or a signal is answered while a large picture loads.
            return frames_.NextFrame([this] {
                view_.WhileWaiting();
                return !cancelRequested_ && !stopRequested_;
            });
        } catch (const ReelkinError& error) {
            if (!LeaveOut(error.Description())) throw;
            frames_.SkipFailed();
        }
    }
}
