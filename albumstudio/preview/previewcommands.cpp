// The main window's preview commands: the panel choice, play and stop.

#include "media/mediaplayer.h"
#include "preview/previewarea.h"
#include "preview/previewpanel.h"
#include "shell/mainwindow.h"
#include "swf/flashcontrol.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {
const QString kZeroClock = QStringLiteral("00:00:00");
}  // namespace

void TForm1::ShowPreviewPanel() { preview_->ShowPreviewPanel(state_); }

void TForm1::suiButton1Click() {
    // What the preview's start does to the panels, the photos and the command
    // gating; the frame-by-frame preview itself is driven elsewhere.
    TShockwaveFlash* effects = preview_->xiao_guo_Flash;
    if (!hasValidTemplate()) {
        ShowPreviewPanel();
        return;
    }
    if (state_.photos.isEmpty()) {
        ShowPreviewPanel();
        SetEditCommandSet(false);
        effects->Stop();
        preview_->WindowsMediaPlayer1->play();
        return;
    }
    SetEditCommandSet(false);
    album::PreparePreviewStart(state_);
    Edit2->setText(state_.previewFrameCount);
    preview_->TrackBar1->setValue(0);
    ShowPreviewPanel();
    effects->setFrameNum(effects->TotalFrames());
    effects->Play();
    suiButton3->setEnabled(true);
    setCommandSet(album::CommandSet::Production, true);
}

void TForm1::suiButton3Click() {
    preview_->TrackBar1->setValue(0);
    preview_->xiao_guo_Flash->SetVariable(QStringLiteral("LRC_geci"), QString());
    album::ResetAfterPreviewStop(state_);
    LRC_text->setText(state_.lyricKey);
    Edit3->setText(state_.lyricClock);
    ShowPreviewPanel();
    if (!hasValidTemplate()) return;
    SetEditCommandSet(true);
    for (QTimer* timer : {Timer3, Timer2, Timer6}) timer->stop();
    preview_->stopAll();
    if (!state_.photos.isEmpty()) preview_->Label5->setText(kZeroClock);
}
