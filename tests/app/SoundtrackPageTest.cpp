// SPDX-License-Identifier: GPL-3.0-or-later
// The soundtrack box of page 0 through the real window: its picker, its check on Next, the
// settings store, the summary, and a run that puts the sound under the pictures.
#include "tests/app/CreationRunFixtures.h"
#include "tests/app/RunWindow.h"
#include "tests/app/WizardFixture.h"
#include "tests/dialogs/ScriptedDialog.h"
#include "tests/support/SoundFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>

namespace wizardtest {
namespace {

using SoundtrackPageTest = WizardTest;

// Follows a soundtrack from the box on page 0 to the finished AVI, with short generated sine tones
// as sound files. The fixture tests start windows over one settings store and cover the picker,
// what is remembered between windows and what Next refuses. The last test builds its own window,
// walks it to page 3, creates the video and has ffprobe measure the audio stream.
QString MakeTone(const QString& name, double seconds) {
    return soundfixtures::MakeSound(
        name, QStringLiteral("sine=sample_rate=22050:duration=%1").arg(seconds));
}


TEST_F(SoundtrackPageTest, ThePickerOpensASoundFileIntoTheBox) {
    const QString tone = MakeTone("tone.wav", 0.2);
    ASSERT_FALSE(tone.isEmpty());
    frmReelkin& window = Start();
    EXPECT_TRUE(window.txtSoundtrack()->text().isEmpty());  // no sound by default
    // The handler is only queued here; it runs when the click below opens the dialog, stands in
    // for the user and returns the dialog's result. It serves one dialog, so the second click
    // finds none queued and ends as a cancel.
    ui_.QueueDialog(On<QFileDialog>([&](QFileDialog& files) {
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
        EXPECT_TRUE(files.nameFilters().value(0).startsWith("Sound Files ("))
            << files.nameFilters().join("; ").toStdString();
        EXPECT_TRUE(files.nameFilters().value(0).contains("*.mp3"));
        EXPECT_EQ(files.parentWidget(), &window);
        files.selectFile(tone);
        return int(QDialog::Accepted);
    }));
    window.cmdPickSoundtrack()->click();
    EXPECT_EQ(ui_.DialogCount(), 1);
    EXPECT_EQ(window.txtSoundtrack()->text(), tone);
    EXPECT_EQ(window.State().currentPage, 0);

    window.cmdPickSoundtrack()->click();  // cancelled: the box keeps its file
    EXPECT_EQ(window.txtSoundtrack()->text(), tone);
}

TEST_F(SoundtrackPageTest, IsRememberedAsItsOwnKeyOnlyOnceOneIsChosen) {
    frmReelkin& first = Start();
    first.cmdCancel()->click();
    // The fallback "absent" tells a key that was never written from one stored as an empty text,
    // which would come back as "".
    EXPECT_EQ(platform::GetSetting("Mirrowen", "Reelkin", "Soundtrack", "absent"), "absent");

    const QString tone = MakeTone("tone.flac", 0.2);
    frmReelkin& second = Start();
    second.txtSoundtrack()->setText(tone);
    second.cmdCancel()->click();
    EXPECT_EQ(Setting("Soundtrack"), tone);

    frmReelkin& third = Start();
    EXPECT_EQ(third.txtSoundtrack()->text(), tone);
    third.txtSoundtrack()->clear();  // cleared, it stays cleared
    third.cmdCancel()->click();
    // Setting the box to empty must override the tone stored by the second window. A null and an
    // empty QString compare equal, so either form passes.
    EXPECT_EQ(Start().txtSoundtrack()->text(), QString());
}

TEST_F(SoundtrackPageTest, NextRefusesASoundtrackThatIsNotAFile) {
    const QString folder = testenv::MakeFolder("not a file");
    frmReelkin& window = Start();
    // Two ways of not being a file: a path that exists but is a folder, and one where nothing
    // exists. The records are cleared on each pass so that the count of one message holds for the
    // second path too.
    for (const QString& given : {folder, testenv::Sandbox() + "/missing.wav"}) {
        ui_.ClearRecords();
        window.txtSoundtrack()->setText(given);
        NextFromPage0(testenv::MakeFolder("films") + "/clip.avi", "100");
        EXPECT_EQ(window.State().currentPage, 0);
        ASSERT_EQ(ui_.Messages().size(), 1u);
        EXPECT_TRUE(ui_.Messages()[0].text.startsWith(
            QStringLiteral("The soundtrack \"%1\" is not a file.").arg(given)))
            << ui_.Messages()[0].text.toStdString();
    }
}

}  // namespace
}  // namespace wizardtest

namespace {

using namespace runwindow;

// Create with a soundtrack: the summary names it, and the AVI holds the sound under the frames.
TEST(SoundtrackRun, TheSummaryNamesTheSoundAndTheAviHoldsIt) {
    const QString tone = wizardtest::MakeTone("music.wav", 5);
    ASSERT_FALSE(tone.isEmpty());
    const QString folder = testenv::MakeFolder("pictures");
    runfixtures::WritePictures(folder, runfixtures::NumberedNames(4, ".bmp"));
    // Declared before the window so that it is destroyed after it.
    platform::ScriptedUserInterface ui;
    frmReelkin window(folder);
    window.Load();
    const QString output = testenv::MakeFolder("out") + "/clip.avi";
    window.txtAVIFile()->setText(output);
    window.txtFrameDuration()->setText("250");
    window.txtSoundtrack()->setText(tone);
    for (int page = 0; page < 3; ++page) window.ChangePage(+1);
    // A page that refuses its input keeps the wizard where it is, so this catches a failed check
    // on the way before the summary is read.
    ASSERT_EQ(window.State().currentPage, 3);
    EXPECT_TRUE(window.lblSummary()->text().endsWith("\r\nSoundtrack: music.wav"))
        << window.lblSummary()->text().toStdString();
    ui.ClearRecords();
    window.cmdCreate_Click();
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back().text, kSuccess);
    EXPECT_EQ(runfixtures::FrameCount(output), 4);
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                            "stream=codec_name,sample_rate,nb_frames", "-of", "csv=p=0", output});
    ASSERT_TRUE(probe.waitForFinished(60000));
    // Four frames of 250 ms last 1 second, and 1 second at 22050 Hz is 22050 samples. The tone
    // lasts 5 seconds, or 110250 samples, so this count also shows that the sound is cut to the
    // length of the pictures.
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "pcm_s16le,22050,22050");
}

}  // namespace
