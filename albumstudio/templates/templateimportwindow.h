#pragma once
// TForm14: the template import's progress window. Shown modally by the main
// window's "导入模板"; its timers carry the import and close it.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
namespace album {
class AlbumHost;
}

class TForm14 : public QDialog {
    Q_OBJECT
public:
    explicit TForm14(album::AlbumHost& host);

    // The template chosen for the next run.
    void setTemplatePath(const QString& path) { templatePath_ = path; }

    QLabel* Label1 = nullptr;
    QPlainTextEdit* suiMemo1 = nullptr;
    QProgressBar* suiProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;

public slots:
    void FormShow();
    void FormActivate();
    void Timer1Timer();  // the import
    void Timer2Timer();  // the progress animation
    void Timer3Timer();  // closes the window

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The invalid-template ending: message, commands back on, window closes.
    void refuse(const QString& message);

    album::AlbumHost& host_;
    QString templatePath_;
};
