// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include "run/FrameChoices.h"
#include "run/MainPageRules.h"

#include <QCommandLineOption>
#include <QDir>
#include <QCommandLineParser>

#include <utility>

namespace {
// Turns the words of a command line into a checked CliOptions, or into one message saying what is
// wrong with them. The constants below describe each option once; Describe registers them with a
// parser, and both ParseCliOptions and CliHelpText go through it, so the help lists the same
// options that parsing accepts. ParseCliOptions first settles the requests that need no folder,
// then checks each value by itself, then the combinations of options. It stops at the first
// problem, and touches neither the picture folder nor the output file.
const QCommandLineOption kOutput({QStringLiteral("o"), QStringLiteral("output")},
                                 QStringLiteral("The AVI file to write (default: MyAvi.avi in "
                                                "the VaneAvi folder). A bare name goes into "
                                                "VaneAvi; \".avi\" is added when missing."),
                                 QStringLiteral("file"));
// This text is built while the program's static objects are initialised, before main runs, so
// FrameDurationRange must not depend on a global of another source file that is itself built at
// run time. The first arg call fills %1 and the second the marker that remains, %2. The default
// comes from the constant that CliOptions uses too, so the two cannot drift apart.
const QCommandLineOption kDuration({QStringLiteral("d"), QStringLiteral("frame-duration")},
                                   QStringLiteral("How long each picture is shown, %1 "
                                                  "(default: %2).")
                                       .arg(FrameDurationRange())
                                       .arg(kDefaultFrameDuration),
                                   QStringLiteral("ms"));
// The default is written out here as text; it has to be changed together with the initial value of
// bitsPerPixel in CliOptions.
const QCommandLineOption kDepth({QStringLiteral("b"), QStringLiteral("bits-per-pixel")},
                                QStringLiteral("Colour depth of the frames: 24, or 8 with a "
                                               "16-colour palette (default: 24)."),
                                QStringLiteral("8|24"));
const QCommandLineOption kCodec({QStringLiteral("c"), QStringLiteral("codec")},
                                QStringLiteral("The compressor, by its four-character code "
                                               "(see --list-codecs; default: the one suggested "
                                               "for the depth)."),
                                QStringLiteral("fourcc"));
const QCommandLineOption kSize(QStringLiteral("size"),
                               QStringLiteral("The size of the frames in pixels, such as "
                                              "1920x1080 (default: the first picture's size)."),
                               QStringLiteral("WIDTHxHEIGHT"));
const QCommandLineOption kFit(QStringLiteral("fit"),
                              QStringLiteral("How each picture fills the frame: none puts it "
                                             "unscaled at the top left, cropped or padded with "
                                             "black; contain scales it to fit inside, keeping "
                                             "its aspect ratio, centred on black; cover scales "
                                             "it to fill the frame and crops the overflow "
                                             "evenly. Contain and cover first turn a .jpg "
                                             "picture upright by its Exif orientation "
                                             "(default: none)."),
                              QStringLiteral("none|contain|cover"));
// Without a value name as last argument an option is a plain flag: the parser takes no value for
// it, and ParseCliOptions asks only whether it is set. The options that do name a value consume
// the following word.
const QCommandLineOption kOverwrite(QStringLiteral("overwrite"),
                                    QStringLiteral("Replace the output file when it exists."));
const QCommandLineOption kSkipUnreadable(
    QStringLiteral("skip-unreadable"),
    QStringLiteral("Leave out the pictures that cannot be loaded (cut short, damaged, no "
                   "picture at all), naming each on standard error, and say at the end how many "
                   "were left out. Without it such a picture ends the run with no file."));
const QCommandLineOption kAudio(
    QStringLiteral("audio"),
    QStringLiteral("Put the sound of <file> (WAV, FLAC, MP3, Ogg, AAC: whatever this machine's "
                   "FFmpeg decodes) under the pictures as a second stream, cut at the end of the "
                   "last frame and faded out over its last half second, or padded with silence "
                   "when it is shorter. The file is read through before anything is written: "
                   "one that is not sound, holds no sound or is cut short ends the run with no "
                   "file (an earlier one is kept)."),
    QStringLiteral("file"));
const QCommandLineOption kAudioCodec(
    QStringLiteral("audio-codec"),
    QStringLiteral("How the soundtrack is stored: pcm, 16-bit PCM at the sound's own rate, or "
                   "mp3 (libmp3lame, 192 kbit/s; an MP3 file is copied as it is, cut within "
                   "one MP3 frame of the end and neither faded nor padded) (default: pcm)."),
    QStringLiteral("pcm|mp3"));
const QCommandLineOption kFitToAudio(
    QStringLiteral("fit-to-audio"),
    QStringLiteral("Set the frame duration so that the pictures last as long as the "
                   "soundtrack: its length divided by the number of pictures, in whole "
                   "milliseconds within the allowed range, said on the terminal (in place of "
                   "--frame-duration)."));
const QCommandLineOption kCopyJpeg(
    QStringLiteral("copy-jpeg"),
    QStringLiteral("Put each .jpg picture that already fits the frame (of the frame's size, "
                   "baseline, 8-bit YCbCr sampled 4:4:4, 4:2:2 or 4:2:0) into the Motion JPEG "
                   "file as its own JPEG data, without decoding or compressing it again: no "
                   "loss at all. Its Exif data, previews, colour profile and comments are left "
                   "out. Every other picture is compressed as ever, and the run says how many "
                   "were copied. Takes the MJPG compressor at 24 bits per pixel (the default "
                   "compressor with this option)."));
const QCommandLineOption kListCodecs(QStringLiteral("list-codecs"),
                                     QStringLiteral("List the compressors (code, name, "
                                                    "description) and exit."));
// Declared like any other flag, because the parser is only asked to parse: it records -h and
// --version, and ParseCliOptions turns them into actions for the caller.
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Show this help and exit."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Show the version and exit."));

