#pragma once
// Windows of the lyrics: the lyric import dialog (TForm15, "导入歌词") and the
// lyric style dialog (TForm16, "调整歌词"). Both are created once at start-up
// and keep their controls between showings. The album work (reading LRC
// files, the lyric list, the style values) is done by lyrics/lyrictimeline.h
// and lyrics/lyricstyle.h; these windows drive the lyric preview movie and a
// song player and show the outcome.

#include "lyrics/lyricstyle.h"
#include "shell/filechooser.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
class TShockwaveFlash;
class TWindowsMediaPlayer;

namespace album {
class AlbumHost;
}

class TForm16;

class TForm15 : public QDialog {
    Q_OBJECT
public:
    explicit TForm15(album::AlbumHost& host);

    // The style dialog that "调整歌词" opens; its changes show on the preview.
    void setStyleDialog(TForm16* form16);
    // Readies the dialog for showing: the songs to choose from, the lyric
    // preview loaded afresh with its placeholder line, the lyric choices.
    // False, with the message shown, when there are no songs.
    bool prepareOpening();

    QPushButton* suiButton1 = nullptr;  // 导入歌词
    QPushButton* suiButton2 = nullptr;  // 删除歌词
    QPushButton* suiButton4 = nullptr;  // 调整歌词
    QPushButton* suiButton5 = nullptr;  // 播放歌词
    QPushButton* suiButton6 = nullptr;  // 停止播放
    QPushButton* suiButton3 = nullptr;  // 返回
    QComboBox* suiComboBox1 = nullptr;  // 选择歌曲
    QComboBox* suiComboBox2 = nullptr;  // 选择歌词
    QTabWidget* suiPageControl1 = nullptr;
    TShockwaveFlash* ShockwaveFlash1 = nullptr;  // the lyric preview
    // Plays the chosen song while the lyric follows it (hidden).
    TWindowsMediaPlayer* WindowsMediaPlayer1 = nullptr;
    album::OpenDialog OpenDialog1;
    QTimer* Timer1 = nullptr;  // follows the song's position, 1 ms

    // Sets `name` to `value` on the lyric preview and redraws it.
    void setPreviewVariable(const QString& name, const QString& value);
    // Shows the preview's variables: its last frame, then its first.
    void RedrawMovie();

    // Imports `files` as the import command does after its chooser, with
    // its messages.
    void importLyricFiles(const QStringList& files);

public slots:
    void suiButton1Click();
    void suiButton2Click();
    void suiButton4Click();
    void suiButton5Click();
    void suiButton6Click();
    void suiButton3Click();
    void Timer1Timer();
    // Runs when the dialog closes, however it is closed; never refuses.
    bool FormCloseQuery();

protected:
    void done(int result) override;

private:
    QList<QWidget*> playLockedControls() const;
    // The lyric choice box from the lyric list, item 0 chosen.
    void showLyricChoices();
    // The lyric-list row of the lyric chosen in "选择歌词"; -1 for none.
    qsizetype chosenLyricRow() const;

    album::AlbumHost& host_;
    TForm16* form16_ = nullptr;
    QString shownLine_;
};

class TForm16 : public QDialog {
    Q_OBJECT
public:
    explicit TForm16(album::AlbumHost& host);

    // Sets the controls from the album's lyric style (no change is stored).
    void showStyle();

    QTabWidget* suiPageControl1 = nullptr;
    QRadioButton* suiRadioButton1 = nullptr;  // 歌词居左
    QRadioButton* suiRadioButton2 = nullptr;  // 歌词居中
    QRadioButton* suiRadioButton3 = nullptr;  // 歌词居右
    QComboBox* suiComboBox2 = nullptr;        // colours
    QCheckBox* OutlineCheckBox = nullptr;     // 歌词描边, below the colours
    QRadioButton* suiRadioButton6 = nullptr;  // 标准
    QRadioButton* suiRadioButton7 = nullptr;  // 粗体
    QCheckBox* suiCheckBox1 = nullptr;        // 斜体
    QCheckBox* suiCheckBox2 = nullptr;        // 下划线
    QComboBox* suiComboBox1 = nullptr;        // sizes "3" ... "80"
    QSlider* suiTrackBar1 = nullptr;          // 左右移动, shown only
    QSlider* suiTrackBar2 = nullptr;          // 上下移动, shown only
    QWidget* movePage = nullptr;              // 歌词移动, disabled

public slots:
    void suiRadioButton1Click();
    void suiRadioButton2Click();
    void suiRadioButton3Click();
    void suiRadioButton6Click();
    void suiRadioButton7Click();
    void suiCheckBox1Click();
    void suiCheckBox2Click();
    void suiComboBox1Change();
    void suiComboBox2Change();
    void OutlineCheckBoxClick();

signals:
    // A style value changed: the variable to set on the lyric preview.
    void lyricVariableChanged(const QString& name, const QString& value);

private:
    void changed(const album::FlashVariable& variable);

    album::AlbumHost& host_;
};
