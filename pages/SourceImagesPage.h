#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class frmReelkin;

// The source-images page of the wizard: the folder box with its browse button, the status
// line and the folder preview, all inside the window's page container picTab(2), and the
// check that Next runs before it leaves the page.
class SourceImagesPage : public QObject {
    Q_OBJECT

public:
    // Creates the page's controls inside `picTab2`. The window owns the page and outlives it.
    SourceImagesPage(QWidget* picTab2, frmReelkin& window);
    ~SourceImagesPage() override;

    QLineEdit* txtDirectory() const { return txtDirectory_; }
    QComboBox* cboImageSource() const { return cboImageSource_; }

    // Shows the busy state, rebuilds and paints the folder preview and sets imagesChecked.
    void CheckIt();
    // The page check: passes when the folder box names an existing folder.
    bool CheckSourcePage(QString& message, QWidget*& control);

    // Shows the folder panel and hides the picture-strip panel (the source list's selection).
    void cboImageSource_Click();

private:
    void CreateControls(QWidget* picTab2);

    frmReelkin& window_;
    QComboBox* cboImageSource_ = nullptr;
    QLineEdit* txtDirectory_ = nullptr;
    QWidget* pnlImageSource0_ = nullptr;
    QWidget* pnlImageSource1_ = nullptr;
    QWidget* picStripPreview_ = nullptr;
    QWidget* picDirectoryPreview_ = nullptr;
    QPushButton* cmdPickDirectory_ = nullptr;
    QLabel* Label2_ = nullptr;
};
