#pragma once
// Windows of the music and sync features: the music analysis progress (TForm4)
// and the sync mode dialog (TForm8).

#include "music/musiclist.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TWindowsMediaPlayer;

namespace album {
class AlbumHost;
}

// The music analysis: shown (modal) while every song of the music list is
// measured through the music player.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(album::AlbumHost& host);

    // Shows the window, measures every row with `player` (muted meanwhile,
    // each song waited for at most kSongLengthWaitMs), stops the player,
    // unmutes it and closes. The album state holds the new lengths after.
    album::MusicAnalysis AnalyseMusic(TWindowsMediaPlayer& player);

    QLabel* Label1 = nullptr;
    QProgressBar* suiProgressBar1 = nullptr;

private:
    album::AlbumHost& host_;
};

// The sync mode dialog.
class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(album::AlbumHost& host);

    QTabWidget* suiPageControl1 = nullptr;
    QRadioButton* suiRadioButton1 = nullptr;  // SyncTemplateLength
    QRadioButton* suiRadioButton2 = nullptr;  // SyncPhotoLength
    QRadioButton* suiRadioButton3 = nullptr;  // SyncMusicLength
    QPushButton* suiButton1 = nullptr;        // 确定
    QPushButton* suiButton2 = nullptr;        // 取消

public slots:
    void suiButton1Click();
    void suiButton2Click();
    void suiRadioButton3Click();

private:
    album::AlbumHost& host_;
};
