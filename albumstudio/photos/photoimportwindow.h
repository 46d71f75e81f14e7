#pragma once
// TMainForm: the photo import window. Shown modally in import mode, it lists
// the chosen photos in the album's tables, renders each into its normalised
// work file, and closes itself.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class TForm1;

class TMainForm : public QDialog {
    Q_OBJECT
public:
    explicit TMainForm(TForm1* mainWindow);

    // The files of the next run, in the chooser's order.
    void setFiles(const QStringList& files) { files_ = files; }
    // The files of the last run that could not be read as photos (each got the
    // generic picture), as the user chose them.
    const QStringList& unreadableFiles() const { return unreadable_; }

    QLabel* Label1 = nullptr;
    QProgressBar* suiProgressBar1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // path of the photo to render
    QLineEdit* Edit2 = nullptr;  // its position - 1
    QTimer* Timer1 = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void Timer1Timer();
    // Renders the photo named by Edit1 into work file Edit2 + 1.
    void NormalisePhoto();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm1* main_;
    QStringList files_;
    QStringList unreadable_;
    QString renderingSource_;  // as chosen (before a root-folder copy)
};
