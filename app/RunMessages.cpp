/*
 * Picks the sentence that tells the user how a run ended. `detail` is the picture folder for
 * NoPictures and the error text for Failed; the other outcomes ignore it.
 */
#include "app/RunMessages.h"

#include "app/CreationRun.h"

#include <QDir>

QString RunEndMessage(RunOutcome outcome, const QString& detail) {
    switch (outcome) {
    case RunOutcome::Created:
        return QStringLiteral("AVI created successfully.");
    case RunOutcome::CreatedPartially:
        return QStringLiteral("AVI created successfully, but partially (user canceled).");
    case RunOutcome::NoPictures:
        return QStringLiteral("No AVI was created: the folder %1 holds no pictures to make one "
                              "from. It needs %2.")
            .arg(QDir::toNativeSeparators(detail), CreationRun::CountedKinds());
    case RunOutcome::Failed:
        return QStringLiteral("An error occurred whilst creating the AVI: ") + detail;
    // An empty result means there is nothing to show.
    case RunOutcome::Stopped:
    case RunOutcome::Refused:
        break;
    }
    return QString();
}
