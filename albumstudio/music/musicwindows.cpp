/*
 * Builds the two modal dialogs of the music features and drives them from the album host's state.
 * TForm4 sizes its progress bar to the music list and shows itself. It then lets
 * album::AnalyseMusic measure each song through the player, with a pump that keeps the window
 * painted and a callback that advances the bar. Afterwards it stops and unmutes the player and
 * hides. TForm8 turns its checked radio button into a sync mode and hands it to
 * album::ApplySyncMode with the effects movie's frame count. It then either shows the album length
 * and accepts, or shows the refusal and falls back to the first button.
 */
#include "music/musicwindows.h"

#include "media/mediaplayer.h"
#include "music/playermeasure.h"
#include "music/synclength.h"
#include "pm/message.h"
#include "preview/previewarea.h"
#include "shell/albumhost.h"
#include "shell/panels.h"
#include "swf/flashcontrol.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TForm4::TForm4(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("正在分析音乐,请稍后..."));
    setModal(true);
    setFixedSize(518, 213);
    Label1 = album::makeNamed<QLabel>(this, "Label1");
    Label1->setText(QStringLiteral("正在分析音乐,可能会花一点时间,请耐心等待..."));
    Label1->setGeometry(24, 48, 470, 24);
    suiProgressBar1 = album::makeNamed<QProgressBar>(this, "suiProgressBar1");
    suiProgressBar1->setGeometry(24, 96, 470, 24);
}

album::MusicAnalysis TForm4::AnalyseMusic(TWindowsMediaPlayer& player) {
    album::AlbumState& state = host_.state();
    // One step per song, because the callback below sets the count of finished songs, so the bar
    // is full after the last one. An empty list gives the range 0 to 0, which QProgressBar draws
    // as a busy indicator.
    suiProgressBar1->setRange(0, int(state.music.size()));
    suiProgressBar1->setValue(0);
    show();
    // Repaints and timers run, but clicks and keys stay queued, so the user cannot act while songs
    // are measured. The same pump also runs inside each song's wait.
    const auto pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    pump();
    const album::MusicAnalysis analysis =
        album::AnalyseMusic(state, album::MeasureWithPlayer(player, pump), [this, &pump](int done) {
            suiProgressBar1->setValue(done);
            pump();
        });
    // The measure mutes the player before each song and leaves the last one open, so the player is
    // stopped and unmuted once, here, after the final song.
    player.stop();
    player.setMute(false);
    hide();
    return analysis;
}

TForm8::TForm8(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("同步效果"));
    setModal(true);
    setFixedSize(420, 200);
    suiPageControl1 = album::makeNamed<QTabWidget>(this, "suiPageControl1");
    suiPageControl1->setGeometry(8, 8, 404, 146);
    auto* page = new QWidget;
    suiRadioButton1 = album::makeNamed<QRadioButton>(page, "suiRadioButton1");
    suiRadioButton1->setText(QStringLiteral("音乐随模板长度同步 (音乐长度与模板长度相同)"));
    suiRadioButton2 = album::makeNamed<QRadioButton>(page, "suiRadioButton2");
    suiRadioButton2->setText(QStringLiteral("音乐随照片效果同步 (音乐长度与照片效果长度相同)"));
    suiRadioButton3 = album::makeNamed<QRadioButton>(page, "suiRadioButton3");
    suiRadioButton3->setText(QStringLiteral("照片效果随音乐同步 (照片效果长度与音乐长度相同)"));
    auto* column = new QVBoxLayout(page);
    // The three buttons share one parent and are auto-exclusive, so checking one unchecks the
    // others.
    for (QRadioButton* button : {suiRadioButton1, suiRadioButton2, suiRadioButton3}) column->addWidget(button);
    suiRadioButton1->setChecked(true);
    suiPageControl1->addTab(page, QStringLiteral("同步效果"));
    suiButton1 = album::makeNamed<QPushButton>(this, "suiButton1");
    suiButton1->setText(QStringLiteral("确定"));
    suiButton1->setGeometry(232, 164, 80, 26);
    suiButton2 = album::makeNamed<QPushButton>(this, "suiButton2");
    suiButton2->setText(QStringLiteral("取消"));
    suiButton2->setGeometry(320, 164, 80, 26);
    connect(suiButton1, &QPushButton::clicked, this, &TForm8::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TForm8::suiButton2Click);
    connect(suiRadioButton3, &QRadioButton::clicked, this, &TForm8::suiRadioButton3Click);
}

void TForm8::suiRadioButton3Click() {
    // Only the music mode needs songs. With any song listed the choice stands; otherwise the user
    // is told and the first button is checked again. setChecked emits no clicked signal, so this
    // slot does not re-enter.
    if (!host_.state().music.isEmpty()) return;
    pm::showMessage(this, QStringLiteral("没有导入音乐,不能设置此项功能."), album::SyncModeCaption);
    suiRadioButton1->setChecked(true);
}

void TForm8::suiButton1Click() {
    // Any state other than the first two buttons being checked maps to the music mode.
    const QString mode = suiRadioButton1->isChecked()   ? album::SyncTemplateLength
                         : suiRadioButton2->isChecked() ? album::SyncPhotoLength
                                                        : album::SyncMusicLength;
    const album::SyncModeChoice choice =
        album::ApplySyncMode(host_.state(), mode, host_.previewArea().xiao_guo_Flash->MovieFrames());
    if (!choice.applied) {
        // The songs went while the dialog was closed: the music mode is
        // refused here as well, and the dialog stays for another choice.
        pm::showMessage(this, choice.message, album::SyncModeCaption);
        // The refusal leaves the album state unchanged, so the dialog stays open on the first
        // mode.
        suiRadioButton1->setChecked(true);
        return;
    }
    host_.showAlbumLength(choice.albumLength);
    accept();
}

void TForm8::suiButton2Click() { reject(); }
