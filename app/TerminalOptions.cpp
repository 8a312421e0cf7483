// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TerminalOptions.h"

#include "platform/core/ProgramInfo.h"

#include <cstdio>

namespace {
// Prints `text` and a line break; false when the output cannot take it.
bool PrintOut(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // fwrite may only fill the buffer, so a full disk can first show at the flush; ferror catches
    // an error met earlier.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}
}  // namespace

QString WizardHelpText() {
    return QStringLiteral(
        "Usage: reelkin [folder]\n"
        "Opens the Reelkin wizard, which turns the pictures of one folder into an AVI video.\n"
        "\n"
        "Options:\n"
        "  --help     Show this help and exit.\n"
        "  --version  Show the version and exit.\n"
        "\n"
        "Arguments:\n"
        "  folder     The picture folder to start with: the arguments, joined by single\n"
        "             spaces. A folder named like an option is given as ./--help.\n"
        "\n"
        "Without a window: reelkin-cli --help.");
}

std::optional<int> AnswerTerminalOptions(const QStringList& arguments) {
    // The program's name and exactly one argument: "reelkin --help me" has three entries and so
    // means a folder.
    if (arguments.size() != 2) return std::nullopt;
    const QString& option = arguments[1];
    // Status 1 tells a calling script that the text was not fully written.
    if (option == QStringLiteral("--help")) return PrintOut(WizardHelpText()) ? 0 : 1;
    if (option == QStringLiteral("--version"))
        return PrintOut(QStringLiteral("reelkin ") + platform::ProgramVersion()) ? 0 : 1;
    // A single argument that is neither option is left to the caller as a folder name.
    return std::nullopt;
}
