#pragma once
// Windows of video production: the production window (TfrmMain), the TV
// standard dialog (TForm9), the finished dialog (TForm10) and the picture
// clarity dialog (TForm17). The windows are created once at start-up and
// keep their controls' state between uses.
//
// The production window drives one album::production::Production from its
// timers: Timer2 prepares, Timer3 fills the lists and runs the conversion
// (one blocking library call that calls back on this thread; the callbacks
// process events, so the window repaints and its stop button works).

#include "production/launch.h"
#include "production/production.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace album {
class AlbumHost;
}
namespace album::production {
class ConversionLibrary;
}  // namespace album::production

class TfrmMain : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMain(album::AlbumHost& host);
    ~TfrmMain() override;

    // The library the next productions use (the real one unless a test puts
    // a double in its place).
    void setConversionLibrary(album::production::ConversionLibrary& library) { library_ = &library; }

    // Prepares one production of `plan` at `pictureClarity`: the output path
    // in edVideoOut and edAudioOut, the progress bars, the timers enabled.
    // The caller then shows the window modally.
    void Setup(album::production::LaunchPlan plan, const QString& pictureClarity);
    // After the modal window has closed: the production's outcome is settled
    // and its objects released. Returns what the finished dialog says.
    album::production::FinishedReport Finish();

    // The production of the current use, or nullptr.
    album::production::Production* production() const { return production_.get(); }
    // The log, at most 32000 lines.
    void AppendLogLine(const QString& line);
    void ClearLog();
    void SetPanelControlsEnabled(bool enabled);

    // Visible controls.
    QPushButton* suiButton1 = nullptr;        // 停止制作
    QProgressBar* suiProgressBar1 = nullptr;  // captured frames
    QProgressBar* suiProgressBar2 = nullptr;  // activity indicator
    QLabel* StatusLabel = nullptr;            // the outcome in plain words, when the window stays open
    // The time since the production started and the conversion's estimate of
    // the time left (the estimate the command line's progress line shows).
    QLabel* TimeLabel = nullptr;
    QLineEdit* LRC_text = nullptr;  // hidden: the lyric key
    QLineEdit* edit3 = nullptr;     // hidden: the lyric clock

    // The hidden panel: the conversion's parameters, inputs and log.
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* edVideoIn = nullptr;
    QLineEdit* edAudioIn = nullptr;
    QLineEdit* edVideoOut = nullptr;
    QLineEdit* edAudioOut = nullptr;
    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QCheckBox* chkKeepDuration = nullptr;
    QListWidget* lstProgress = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnBrowseVideoIn = nullptr;
    QPushButton* btnBrowseAudioIn = nullptr;
    QPushButton* btnBrowseVideoOut = nullptr;
    QPushButton* btnBrowseAudioOut = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;

public slots:
    void suiButton1Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void btnStopClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The stop command: stops the production, closes the window (at once,
    // or when the conversion returns).
    void stopProduction();
    void requestClose();
    void showOutcome();
    void showLyricClock();
    void showTimes(const QString& timeLeft);

    album::AlbumHost& host_;
    album::production::ConversionLibrary* library_ = nullptr;
    std::unique_ptr<album::production::Production> production_;
    QImage frameImage_;
    QElapsedTimer elapsed_;
    bool converting_ = false;
    bool closeRequested_ = false;
    bool closing_ = false;
};

class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(album::AlbumHost& host);

    QRadioButton* suiRadioButton1 = nullptr;  // PAL 电视制式
    QRadioButton* suiRadioButton2 = nullptr;  // NTSC电视制式
    // The DVD's display shape, on a page of its own.
    QRadioButton* AspectStandardRadio = nullptr;  // 4:3 标准
    QRadioButton* AspectWideRadio = nullptr;      // 16:9 宽屏
    QPushButton* suiButton1 = nullptr;            // 确定
    QPushButton* suiButton2 = nullptr;            // 取消

public slots:
    void suiButton1Click();
    void suiButton2Click();

private:
    album::AlbumHost& host_;
};

// The finished dialog: says how the production ended (made, stopped with
// the shorter video kept, or failed and why), names the file and offers to
// open its folder when there is one.
class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(album::AlbumHost& host);

    // Sets the caption, the text and the folder button for one production.
    void ShowReport(const album::production::FinishedReport& report);

    QLabel* Label1 = nullptr;
    QPushButton* suiButton1 = nullptr;        // 确定
    QPushButton* OpenFolderButton = nullptr;  // 打开所在文件夹

public slots:
    // Opens the output's folder in the desktop's file manager.
    void OpenFolderButtonClick();

private:
    album::AlbumHost& host_;
    QString folder_;
};

class TForm17 : public QDialog {
    Q_OBJECT
public:
    explicit TForm17(album::AlbumHost& host);

    // The album's picture clarity: "qing_xi", "gao_qing_xi",
    // "chao_gao_qing_xi", or a 16:9 frame; the choices set it.
    QString pictureClarity() const;
    // Checks the choice of `clarity`.
    void ShowClarity(const QString& clarity);

    QRadioButton* suiRadioButton1 = nullptr;  // 标准画面
    QRadioButton* suiRadioButton2 = nullptr;  // 清晰画面
    QRadioButton* suiRadioButton3 = nullptr;  // 高清晰画面
    QRadioButton* Hd720Radio = nullptr;       // 高清 720p (16:9)
    QRadioButton* Hd1080Radio = nullptr;      // 全高清 1080p (16:9)
    QLineEdit* Edit1 = nullptr;               // hidden: the clarity

private:
    album::AlbumHost& host_;
};
