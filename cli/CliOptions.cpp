// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include "run/MainPageRules.h"
#include "platform/picture/PictureFailures.h"

#include <QCommandLineOption>
#include <QDir>
#include <QCommandLineParser>

#include <utility>

namespace {
const QCommandLineOption kOutput({QStringLiteral("o"), QStringLiteral("output")},
                                 QStringLiteral("The AVI file to write (default: MyAvi.avi in "
                                                "the VaneAvi folder). A bare name goes into "
                                                "VaneAvi; \".avi\" is added when missing."),
                                 QStringLiteral("file"));
const QCommandLineOption kDuration({QStringLiteral("d"), QStringLiteral("frame-duration")},
                                   QStringLiteral("How long each picture is shown, %1 "
                                                  "(default: %2).")
                                       .arg(FrameDurationRange())
                                       .arg(kDefaultFrameDuration),
                                   QStringLiteral("ms"));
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
const QCommandLineOption kOverwrite(QStringLiteral("overwrite"),
                                    QStringLiteral("Replace the output file when it exists."));
const QCommandLineOption kSkipUnreadable(
    QStringLiteral("skip-unreadable"),
    QStringLiteral("Leave out the pictures that cannot be loaded (cut short, damaged, no "
                   "picture at all), naming each on standard error, and say at the end how many "
                   "were left out. Without it such a picture ends the run with no file."));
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
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Show this help and exit."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Show the version and exit."));

// True when `path` ends in a folder separator or in "." or "..": it can only name a folder.
bool NamesAFolder(const QString& path) {
    if (path.isEmpty()) return false;
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator())) return true;
    const QString last = path.section(QLatin1Char('/'), -1);
    return last == QLatin1String(".") || last == QLatin1String("..");
}

// "1920x1080" as a width and a height; none when the text is not two positive whole numbers
// split by 'x'.
std::optional<std::pair<qlonglong, qlonglong>> SidesFromText(const QString& text) {
    const QStringList sides = text.trimmed().toLower().split(QLatin1Char('x'));
    if (sides.size() != 2) return std::nullopt;
    bool wide = false, high = false;
    const qlonglong width = sides[0].toLongLong(&wide);
    const qlonglong height = sides[1].toLongLong(&high);
    if (!wide || !high || width <= 0 || height <= 0) return std::nullopt;
    return std::pair{width, height};
}

void Describe(QCommandLineParser& parser) {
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
    parser.addOptions({kOutput, kDuration, kDepth, kCodec, kSize, kFit, kOverwrite,
                       kSkipUnreadable, kCopyJpeg, kListCodecs, kHelp, kVersion});
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The folder that holds the pictures."));
}
}  // namespace

std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    Describe(parser);
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    CliOptions options;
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

    options.folder = parser.positionalArguments().join(QLatin1Char(' '));
    if (options.folder.isEmpty()) {
        error = QStringLiteral("Name the folder that holds the pictures.");
        return std::nullopt;
    }
    options.output = parser.value(kOutput);
    if (parser.isSet(kOutput) && options.output.trimmed().isEmpty()) {
        error = QStringLiteral("The output file name is empty.");
        return std::nullopt;
    }
    if (NamesAFolder(options.output)) {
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
        options.fourCC = options.fourCC.leftJustified(4, QLatin1Char(' '));
    }
    if (parser.isSet(kSize)) {
        const QString text = parser.value(kSize);
        const auto sides = SidesFromText(text);
        if (!sides) {
            error = QStringLiteral("The frame size must be a width and a height in pixels, such "
                                   "as 1920x1080, not \"%1\".")
                        .arg(text);
            return std::nullopt;
        }
        const auto [width, height] = *sides;
        if (!platform::picture::WithinPixelLimit(width, height)) {
            error = QStringLiteral("The frame size %1 is too large: %2.")
                        .arg(text, platform::picture::OverPixelLimit(width, height));
            return std::nullopt;
        }
        options.frameSize = QSize(int(width), int(height));
    }
    if (parser.isSet(kFit)) {
        const QString fit = parser.value(kFit).trimmed();
        if (fit == QLatin1String("none")) {
            options.fit = FrameFit::Mode::None;
        } else if (fit == QLatin1String("contain")) {
            options.fit = FrameFit::Mode::Contain;
        } else if (fit == QLatin1String("cover")) {
            options.fit = FrameFit::Mode::Cover;
        } else {
            error = QStringLiteral("The fit must be none, contain or cover, not \"%1\".")
                        .arg(parser.value(kFit));
            return std::nullopt;
        }
    }
    options.overwrite = parser.isSet(kOverwrite);
    options.skipUnreadable = parser.isSet(kSkipUnreadable);
    options.copyJpeg = parser.isSet(kCopyJpeg);
    if (options.copyJpeg) {
        const QString motionJpeg = QStringLiteral("MJPG");
        if (options.fourCC.isEmpty()) options.fourCC = motionJpeg;
        if (options.fourCC != motionJpeg || options.bitsPerPixel != 24) {
            error = QStringLiteral("--copy-jpeg takes the Motion JPEG compressor (MJPG) at 24 "
                                   "bits per pixel.");
            return std::nullopt;
        }
    }
    return options;
}

QString CliHelpText() {
    QCommandLineParser parser;
    Describe(parser);
    return parser.helpText();
}