// True when `path` ends in a folder separator or in "." or "..": it can only name a folder.
bool NamesAFolder(const QString& path) {
    // Empty means that no output was given and the default applies, so it must not count as a
    // folder.
    if (path.isEmpty()) return false;
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator())) return true;
    // The part after the last slash, or the whole path when it has none: "clips/.." gives "..",
    // while "clips/a.avi" gives "a.avi". Only the text is judged, so "clips" passes even when a
    // folder of that name exists.
    const QString last = path.section(QLatin1Char('/'), -1);
    return last == QLatin1String(".") || last == QLatin1String("..");
}

void Describe(QCommandLineParser& parser) {
    // The statuses after a signal are 128 plus its number: 130 for SIGINT (2), 143 for SIGTERM
    // (15), 129 for SIGHUP (1).
    parser.setApplicationDescription(
        QStringLiteral("Turns the pictures of a folder into an AVI video, as the Reelkin wizard "
                       "does: every .bmp, .png, .tif, .tiff and .webp picture becomes one frame, "
                       "in natural name order; when the folder holds three or more .jpg "
                       "pictures, they take part too. Every picture but a .bmp takes its place "
                       "by the name its .bmp copy would have (a.png as a.bmp; no copy is "
                       "written: the picture folder is only read). Alpha is composed over "
                       "black, 16-bit samples are rounded to 8 bits, and a multi-page TIFF or "
                       "an animated WebP gives its first picture.\n\n"
                       "Exit status: 0 when the AVI was written, 1 when the run failed or "
                       "found nothing to write (no file is written, an earlier one is kept), 2 "
                       "for bad arguments, 130 after Ctrl-C (the AVI then holds the frames "
                       "written so far), 143 after SIGTERM and 129 after SIGHUP (no file is "
                       "written)."));
    // A new option has to be added to this list as well as declared above: one that is not
    // registered is refused as unknown on the command line, and isSet answers false for it. The
    // help shows the options in this order.
    parser.addOptions({kOutput, kDuration, kDepth, kCodec, kSize, kFit, kAudio, kAudioCodec,
                       kFitToAudio, kOverwrite, kSkipUnreadable, kCopyJpeg, kListCodecs, kHelp,
                       kVersion});
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The folder that holds the pictures."));
}
}  // namespace

