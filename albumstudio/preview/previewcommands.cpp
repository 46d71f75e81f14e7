// The main window's preview commands: play and stop, the photo part's frame
// steps, the intro and outro that frame it, the effects movie's requests for
// photos, and the album's songs, which the picture follows. The rules live in
// PreviewPlayback; this file reads the movies and players for it and shows
// what it answers.

#include "introoutro/introoutro.h"
#include "lyrics/lyricstyle.h"
#include "lyrics/lyrictimeline.h"
#include "media/mediaplayer.h"
#include "pm/message.h"
#include "preview/previewarea.h"
#include "preview/previewsound.h"
#include "shell/mainwindow.h"
#include "shell/panels.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {
const QString kPreviewCaption = QStringLiteral("预览");

void pumpOnce() { QCoreApplication::processEvents(); }

// Takes the lyric line off the movie at once, stopped or playing.
void clearLyricLine(TShockwaveFlash* movie) {
    for (const album::FlashVariable& variable : album::ClearedLyricLine())
        movie->SetVariable(variable.name, variable.value);
}
}  // namespace

void TForm1::ShowPreviewPanel() { preview_->ShowPreviewPanel(state_); }

void TForm1::connectPreviewHandlers() {
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    connect(Timer6, &QTimer::timeout, this, &TForm1::Timer6Timer);
    connect(preview_->xiao_guo_Flash, &TShockwaveFlash::OnFSCommand, this, &TForm1::xiao_guo_FlashFSCommand);
    soundTrack_ = new PreviewSoundTrack(this);
    connect(preview_->PreviewMusicBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) soundTrack_->stop();
        else if (playback_.phase() == album::PreviewPhase::PhotoPart && state_.previewFrameCount.toInt() >= 0)
            soundTrack_->start(playback_.photoPartSeconds());
    });
}

void TForm1::suiButton1Click() {
    TShockwaveFlash* effects = preview_->xiao_guo_Flash;
    // The movie plays at the album's pace; its pass and frame numbers are
    // album frames from here on.
    applyEffectsPace();
    const album::PreviewStart start = playback_.Start(effects->MovieFrames(), preview_->Pian_Wei_FLASH->TotalFrames());
    switch (start.kind) {
    case album::PreviewStartKind::WelcomeOnly:
        ShowPreviewPanel();
        return;
    case album::PreviewStartKind::BackgroundVideo:
        ShowPreviewPanel();
        SetEditCommandSet(false);
        effects->Stop();
        preview_->WindowsMediaPlayer1->play();
        return;
    case album::PreviewStartKind::Intro:
    case album::PreviewStartKind::PhotoPart:
        break;
    }
    SetEditCommandSet(false);
    Edit2->setText(state_.previewFrameCount);
    preview_->TrackBar1->setRange(0, start.progressMaximum);
    preview_->TrackBar1->setValue(0);
    if (start.kind == album::PreviewStartKind::Intro) {
        // The intro plays in its panel at the area's top left; the photo part
        // follows when Timer2 sees its end.
        preview_->ScrollBox11->placeAt(QPoint(0, 0));
        preview_->showOnly(album::PreviewPanel::Intro);
        preview_->WindowsMediaPlayer3->play();
        setCommandSet(album::CommandSet::Production, true);
        Timer2->start();
        return;
    }
    effects->SetVariable(album::LyricFieldVariable, QString());
    LRC_text->setText(state_.lyricKey);
    Edit3->setText(state_.lyricClock);
    StartEffectPlayback();
}

void TForm1::StartEffectPlayback() {
    TShockwaveFlash* effects = preview_->xiao_guo_Flash;
    if (state_.introMovie.isEmpty()) {
        // The movie's first frames show what it held when stopped; a still of
        // that picture covers them until frame 3.
        QImage still = effects->Grab();
        pumpOnce();
        const QString stillFile = state_.workDir + album::workfiles::CaptureBitmap;
        if (!still.isNull() && still.save(stillFile, "BMP")) {
            preview_->Image2->setPixmap(QPixmap(stillFile));
            preview_->Image2->resize(still.size());
        }
        preview_->ScrollBox14->show();
        preview_->ScrollBox14->raise();
    }
    for (const album::FlashVariable& variable : album::ApplyLyricStyle(state_.lyricStyle))
        effects->SetVariable(variable.name, variable.value);
    const pm::Status lyrics = album::BeginLyricTimeline(state_);
    Edit3->setText(state_.lyricClock);
    QStringList songs;
    for (const album::MusicRow& row : state_.music) songs << row.path;
    if (preview_->PreviewMusicBox->isChecked()) soundTrack_->begin(songs, playback_.soundEndSeconds());
    else soundTrack_->begin({});
    effects->setFrameNum(effects->TotalFrames());
    effects->Play();
    setCommandSet(album::CommandSet::Production, true);
    Timer3->start();
    if (!lyrics.ok()) pm::showMessage(this, lyrics.error(), kPreviewCaption);
}

