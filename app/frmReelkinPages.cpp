// SPDX-License-Identifier: GPL-3.0-or-later
// Page changes, the page checks and the summary of the last page.
#include "run/MainPageRules.h"
#include "app/frmReelkin.h"
#include "avi/cAVICreator.h"
#include "forms/PathHelpers.h"
#include "pages/SourceImagesPage.h"
#include "pages/VideoColourPage.h"
#include "platform/core/ProgramInfo.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/UserInterface.h"
#include "platform/vfw/AviOutput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

void frmReelkin::ChangePage(int32_t direction) {
    int32_t newPage = state_.currentPage - 1;
    if (direction != -1) {
        QString message;
        QWidget* control = nullptr;
        if (!CheckPage(state_.currentPage, message, control)) {
            if (control) control->setFocus();
            if (state_.renameRequested) message = QStringLiteral("Please change the filename.");
            platform::Ui().MessageBox(this, message, platform::ApplicationTitle(),
                                      platform::MessageButtons::Ok,
                                      platform::MessageIcon::Information);
            // Where the box's closing left it, the focus goes back to the control to mend.
            if (control) control->setFocus();
            return;
        }
        newPage = state_.currentPage + 1;
    }
    if (newPage == state_.currentPage || newPage < 0 || newPage >= state_.pageCount) return;

    platform::PictureBox* page = picTab(newPage);
    page->setGeometry(picTab(0)->geometry());
    page->SetBorder(false);
    page->show();
    if (newPage == 3) ShowSummary();
    if (state_.currentPage >= 0) picTab(state_.currentPage)->hide();

    state_.currentPage = newPage;
    lblStage_->setText(state_.stageTitles.at(size_t(newPage)));
    cmdBack_->setEnabled(state_.currentPage > 0);
    cmdNext_->setEnabled(state_.currentPage < state_.pageCount - 1);

    if (newPage == 2) {
        lblInfo(11)->show();
        cmdCreate_->show();
        ClearProgress();
        if (!txtDirectory()->text().isEmpty() && !state_.imagesChecked) sourcePage_->CheckIt();
    }
}

bool frmReelkin::CheckPage(int32_t pageIndex, QString& message, QWidget*& control) {
    switch (pageIndex) {
        case 0: return CheckMainPage(message, control);
        case 1:
            if (!videoPage_->CheckVideoPage(message, control)) return false;
            // The folder page previews the first frame as the run will make it.
            sourcePage_->SetFrameFit(FrameFit(videoPage_->Fit(), videoPage_->FrameSize()));
            return true;
        case 2:
            return sourcePage_->CheckSourcePage(message, control) &&
                   CheckSourcePictures(message, control);
        default: return true;
    }
}

bool frmReelkin::CheckMainPage(QString& message, QWidget*& control) {
    if (txtAVIFile_->text().isEmpty()) {
        message = QStringLiteral("Must choose a file name to write to.");
        control = txtAVIFile_;
        return false;
    }
    const std::optional<int32_t> duration = FrameDurationFromText(txtFrameDuration_->text());
    state_.renameRequested = false;
    if (!duration) {
        // Whatever was typed, the range says what to type: the durations an AVI holds exactly.
        message = QStringLiteral("The frame duration must be %1.").arg(FrameDurationRange());
        control = txtFrameDuration_;
        return false;
    }

    if (IsBlankFileName(txtAVIFile_->text())) {
        message = QStringLiteral("The file name is only blanks: type a name for the AVI file.");
        control = txtAVIFile_;
        return false;
    }

    txtAVIFile_->setText(CompleteAviFileName(txtAVIFile_->text(), platform::VaneAviFolder()));
    // What would fail only at Create (or after the last frame) is said here.
    if (const QString reason = platform::vfw::AviOutput::WhyNotWritable(txtAVIFile_->text());
        !reason.isEmpty()) {
        message = QStringLiteral("The AVI cannot be written: ") + reason + QStringLiteral(".") +
                  kCrLf + QStringLiteral("Choose another file name or folder.");
        control = txtAVIFile_;
        return false;
    }
    // A soundtrack named must be a file: what it holds is read at Create, before anything is
    // written.
    const QString soundtrack = txtSoundtrack_->text().trimmed();
    if (!soundtrack.isEmpty() && !FileExists(soundtrack)) {
        message = QStringLiteral("The soundtrack \"%1\" is not a file.").arg(soundtrack) +
                  kCrLf + QStringLiteral("Choose a sound file, or leave the box empty.");
        control = txtSoundtrack_;
        return false;
    }
    aviWriter().SetSoundtrack(soundtrack);
    const QString name = ExtractFile(txtAVIFile_->text());
    aviWriter().SetFilename(txtAVIFile_->text());
    aviWriter().SetName(name);
    aviWriter().SetFrameDuration(*duration);

    // A file that appears after this check is never replaced: only one the user agreed to.
    aviWriter().SetReplaceExisting(false);
    if (!FileExists(aviWriter().Filename())) return true;
    if (AgreesToOverwrite(name)) {
        aviWriter().SetReplaceExisting(true);
        return true;
    }
    // The name is what to change: the focus goes there (not to where Next was pressed from).
    state_.renameRequested = true;
    control = txtAVIFile_;
    return false;
}

bool frmReelkin::AgreesToOverwrite(const QString& name) {
    return platform::Ui().MessageBox(
               this,
               QStringLiteral("This file already exists.") + kCrLf +
                   QStringLiteral("Do you want to overwrite the file: ") + name +
                   QStringLiteral(" ?"),
               QStringLiteral("File Already Exist"), platform::MessageButtons::YesNo,
               platform::MessageIcon::Information) == platform::MessageAnswer::Yes;
}

void frmReelkin::ShowSummary() {
    cAVICreator& writer = aviWriter();
    const QStringList lines{
        QStringLiteral("File: ") + writer.Filename(),
        QStringLiteral("Name: ") + ExtractBaseName(writer.Filename()),
        QStringLiteral("Frame Length: ") + QString::number(writer.FrameDuration()),
        QStringLiteral("Bits/pixel: ") + QString::number(writer.bitsPerPixel()),
        QStringLiteral("Handler: ") + cboHandler()->currentText() + QLatin1Char(' ') +
            cAVICreator::FourCCToString(writer.VideoHandlerFourCC()),
        videoPage_->FrameSummary(),
        QStringLiteral("Image source: ") + QStringLiteral("Directory "),
        QLatin1Char('\t') + txtDirectory()->text()};
    // Ours: the soundtrack, where there is one.
    const QStringList sound =
        writer.Soundtrack().isEmpty()
            ? QStringList()
            : QStringList{QStringLiteral("Soundtrack: ") + ExtractFile(writer.Soundtrack())};
    lblSummary_->setText((lines + sound).join(kCrLf));
}
