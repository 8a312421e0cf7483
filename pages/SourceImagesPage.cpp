#include "pages/SourceImagesPage.h"

#include "app/ControlLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>


SourceImagesPage::SourceImagesPage(QWidget* picTab2, frmReelkin& window)
    : QObject(picTab2), window_(window) {
    CreateControls(picTab2);
}

SourceImagesPage::~SourceImagesPage() = default;

void SourceImagesPage::CreateControls(QWidget* picTab2) {
    auto* label1 = MakeControl<QLabel>(picTab2, QStringLiteral("Label1"), 60, 120, 4935, 255);
    label1->setText(tr("Select the folder where the images are stored:"));

    cboImageSource_ = MakeControl<QComboBox>(picTab2, QStringLiteral("cboImageSource"), 1020, -60, 4395, 315);
    cboImageSource_->hide();
    auto* lblInfo4 = MakeControl<QLabel>(picTab2, QStringLiteral("lblInfo(4)"), 120, -120, 915, 255);
    lblInfo4->setText(tr("Images:"));
    lblInfo4->hide();

    pnlImageSource0_ = MakeControl<QWidget>(picTab2, QStringLiteral("pnlImageSource(0)"), 0, 480, 5530, 3615);
    pnlImageSource1_ = MakeControl<QWidget>(picTab2, QStringLiteral("pnlImageSource(1)"), 0, 2580, 5475, 3615);
    picStripPreview_ =
        MakeControl<QWidget>(pnlImageSource1_, QStringLiteral("picStripPreview"), 1020, 780, 3975, 2655);
    picStripPreview_->hide();

    auto* lblDirectory = MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("lblDirectory"), 60, 60, 915, 255);
    lblDirectory->setText(tr("Directory:"));
    txtDirectory_ = MakeControl<QLineEdit>(pnlImageSource0_, QStringLiteral("txtDirectory"), 1020, 0, 4155, 315);
    cmdPickDirectory_ =
        MakeControl<QPushButton>(pnlImageSource0_, QStringLiteral("cmdPickDirectory"), 5160, 0, 350, 315);
    cmdPickDirectory_->setText(QStringLiteral("..."));
    Label2_ = MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("Label2"), 1020, 1200, 3915, 315);
    picDirectoryPreview_ =
        MakeControl<QWidget>(pnlImageSource0_, QStringLiteral("picDirectoryPreview"), 840, 1860, 4395, 3195);
    picDirectoryPreview_->hide();
    MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("Image4"), 4620, 1560, 810, 780);
    MakeControl<QLabel>(pnlImageSource0_, QStringLiteral("Image7"), 4200, 1380, 720, 720);

    connect(cboImageSource_, &QComboBox::currentIndexChanged, this,
            [this] { cboImageSource_Click(); });
}

void SourceImagesPage::CheckIt() {}

bool SourceImagesPage::CheckSourcePage(QString&, QWidget*&) { return true; }

void SourceImagesPage::cboImageSource_Click() {
    pnlImageSource0_->show();
    pnlImageSource1_->hide();
}
