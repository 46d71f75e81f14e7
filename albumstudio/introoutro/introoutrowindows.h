#pragma once
// Windows of the intro and outro: the intro and outro dialog (TForm11, "片头片尾")
// with its intro page and its outro page, and the outro text dialog (TForm12,
// "修改内容"). Both are created once at start-up and keep their controls
// between showings. The album work is done by introoutro/introoutro.h; these
// windows drive the players and movies and show the outcome.

#include "pm/result.h"
#include "shell/filechooser.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TShockwaveFlash;
class TWindowsMediaPlayer;

namespace album {
class AlbumHost;
}

class TForm12;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(album::AlbumHost& host);

    // The outro text dialog that "修改内容" opens.
    void setTextDialog(TForm12* form12);

    QTabWidget* suiPageControl1 = nullptr;
    QWidget* introPage = nullptr;
    QWidget* outroPage = nullptr;
    QWidget* titlePage = nullptr;

    // Intro page.
    TWindowsMediaPlayer* WindowsMediaPlayer1 = nullptr;
    QLabel* Label2 = nullptr;           // intro name
    QLabel* Label4 = nullptr;           // intro length "MM:SS"
    QLabel* Label5 = nullptr;           // intro position "MM:SS"
    QPushButton* suiButton1 = nullptr;  // 导入片头
    QPushButton* suiButton5 = nullptr;  // 清除片头
    QPushButton* suiButton2 = nullptr;  // 播放
    QPushButton* suiButton3 = nullptr;  // 暂停
    QPushButton* suiButton4 = nullptr;  // 停止
    QPushButton* suiButton6 = nullptr;  // 退出

    // Outro page: the outro movie and, in the same place, the movie shown
    // while no valid outro is loaded.
    TShockwaveFlash* ShockwaveFlash1 = nullptr;
    TShockwaveFlash* ShockwaveFlash2 = nullptr;
    QPushButton* suiButton7 = nullptr;   // 导入片尾
    QPushButton* suiButton8 = nullptr;   // 清除片尾
    QPushButton* suiButton13 = nullptr;  // 修改内容
    QPushButton* suiButton9 = nullptr;   // 播放
    QPushButton* suiButton10 = nullptr;  // 暂停
    QPushButton* suiButton11 = nullptr;  // 停止
    QPushButton* suiButton12 = nullptr;  // 退出

    // Title page: the album's title and its second line, kept in the album
    // as they are typed.
    QPlainTextEdit* TitleMemo = nullptr;
    QPlainTextEdit* SubtitleMemo = nullptr;

    album::OpenDialog OpenDialog1;  // intro movies
    album::OpenDialog OpenDialog2;  // outro templates
    QTimer* Timer1 = nullptr;       // follows the intro's position, 1 ms

    // Imports the intro movie `path` as the import command does after its
    // chooser, with its messages.
    void importIntroFile(const QString& path);

public slots:
    void suiButton1Click();
    void suiButton5Click();
    void suiButton2Click();
    void suiButton3Click();
    void suiButton4Click();
    void suiButton6Click();
    void Timer1Timer();
    void suiButton7Click();
    void suiButton8Click();
    void suiButton13Click();
    void suiButton9Click();
    void suiButton10Click();
    void suiButton11Click();
    void suiButton12Click();
    void suiPageControl1Click();
    void FormShow();
    // Runs when the dialog closes, however it is closed; never refuses.
    bool FormCloseQuery();
    // After the outro texts were edited: the outro plays from its still.
    void outroTextsSaved();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QList<QPushButton*> introButtons() const;
    void setIntroButtonsEnabled(bool enabled);
    // Shows the movie for "no valid outro" and stops the outro movie.
    void showNoOutro();
    void showOutro();
    // Stops the timer, both intro players and both movies.
    void stopEverything();
    // The dialog's intro player and the main window's intro player back at
    // the intro in force (stopped), after a movie that could not be measured.
    void restoreIntroPlayers();

    album::AlbumHost& host_;
    TForm12* form12_ = nullptr;
    bool closing_ = false;
};

class TForm12 : public QDialog {
    Q_OBJECT
public:
    explicit TForm12(album::AlbumHost& host);

    // Fills the two memos from the outro text files.
    void loadTexts();

    QTabWidget* suiPageControl1 = nullptr;
    QPlainTextEdit* suiMemo1 = nullptr;
    QPlainTextEdit* suiMemo2 = nullptr;

public slots:
    // Writes both memos back to the outro text files.
    void FormClose();

signals:
    void textsSaved();

protected:
    void done(int result) override;

private:
    album::AlbumHost& host_;
};