// Returns nullopt with `error` filled in at the first problem found; on success `error` is not
// meant to be read. For help, version and the codec list only `action` is set, and the other
// fields keep their defaults.
std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    Describe(parser);
    // parse, unlike process, neither prints nor exits, so the caller decides how to report an
    // unknown option or a missing value. This comes before the help check: --help beside an
    // unknown option is still an error.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    CliOptions options;
    // These three are answered before the folder is asked for, so that they work alone. The order
    // decides when several are given: help wins over version, and version over the codec list. Bad
    // values of other options go unnoticed then.
    if (parser.isSet(kHelp)) {
        options.action = CliOptions::Action::Help;
        return options;
    }
    if (parser.isSet(kVersion)) {
        options.action = CliOptions::Action::Version;
        return options;
    }
    if (parser.isSet(kListCodecs)) {
        options.action = CliOptions::Action::ListCodecs;
        return options;
    }

    // A folder name with a blank thus works without quotes: the words My and Pictures become "My
    // Pictures". A run of several blanks between unquoted words comes back as one.
    options.folder = parser.positionalArguments().join(QLatin1Char(' '));
    if (options.folder.isEmpty()) {
        error = QStringLiteral("Name the folder that holds the pictures.");
        return std::nullopt;
    }
    options.output = parser.value(kOutput);
    // value() gives an empty string for an absent option too, so isSet is needed to tell "-o ''"
    // from no -o at all. The blanks are trimmed for this test only; the name is kept as typed.
    if (parser.isSet(kOutput) && options.output.trimmed().isEmpty()) {
        error = QStringLiteral("The output file name is empty.");
        return std::nullopt;
    }
    if (NamesAFolder(options.output)) {
        // Both texts go into a single arg call, which replaces the markers in one pass, so a "%2"
        // inside the user's path stays as it is. For "clips/" cleanPath drops the slash and the
        // suggestion reads "clips/movie.avi".
        error = QStringLiteral("The output \"%1\" names a folder, not a file: add the file's "
                               "name (such as \"%2\").")
                    .arg(options.output, QDir::cleanPath(options.output) + QStringLiteral("/movie.avi"));
        return std::nullopt;
    }
    if (parser.isSet(kDuration)) {
        const std::optional<int32_t> duration = FrameDurationFromText(parser.value(kDuration));
        if (!duration) {
            error = QStringLiteral("The frame duration must be a whole number %1 (the "
                                   "durations an AVI holds exactly), not \"%2\".")
                        .arg(FrameDurationRange(), parser.value(kDuration));
            return std::nullopt;
        }
        options.frameDuration = *duration;
    }
    if (parser.isSet(kDepth)) {
        const QString depth = parser.value(kDepth).trimmed();
        // Comparing the text rather than a number refuses forms such as "08" or "24.0", and leaves
        // toInt below nothing it could fail on.
        if (depth != QLatin1String("8") && depth != QLatin1String("24")) {
            error = QStringLiteral("The colour depth must be 8 or 24, not \"%1\".")
                        .arg(parser.value(kDepth));
            return std::nullopt;
        }
        options.bitsPerPixel = depth.toInt();
    }
    if (parser.isSet(kCodec)) {
        options.fourCC = parser.value(kCodec);
        // Codes shorter than four characters end in blanks ("DIB ").
        if (options.fourCC.isEmpty() || options.fourCC.size() > 4) {
            error = QStringLiteral("A compressor code has four characters, not \"%1\".")
                        .arg(options.fourCC);
            return std::nullopt;
        }
        // Padding makes the code exactly four characters long, "DIB" becoming "DIB ". Letter case
        // is left alone, which matters for the exact comparison with MJPG further down. Whether
        // such a compressor exists is not checked here.
        options.fourCC = options.fourCC.leftJustified(4, QLatin1Char(' '));
    }
    if (parser.isSet(kSize)) {
        // FrameSizeFromText receives the address of `error` to explain a refusal itself, so this
        // branch adds no message. Without --size the frame size stays empty, which stands for the
        // first picture's size.
        const auto size = FrameSizeFromText(parser.value(kSize), &error);
        if (!size) return std::nullopt;
        options.frameSize = *size;
    }
    if (parser.isSet(kFit)) {
        const auto fit = FitFromName(parser.value(kFit));
        if (!fit) {
            error = QStringLiteral("The fit must be none, contain or cover, not \"%1\".")
                        .arg(parser.value(kFit));
            return std::nullopt;
        }
        options.fit = *fit;
    }
    // Read without asking isSet, since empty already means no soundtrack. The checks below rely on
    // that, so this has to stay ahead of them.
    options.audio = parser.value(kAudio);
    if (parser.isSet(kAudio) && options.audio.isEmpty()) {
        error = QStringLiteral("--audio needs the sound file's name.");
        return std::nullopt;
    }
    if (parser.isSet(kAudioCodec)) {
        const QString codec = parser.value(kAudioCodec).trimmed();
        if (codec != QLatin1String("pcm") && codec != QLatin1String("mp3")) {
            error = QStringLiteral("The audio codec must be pcm or mp3, not \"%1\".")
                        .arg(parser.value(kAudioCodec));
            return std::nullopt;
        }
        options.audioAsMp3 = codec == QLatin1String("mp3");
    }
    options.fitToAudio = parser.isSet(kFitToAudio);
    // What counts is that --audio-codec was given, not its value: even "pcm", the default, is
    // refused without a sound file. When both options lack one, the message names --fit-to-audio.
    if ((options.fitToAudio || parser.isSet(kAudioCodec)) && options.audio.isEmpty()) {
        error = QStringLiteral("%1 needs --audio.")
                    .arg(options.fitToAudio ? QStringLiteral("--fit-to-audio")
                                            : QStringLiteral("--audio-codec"));
        return std::nullopt;
    }
    // An explicit duration is refused even when it equals the default. With --fit-to-audio alone,
    // frameDuration still holds the default here; the length of the sound is not known at this
    // point.
    if (options.fitToAudio && parser.isSet(kDuration)) {
        error = QStringLiteral("--fit-to-audio sets the frame duration: leave out "
                               "--frame-duration.");
        return std::nullopt;
    }
    options.overwrite = parser.isSet(kOverwrite);
    options.skipUnreadable = parser.isSet(kSkipUnreadable);
    options.copyJpeg = parser.isSet(kCopyJpeg);
    // Needs the codec and the depth already parsed.
    if (options.copyJpeg) {
        const QString motionJpeg = QStringLiteral("MJPG");
        // Filling in the default must precede the test below, which would otherwise refuse
        // --copy-jpeg given alone. Alone it yields MJPG at 24 bits and passes; with "-b 8" or "-c
        // DIB" it is refused.
        if (options.fourCC.isEmpty()) options.fourCC = motionJpeg;
        if (options.fourCC != motionJpeg || options.bitsPerPixel != 24) {
            error = QStringLiteral("--copy-jpeg takes the Motion JPEG compressor (MJPG) at 24 "
                                   "bits per pixel.");
            return std::nullopt;
        }
    }
    return options;
}

// Uses a fresh parser that is described but never parses anything, so the text does not depend on
// the arguments given. Qt puts the program's name into the usage line by itself.
QString CliHelpText() {
    QCommandLineParser parser;
    Describe(parser);
    return parser.helpText();
}
