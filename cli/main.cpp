// SPDX-License-Identifier: GPL-3.0-or-later
// reelkin-cli: turns the pictures of a folder into an AVI without a window, with the wizard's
// own creation run, messages and files.
#include "run/CreationRun.h"
#include "avi/cAVICreator.h"
#include "run/MainPageRules.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleRunView.h"
#include "cli/PrintLine.h"
#include "codecs/cVideoHandlers.h"
#include "forms/PathHelpers.h"
#include "palette/cPalette.h"
#include "platform/core/EndingSignalHandlers.h"
#include "platform/core/FileNames.h"
#include "platform/core/LargeBlocks.h"
#include "platform/core/ProgramInfo.h"
#include "platform/core/ReelkinError.h"
#include "platform/vfw/CompressorTable.h"
#include "platform/vfw/FfmpegLibraries.h"

#include <QDir>
#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {
// A program ended by a signal exits with 128 + its number, as the shell reports one killed by it.
enum ExitStatus {
    kSucceeded = 0,
    kRunFailed = 1,
    kBadArguments = 2,
    kLibrariesMissing = 127,  // as for a program whose libraries the loader cannot find
    kEndedBySignal = 128,
    kInterrupted = kEndedBySignal + 2,
};

// Signals reach the run at its next yield, or at once while it waits for a picture or the
// soundtrack. Ctrl-C (SIGINT) is Cancel while frames are written (the frames so far form the
// file) and stops the run while the pictures are prepared or the soundtrack is read (no file). SIGTERM and SIGHUP stop it as closing the
// window does: no file, an earlier one kept. A signal the tool was started with ignored (nohup,
// a background job) stays ignored. A closed output (SIGPIPE) does not end the program; what it
// prints is lost.
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t endingSignal = 0;
// Either of them, for the work before the run (reading the soundtrack through).
std::atomic<bool> anySignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);  // so that a handler may set it

extern "C" void OnInterrupt(int) {
    interrupted = 1;
    anySignal = true;
}
extern "C" void OnEnd(int signal) {
    endingSignal = signal;
    anySignal = true;
}

