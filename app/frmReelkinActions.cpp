// SPDX-License-Identifier: GPL-3.0-or-later
// The small actions around the wizard: the About box, opening the new AVI and its folder, and
// choosing the output file.
#include "app/frmReelkin.h"
#include "app/mMain.h"
#include "dialogs/cCommonDialog.h"
#include "platform/core/FileNames.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/UserInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

void frmReelkin::Command1_Click() {
    const QString text =
        windowTitle() + QStringLiteral(" - turns your pictures into a video") + kCrLf + kCrLf +
        QStringLiteral("A simple to use picture (bitmap jpg or bmp) to AVI video tool! ") + kCrLf +
        kCrLf +
        QStringLiteral("This tool is given as it is, without any warranty: you use it at your "
                       "own risk.") +
        kCrLf +
        QStringLiteral("You may use it and pass it on freely, but you may not sell it.") + kCrLf +
        kCrLf + QStringLiteral("Made by Mirrowen.") + kCrLf + kCrLf +
        QStringLiteral("You have used this tool ") + QString::number(state_.useCounter) +
        (state_.useCounter == 1 ? QStringLiteral(" time.") : QStringLiteral(" times."));
    platform::Ui().MessageBox(this, text, QStringLiteral("About Reelkin"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Information);
    // An empty target is the maker's home page; with none, there is nothing to be online for.
    if (!mMain::HomePage().isEmpty() && mMain::IsOnline()) mMain::ShellOpen(QString());
}

namespace {
// Opens `target` with the desktop's default action; when the desktop does not take it, says so,
// naming the target (`what` says what it is) and why.
void OpenOrSayWhy(QWidget* owner, const QString& what, const QString& target) {
    if (platform::Ui().OpenWithDesktop(QUrl::fromLocalFile(target))) return;
    const QString why = platform::KindOf(target) == platform::PathKind::Missing
                            ? QStringLiteral("it does not exist.")
                            : QStringLiteral("the desktop has no program set to open it.");
    platform::Ui().MessageBox(owner,
                              QStringLiteral("The %1 \"%2\" could not be opened: ").arg(what, target) +
                                  why,
                              platform::ApplicationTitle(), platform::MessageButtons::Ok,
                              platform::MessageIcon::Exclamation);
}
}  // namespace

void frmReelkin::cmdView_Click() {
    OpenOrSayWhy(this, QStringLiteral("video"), txtAVIFile_->text());
}

void frmReelkin::cmdExplore_Click() {
    const QString file = txtAVIFile_->text();
    const int separator = file.lastIndexOf(QLatin1Char('/'));
    if (separator < 0) return;  // a bare name has no folder to open
    const QString folder = separator == 0 ? QStringLiteral("/") : file.left(separator);
    OpenOrSayWhy(this, QStringLiteral("folder"), folder);
}

void frmReelkin::cmdPick_Click() {
    cCommonDialog::SaveFileArguments save;
    save.OverWritePrompt = true;
    save.Filter = QStringLiteral("AVI Files (*.AVI)|*.AVI|All Files (*.*)|*.*");
    save.FilterIndex = 1;
    // The folder of the current output file, where it names one; names here are
    // case-sensitive, so the extension added is the one the rest of the program uses.
    const QFileInfo current(txtAVIFile_->text());
    if (txtAVIFile_->text().contains(QLatin1Char('/')) && current.absoluteDir().exists())
        save.InitDir = current.absolutePath();
    save.DefaultExt = QStringLiteral("avi");
    save.Owner = this;
    cCommonDialog dialog;
    const bool chosen = dialog.VBGetSaveFileName(save);
    // A window manager may leave the window inactive once the dialog and its replace question
    // are gone, and the window's keys (Alt+N) would do nothing until a click.
    activateWindow();
    if (!chosen) {
        // A cancel says nothing; a name the dialog's record cannot hold is not dropped silently.
        if (uint32_t(dialog.ExtendedError()) == platform::dialogs::FNERR_BUFFERTOOSMALL) {
            platform::Ui().MessageBox(
                this,
                QStringLiteral("The file name chosen is longer than %1 characters. Choose a "
                               "shorter name or folder, or type the name into the box.")
                    .arg(platform::dialogs::kMaxPath),
                platform::ApplicationTitle(), platform::MessageButtons::Ok,
                platform::MessageIcon::Exclamation);
        }
        return;
    }
    txtAVIFile_->setText(save.Filename);
}

void frmReelkin::cmdPickSoundtrack_Click() {
    cCommonDialog::OpenFileArguments open;
    open.Filter = QStringLiteral(
        "Sound Files (*.wav;*.flac;*.mp3;*.ogg;*.oga;*.opus;*.m4a;*.aac)|"
        "*.wav;*.WAV;*.flac;*.FLAC;*.mp3;*.MP3;*.ogg;*.OGG;*.oga;*.opus;*.m4a;*.M4A;*.aac;*.AAC|"
        "All Files (*.*)|*.*");
    open.FilterIndex = 1;
    open.FileMustExist = true;
    open.HideReadOnly = true;
    const QFileInfo current(txtSoundtrack_->text());
    if (!txtSoundtrack_->text().isEmpty() && current.absoluteDir().exists())
        open.InitDir = current.absolutePath();
    open.Owner = this;
    cCommonDialog dialog;
    const bool chosen = dialog.VBGetOpenFileName(open);
    activateWindow();  // as after the output file's dialog
    if (chosen) txtSoundtrack_->setText(open.Filename);
}
