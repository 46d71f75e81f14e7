#pragma once
// TMainForm: the photo import window. Shown modally in import mode, it runs
// the import (album::ImportPhotos), showing its progress and each new row, and
// closes itself.

#include "photos/photoimport.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
namespace album {
class AlbumHost;
}

class TMainForm : public QDialog {
    Q_OBJECT
public:
    explicit TMainForm(album::AlbumHost& host);

    // The files of the next run, in the chooser's order.
    void setFiles(const QStringList& files) { files_ = files; }
    // The files of the last run that could not be read as photos (each got the
    // generic picture) or were cut short, as the user chose them.
    const album::ImportProblems& problems() const { return problems_; }

    QLabel* Label1 = nullptr;
    QProgressBar* suiProgressBar1 = nullptr;
    // Mirrors of the import's progress, for display only: the path of the
    // photo being rendered and its row.
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    album::AlbumHost& host_;
    QStringList files_;
    album::ImportProblems problems_;
};