void TForm1::Timer3Timer() {
    TShockwaveFlash* effects = preview_->xiao_guo_Flash;
    album::EffectsFrame frame;
    frame.frameNum = effects->FrameNum();
    frame.totalFrames = effects->TotalFrames();
    if (!state_.introMovie.isEmpty()) frame.introSeconds = preview_->WindowsMediaPlayer3->currentMedia().duration;
    if (const std::optional<album::PreviewStep> step = playback_.PollFrame(frame)) {
        Edit1->setText(state_.framePoll);
        showFrameStep(*step);
    }

    // The picture follows the songs: held while ahead of them, stepped on
    // frame by frame when behind, each frame a step of its own.
    std::optional<double> sound;
    if (soundTrack_->playing()) sound = soundTrack_->seconds();
    // Without an outro the songs fade out with the album's last two seconds.
    if (sound) soundTrack_->setGain(playback_.soundGain(*sound));
    const album::PictureFollow follow = playback_.FollowSound(sound);
    if (follow.hold && effects->Playing()) effects->Stop();
    if (follow.resume) effects->Play();
    for (int i = 0; i < follow.advance; ++i) {
        frame.frameNum = (effects->FrameNum() + 1) % std::max(frame.totalFrames, 1);
        effects->setFrameNum(frame.frameNum);
        // The frame's requests for photos are answered before the next frame,
        // as they are while the movie plays.
        QCoreApplication::sendPostedEvents(effects, QEvent::MetaCall);
        const std::optional<album::PreviewStep> step = playback_.StepToFrame(frame);
        if (!step) break;
        Edit1->setText(state_.framePoll);
        showFrameStep(*step);
        if (step->end != album::PhotoPartEnd::Running) break;
    }
}

void TForm1::showFrameStep(const album::PreviewStep& step) {
    TShockwaveFlash* effects = preview_->xiao_guo_Flash;
    Edit2->setText(state_.previewFrameCount);
    preview_->TrackBar1->setValue(step.progress);
    // The songs start with the photo part's first frame, before anything slow
    // of this step.
    if (step.firstFrame && step.end == album::PhotoPartEnd::Running && preview_->PreviewMusicBox->isChecked())
        soundTrack_->start();
    if (step.runLyricStep) {
        const album::LyricStepResult lyric = album::LyricStep(state_);
        if (lyric.line) effects->SetVariable(album::LyricLineVariable, *lyric.line);
        LRC_text->setText(state_.lyricKey);
        Edit3->setText(state_.lyricClock);
    }
    if (step.showEffects) {
        preview_->ScrollBox14->hide();
        preview_->ScrollBox11->hide();
        suiButton1->setEnabled(false);
        preview_->showOnly(album::PreviewPanel::Effects);
    }
    preview_->Label5->setText(step.elapsed);
    preview_->setEndingFade(step.pictureGain);
    for (const album::FlashVariable& variable : step.titles) effects->SetVariable(variable.name, variable.value);
    if (step.end == album::PhotoPartEnd::Running) return;

    Timer3->stop();
    // The last line ends with the photo part: neither the outro's background
    // nor the stopped movie keeps it.
    clearLyricLine(effects);
    LRC_text->setText(state_.lyricKey);
    Edit3->setText(state_.lyricClock);
    if (step.end == album::PhotoPartEnd::ToOutro) {
        // The songs play on through the outro.
        const QImage lastFrame = effects->Grab();
        effects->Stop();
        const album::OutroStart outro = album::StartOutroPlayback(state_, lastFrame, pumpOnce);
        TShockwaveFlash* outroMovie = preview_->Pian_Wei_FLASH;
        outroMovie->setMovie(outro.movie);
        outroMovie->Play();
        preview_->ScrollBox12->placeAt(QPoint(0, 0));
        preview_->ScrollBox12->show();
        Timer6->start();
        return;
    }
    effects->Stop();
    finishPreviewToIdle();
}

void TForm1::finishPreviewToIdle() {
    soundTrack_->stop();
    preview_->setEndingFade(1);
    preview_->xiao_guo_Flash->setFrameNum(0);
    preview_->Label5->setText(album::IdleClock);
    preview_->TrackBar1->setValue(0);
    SetEditCommandSet(true);
}

void TForm1::Timer2Timer() {
    TWindowsMediaPlayer* intro = preview_->WindowsMediaPlayer3;
    const std::optional<album::IntroStep> step =
        playback_.IntroTick(intro->currentPositionString(), intro->currentMedia().durationString);
    if (!step) {
        Timer2->stop();
        return;
    }
    preview_->Label5->setText(step->elapsed);
    if (!step->ended) return;
    Timer2->stop();
    playback_.BeginPhotoPart();
    StartEffectPlayback();
}

void TForm1::Timer6Timer() {
    TShockwaveFlash* outro = preview_->Pian_Wei_FLASH;
    const std::optional<album::OutroStep> step = playback_.OutroTick(outro->FrameNum(), outro->TotalFrames());
    if (!step) {
        Timer6->stop();
        return;
    }
    preview_->TrackBar1->setValue(step->progress);
    if (step->bringOutroToFront) preview_->ScrollBox12->raise();
    if (!step->ended) {
        preview_->Label5->setText(step->elapsed);
        return;
    }
    Timer6->stop();
    preview_->showOnly(album::PreviewPanel::Effects);
    preview_->ScrollBox12->hide();
    finishPreviewToIdle();
}

void TForm1::xiao_guo_FlashFSCommand(const QString& command, const QString&) {
    album::HandleEffectsCommand(state_, command, preview_->xiao_guo_Flash->FrameNum());
}

void TForm1::suiButton3Click() {
    preview_->TrackBar1->setValue(0);
    clearLyricLine(preview_->xiao_guo_Flash);
    for (QTimer* timer : {Timer3, Timer2, Timer6}) timer->stop();
    if (soundTrack_) soundTrack_->stop();
    preview_->setEndingFade(1);
    const album::PreviewStopKind stopped = playback_.Stop();
    LRC_text->setText(state_.lyricKey);
    Edit3->setText(state_.lyricClock);
    ShowPreviewPanel();
    if (stopped == album::PreviewStopKind::WelcomeOnly) return;
    SetEditCommandSet(true);
    preview_->stopAll();
    if (stopped == album::PreviewStopKind::PhotoAlbum) preview_->Label5->setText(album::IdleClock);
}
