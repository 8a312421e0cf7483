// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mMain.h"

#include "platform/ui/UserInterface.h"

#include <QUrl>

namespace mMain {

namespace {
// A target is an address only with one of these schemes; anything else is a path, so that a
// file name holding a colon is never taken for an address.
bool IsAddress(const QUrl& url) {
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("mailto"), QStringLiteral("file")};
    return url.isValid() && schemes.contains(url.scheme());
}
}  // namespace

int32_t ShellOpen(const QString& target) {
    if (target.isEmpty()) return SE_ERR_FNF;
    const QUrl address(target);
    const QUrl url = IsAddress(address) ? address : QUrl::fromLocalFile(target);
    return platform::Ui().OpenWithDesktop(url) ? kShellOpened : SE_ERR_NOASSOC;
}

bool IsOnline() { return platform::Ui().IsOnline(); }

}  // namespace mMain
