// The small actions around the wizard: the About box, opening the new AVI and its folder, and
// choosing the output file.
#include "app/frmReelkin.h"
#include "platform/ui/UserInterface.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QUrl>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString frmReelkin::HomePageAddress() { return QStringLiteral("https://www.mirrowen.example/"); }

void frmReelkin::Command1_Click() {
    const QString text =
        QStringLiteral("Reelkin v1.0 - turns your pictures into a video") + kCrLf + kCrLf +
        QStringLiteral("A simple to use picture (bitmap jpg or bmp) to AVI video tool! ") + kCrLf +
        kCrLf +
        QStringLiteral("This tool is given as it is, without any warranty: you use it at your "
                       "own risk.") +
        kCrLf +
        QStringLiteral("You may use it and pass it on freely, but you may not sell it.") + kCrLf +
        kCrLf + QStringLiteral("Mirrowen - ") + HomePageAddress() + kCrLf + kCrLf +
        QStringLiteral("You have used this tool ") + QString::number(state_.useCounter) +
        QStringLiteral(" times.");
    platform::Ui().MessageBox(this, text, QStringLiteral("About Reelkin"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Information);
    if (platform::Ui().IsOnline()) platform::Ui().OpenWithDesktop(QUrl(HomePageAddress()));
}

void frmReelkin::cmdView_Click() {
    platform::Ui().OpenWithDesktop(QUrl::fromLocalFile(txtAVIFile_->text()));
}

void frmReelkin::cmdExplore_Click() {
    const QString file = txtAVIFile_->text();
    const int separator = file.lastIndexOf(QLatin1Char('/'));
    if (separator < 0) return;  // a bare name has no folder to open
    const QString folder = separator == 0 ? QStringLiteral("/") : file.left(separator);
    platform::Ui().OpenWithDesktop(QUrl::fromLocalFile(folder));
}

void frmReelkin::cmdPick_Click() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({QStringLiteral("AVI Files (*.AVI *.avi)"),
                           QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("AVI"));
    if (platform::Ui().RunModal(dialog) != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty() && !chosen.first().isEmpty()) txtAVIFile_->setText(chosen.first());
}