void CatchSignals() {
    platform::CatchUnlessIgnored(SIGINT, OnInterrupt);
    platform::CatchUnlessIgnored(SIGTERM, OnEnd);
    platform::CatchUnlessIgnored(SIGHUP, OnEnd);
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// What the signals that have come ask of `run`.
void AnswerSignals(CreationRun& run) {
    if (endingSignal != 0) {
        run.Stop();
        return;
    }
    if (interrupted == 0) return;
    if (run.state() == CreationRun::State::Writing) {
        if (!run.CancelRequested()) run.Cancel();
    } else {
        run.Stop();
    }
}

const QString kInterruptedReadingSound =
    QStringLiteral("Interrupted while reading the soundtrack: no AVI was written.");

int BadArguments(const QString& error) {
    PrintLine(stderr, QStringLiteral("reelkin-cli: ") + error);
    PrintLine(stderr, QStringLiteral("Try 'reelkin-cli --help' for more information."));
    return kBadArguments;
}

// Says why FFmpeg's libraries cannot be used, where they cannot: true then.
bool LibrariesMissing() {
    std::string missing;
    if (platform::vfw::OpenFfmpeg(&missing)) return false;
    PrintLine(stderr, QString::fromStdString(missing));
    return true;
}

int ListCodecs() {
    const cVideoHandlers handlers;
    // The uncompressed entry alone is what a probe without FFmpeg finds (a kept catalogue is
    // listed without opening FFmpeg at all).
    if (handlers.HandlerCount() <= 1 && LibrariesMissing()) return kLibrariesMissing;
    for (int32_t i = 1; i <= handlers.HandlerCount(); ++i) {
        const auto handler = handlers.Handler(i);
        PrintLine(stdout, QStringLiteral("%1  %2  %3")
                              .arg(QLatin1Char('"') +
                                       cVideoHandlers::FourCCToString(handler->FourCC()) +
                                       QLatin1Char('"'),
                                   handler->Name().leftJustified(8), handler->Description()));
    }
    return kSucceeded;
}

// The output file as the wizard's first page completes it; the default is MyAvi.avi in VaneAvi.
QString OutputFile(const QString& given) {
    const QString text = given.isEmpty() ? QStringLiteral("MyAvi.avi") : given;
    const QString folder = ExtractPath(text).isEmpty() ? platform::VaneAviFolder() : QString();
    return platform::AbsoluteFileName(CompleteAviFileName(text, folder));
}

// Puts the soundtrack into `settings`; with --fit-to-audio, reads it through first (before any
// picture) and sets the frame duration at which the pictures last as long as the sound. The
// exit status when that fails or a signal ends it.
std::optional<int> TakeSoundtrack(const CliOptions& options, RunSettings& settings) {
    if (options.audio.isEmpty()) return std::nullopt;
    settings.soundtrack = options.audio;
    settings.soundtrackAsMp3 = options.audioAsMp3;
    if (options.audioAsMp3 && !cAVICreator::Mp3SoundtrackAvailable()) {
        PrintLine(stderr, QStringLiteral("reelkin-cli: this machine's FFmpeg has no MP3 encoder "
                                         "(libmp3lame): use --audio-codec pcm."));
        return kRunFailed;
    }
    if (!options.fitToAudio) return std::nullopt;
    cAVICreator sound;
    sound.SetSoundtrack(settings.soundtrack);
    try {
        sound.OpenSoundtrack(&anySignal);
    } catch (const ReelkinError& error) {
        if (const int signal = endingSignal; signal != 0) {
            PrintLine(stderr, QStringLiteral("Ended by signal %1: no AVI was written (an "
                                             "earlier file is kept).")
                                  .arg(signal));
            return kEndedBySignal + signal;
        }
        if (interrupted != 0) {
            PrintLine(stderr, kInterruptedReadingSound);
            return kInterrupted;
        }
        PrintLine(stderr, QStringLiteral("reelkin-cli: ") + error.Description());
        return kRunFailed;
    }
    const int32_t pictures = CreationRun::PictureCount(options.folder);
    if (pictures <= 0) return std::nullopt;  // the run says why there is nothing to write
    const int64_t milliseconds = sound.SoundtrackMilliseconds();
    settings.frameDuration = FrameDurationToLast(milliseconds, pictures);
    PrintLine(stdout, QStringLiteral("Frame duration: %1 ms (%2 pictures under %3 s of sound)")
                          .arg(settings.frameDuration)
                          .arg(pictures)
                          .arg(double(milliseconds) / 1000.0, 0, 'f', 3));
    return std::nullopt;
}

int Create(const CliOptions& options) {
    if (!FolderExists(options.folder)) {
        return BadArguments((platform::NameTooLong(options.folder)
                                 ? QStringLiteral("The folder %1 cannot be used: its name is too "
                                                  "long for the system.")
                                 : QStringLiteral("The folder %1 does not exist."))
                                .arg(QDir::toNativeSeparators(options.folder)));
    }
    // Without FFmpeg's libraries nothing can be written: said before anything begins.
    if (LibrariesMissing()) return kLibrariesMissing;
    // The compressor is looked up alone: listing the whole catalogue would try every encoder.
    int32_t fourCC = 0;
    if (options.fourCC.isEmpty()) {
        fourCC = platform::vfw::LocateCompressor(options.bitsPerPixel);
        if (fourCC == 0) {
            PrintLine(stderr, QStringLiteral("reelkin-cli: no compressor on this machine takes "
                                             "%1-bit frames.")
                                  .arg(options.bitsPerPixel));
            return kRunFailed;
        }
    } else {
        fourCC = cVideoHandlers::FourCCFromString(options.fourCC);
        if (platform::vfw::FindCompressor(fourCC) == nullptr) {
            return BadArguments(QStringLiteral("No compressor has the code \"%1\" (see "
                                               "--list-codecs).")
                                    .arg(options.fourCC));
        }
    }

    const QString output = OutputFile(options.output);
    if (FileExists(output) && !options.overwrite) {
        PrintLine(stderr, QStringLiteral("reelkin-cli: the file %1 already exists; use "
                                         "--overwrite to replace it.")
                              .arg(QDir::toNativeSeparators(output)));
        return kRunFailed;
    }

    RunSettings settings;
    settings.outputFile = output;
    // Without --overwrite, a file that another program makes meanwhile is kept as well.
    settings.replaceExisting = options.overwrite;
    settings.frameDuration = options.frameDuration;
    settings.bitsPerPixel = options.bitsPerPixel;
    settings.compressorFourCC = fourCC;
    settings.palette = std::make_shared<cPalette>();
    settings.palette->Create16Colour();
    settings.frameSize = options.frameSize;
    settings.fit = options.fit;
    settings.copyJpeg = options.copyJpeg;

    CatchSignals();
    if (const std::optional<int> failed = TakeSoundtrack(options, settings)) return *failed;

    ConsoleRunView view(output, isatty(fileno(stdout)) != 0);
    CreationRun run(view);
    view.SetOnYield([&run] { AnswerSignals(run); });
    view.SetLeaveOutUnreadable(options.skipUnreadable);
    switch (run.Run(settings, options.folder)) {
        case CreationRun::Outcome::Created:
        case CreationRun::Outcome::CreatedPartially:
            PrintLine(stdout, QStringLiteral("Wrote %1 of %2 frames to %3")
                                  .arg(run.FramesWritten())
                                  .arg(run.FrameTotal())
                                  .arg(QDir::toNativeSeparators(output)));
            if (options.copyJpeg) {
                PrintLine(stdout, QStringLiteral("%1 of them copied from their .jpg pictures "
                                                 "as they are")
                                      .arg(run.FramesCopied()));
            }
            return run.CancelRequested() ? kInterrupted : kSucceeded;
        case CreationRun::Outcome::Stopped:
            if (const int signal = endingSignal; signal != 0) {
                PrintLine(stderr, QStringLiteral("Ended by signal %1: no AVI was written (an "
                                                 "earlier file is kept).")
                                      .arg(signal));
                return kEndedBySignal + signal;
            }
            PrintLine(stderr, view.ReadingSoundtrack()
                                  ? kInterruptedReadingSound
                                  : QStringLiteral("Interrupted while preparing the pictures: no "
                                                   "AVI was written."));
            return kInterrupted;
        case CreationRun::Outcome::NoPictures:
        case CreationRun::Outcome::Failed:
        case CreationRun::Outcome::Refused:
            break;
    }
    return kRunFailed;
}
}  // namespace

int main(int argc, char** argv) {
    platform::ReturnLargeBlocksToTheSystem();
    // No window is ever shown: the run needs Qt's picture readers, not a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reelkin-cli"));
    QCoreApplication::setApplicationVersion(platform::ProgramVersion());

    QString error;
    const std::optional<CliOptions> options = ParseCliOptions(platform::CommandLineArguments(argc, argv), error);
    if (!options) return BadArguments(error);
    switch (options->action) {
        case CliOptions::Action::Help:
            PrintLine(stdout, CliHelpText());
            return kSucceeded;
        case CliOptions::Action::Version:
            PrintLine(stdout, QStringLiteral("reelkin-cli ") + platform::ProgramVersion());
            return kSucceeded;
        case CliOptions::Action::ListCodecs:
            return ListCodecs();
        case CliOptions::Action::Create:
            break;
    }
    return Create(*options);
}
