#pragma once
// The progress windows of photo deletion. Each does its work when shown
// modally, then closes itself one second later.

#include <QDialog>

class QProgressBar;
class QTimer;
namespace album {
class AlbumHost;
}

// Common frame: caption, progress bar, the closing timer.
class DeleteProgressWindow : public QDialog {
    Q_OBJECT
public:
    DeleteProgressWindow(album::AlbumHost& host, const QString& objectName, const QString& caption);

    QProgressBar* suiProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    virtual void FormActivate() = 0;
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    // DeletePhotoAt with this window's progress bar, pumping events after each
    // rename.
    void deleteRow(int row);
    album::AlbumHost& host_;
};

// Deletes the selected row of the photo list.
class TForm5 : public DeleteProgressWindow {
    Q_OBJECT
public:
    explicit TForm5(album::AlbumHost& host);
public slots:
    void FormActivate() override;
};

// Deletes every photo file.
class TForm6 : public DeleteProgressWindow {
    Q_OBJECT
public:
    explicit TForm6(album::AlbumHost& host);
public slots:
    void FormActivate() override;
};

// Deletes the photo at the album's DeleteIndex (the page strip's slot).
class TForm7 : public DeleteProgressWindow {
    Q_OBJECT
public:
    explicit TForm7(album::AlbumHost& host);
public slots:
    void FormActivate() override;
};
