// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunMessages.h"

#include "run/CreationRun.h"

#include <QDir>

// Stopped and Refused leave the switch and give an empty string. There is no default case, so a
// compiler can warn when a new outcome is not handled.
QString RunEndMessage(RunOutcome outcome, const QString& detail) {
    switch (outcome) {
    case RunOutcome::Created:
        return QStringLiteral("AVI created successfully.");
    case RunOutcome::CreatedPartially:
        return QStringLiteral("AVI created successfully, but partially (user canceled).");
    case RunOutcome::NoPictures:
        // Both values go in with one arg call, so a "%2" within the folder's path is kept as text
        // and not taken for the second placeholder.
        return QStringLiteral("No AVI was created: the folder %1 holds no pictures to make one "
                              "from. It needs %2.")
            .arg(QDir::toNativeSeparators(detail), CreationRun::CountedKinds());
    case RunOutcome::Failed:
        return QStringLiteral("An error occurred whilst creating the AVI: ") + detail;
    case RunOutcome::Stopped:
    case RunOutcome::Refused:
        break;
    }
    return QString();
}

QString RunEndMessage(RunOutcome outcome, const QString& detail, int32_t leftOut) {
    QString message = RunEndMessage(outcome, detail);
    // A failed run reports its error alone. Stopped and Refused have an empty message, to which
    // the extra line would add text that starts with a line break.
    const bool wroteOrFoundNothing = outcome == RunOutcome::Created ||
                                     outcome == RunOutcome::CreatedPartially ||
                                     outcome == RunOutcome::NoPictures;
    // A negative count is treated like 0: the message comes back without the extra line.
    if (leftOut <= 0 || !wroteOrFoundNothing) return message;
    return message + QStringLiteral("\r\n") +
           (leftOut == 1 ? QStringLiteral("1 picture that could not be loaded was left out.")
                         : QStringLiteral("%1 pictures that could not be loaded were left out.")
                               .arg(leftOut));
}

QString FolderWithoutFramesMessage(const QString& folder, qsizetype jpgPictures) {
    const QString shown = QDir::toNativeSeparators(folder);
    // The advice is built once and ends both messages, so the two name the same kinds of picture.
    const QString needs = QStringLiteral("Choose a folder with %1.").arg(CreationRun::CountedKinds());
    // With no .jpg pictures the short text is enough; otherwise the count explains why those
    // present gave no frames, as in "only 2 .jpg pictures".
    if (jpgPictures <= 0)
        return QStringLiteral("The folder %1 holds no pictures. ").arg(shown) + needs;
    return QStringLiteral("The folder %1 holds no .bmp picture and only %2 .jpg %3: .jpg "
                          "pictures take part only from three on. ")
               .arg(shown)
               .arg(jpgPictures)
               .arg(jpgPictures == 1 ? QStringLiteral("picture") : QStringLiteral("pictures")) +
           needs;
}
