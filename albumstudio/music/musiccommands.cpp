// The main window's music and sync commands: importing, measuring, playing
// and deleting songs, and the sync mode dialog.

#include "media/mediaplayer.h"
#include "music/musiclist.h"
#include "music/musicwindows.h"
#include "music/synclength.h"
#include "pm/message.h"
#include "preview/previewarea.h"
#include "shell/mainwindow.h"
#include "swf/flashcontrol.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

// Without a valid template the album-length label and the effects pace stay as they are; otherwise
// the length comes from the album state and the effects movie's own frame count, and the pace is
// set again to match it.
void TForm1::RefreshAlbumLength() {
    if (!hasValidTemplate()) return;
    showAlbumLength(album::RefreshAlbumLength(state_, preview_->xiao_guo_Flash->MovieFrames()));
    applyEffectsPace();
}

// The pace is the rate that EffectsTimingOf derives from the album state and the effects movie's
// frame count, so it follows any change to the music or the sync mode.
void TForm1::applyEffectsPace() {
    TShockwaveFlash* effects = preview_->xiao_guo_Flash;
    effects->setPace(album::EffectsTimingOf(state_, effects->MovieFrames()).rate);
}

void TForm1::connectMusicHandlers() {
    // Each pair wires one button's clicked signal to its handler; adding a music button means
    // adding a row here.
    const std::pair<QPushButton*, void (TForm1::*)()> handlers[] = {
        {suiButton10, &TForm1::suiButton10Click}, {suiButton5, &TForm1::suiButton5Click},
        {suiButton6, &TForm1::suiButton6Click},   {suiButton27, &TForm1::suiButton27Click},
        {suiButton28, &TForm1::suiButton28Click}, {suiButton11, &TForm1::suiButton11Click},
    };
    for (const auto& [button, handler] : handlers) connect(button, &QPushButton::clicked, this, handler);
    connect(suiListView2, &QTreeWidget::itemDoubleClicked, this, &TForm1::suiListView2DblClick);
    connect(WindowsMediaPlayer2, &TWindowsMediaPlayer::PlayStateChange, this,
            &TForm1::WindowsMediaPlayer2PlayStateChange);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

// Only the first selected item counts; with nothing selected the result is -1, which the
// music-list functions read as "no row".
int TForm1::selectedMusicRow() const {
    const QList<QTreeWidgetItem*> selected = suiListView2->selectedItems();
    return selected.isEmpty() ? -1 : suiListView2->indexOfTopLevelItem(selected.first());
}

// The blocker lasts until this method returns, so a MediaEnded event raised while Form4 measures
// through the player cannot start the next song or the timer.
void TForm1::analyseMusic() {
    // The player's own events are the measuring's business meanwhile.
    const QSignalBlocker quiet(WindowsMediaPlayer2);
    const album::MusicAnalysis analysis = windows_.Form4->AnalyseMusic(*WindowsMediaPlayer2);
    ShowAlbumTables();
    showMusicLength(analysis.musicLength);
    const QString told = album::MusicAnalysisMessage(analysis);
    if (!told.isEmpty()) pm::showMessage(this, told, album::MusicAnalysisCaption);
}

void TForm1::suiButton10Click() {
    // Clearing the name first means the chooser never offers the last import again; a cancelled
    // chooser changes nothing.
    OpenDialog2.FileName.clear();
    if (!OpenDialog2.Execute(this)) return;
    importSongFiles(OpenDialog2.Files);
}

// Every row is measured again, not only the new ones, so MusicSeconds stays the sum of the whole
// list; the album length changes only while a valid template is loaded.
void TForm1::importSongFiles(const QStringList& files) {
    album::AddSongs(state_, files);
    analyseMusic();
    if (!state_.music.isEmpty()) suiListView2->topLevelItem(0)->setSelected(true);
    if (const auto length = album::AlbumLengthAfterMusicChange(state_, preview_->xiao_guo_Flash->MovieFrames()))
        showAlbumLength(*length);
}

void TForm1::suiButton5Click() {
    // -1 means an empty list, so nothing is opened; otherwise NowPlayingIndex is already set to
    // the row returned.
    const int row = album::ChooseSongToPlay(state_, selectedMusicRow());
    if (row < 0) return;
    WindowsMediaPlayer2->setURL(state_.music[row].path);
    WindowsMediaPlayer2->play();
}

void TForm1::suiListView2DblClick() { suiButton5Click(); }

void TForm1::suiButton6Click() {
    if (!state_.music.isEmpty()) WindowsMediaPlayer2->stop();
}

void TForm1::WindowsMediaPlayer2PlayStateChange(int newState) {
    if (newState != TWindowsMediaPlayer::MediaEnded) return;
    const int row = album::AdvanceToNextSong(state_);
    if (row < 0) return;
    // The next song is opened here and played from Timer1's next tick, never
    // from inside the player's own event.
    WindowsMediaPlayer2->setAutoStart(false);
    WindowsMediaPlayer2->setURL(state_.music[row].path);
    WindowsMediaPlayer2->setAutoStart(true);
    Timer1->start();
}

void TForm1::Timer1Timer() {
    // Stopping first makes the timer fire once per finished song.
    Timer1->stop();
    WindowsMediaPlayer2->play();
}

void TForm1::suiButton27Click() {
    const int totalFrames = preview_->xiao_guo_Flash->MovieFrames();
    const album::MusicDeletion deletion = album::DeleteSong(state_, selectedMusicRow(), totalFrames);
    // With no row selected nothing was removed, so playback carries on untouched.
    if (!deletion.deleted) return;
    Timer1->stop();
    WindowsMediaPlayer2->stop();
    if (deletion.reanalyse) {
        analyseMusic();
        if (const auto length = album::AlbumLengthAfterMusicChange(state_, totalFrames)) showAlbumLength(*length);
    } else {
        ShowAlbumTables();
    }
    // The bounds check keeps topLevelItem from being asked for a row the redrawn list does not
    // have.
    if (deletion.selectRow >= 0 && deletion.selectRow < state_.music.size()) {
        // The player holds the first song, stopped.
        WindowsMediaPlayer2->setURL(state_.music[deletion.selectRow].path);
        WindowsMediaPlayer2->stop();
        suiListView2->topLevelItem(deletion.selectRow)->setSelected(true);
    }
    if (deletion.musicLength) showMusicLength(*deletion.musicLength);
    if (deletion.albumLength) showAlbumLength(*deletion.albumLength);
    if (!deletion.message.isEmpty()) pm::showMessage(this, deletion.message, album::SyncModeCaption);
}

void TForm1::suiButton28Click() {
    // An empty list skips the question but still runs the deletion, so the sync-mode fallback and
    // the zero labels are applied; any answer but the first button (删除) cancels.
    if (!state_.music.isEmpty() &&
        pm::askQuestion(this, QStringLiteral("要删除全部 %1 首音乐吗? 它们的歌词也一起删除.").arg(state_.music.size()),
                        QStringLiteral("删除全部音乐"), {QStringLiteral("删除"), QStringLiteral("取消")}) != 0)
        return;
    const album::MusicDeletion deletion = album::DeleteAllSongs(state_, preview_->xiao_guo_Flash->MovieFrames());
    Timer1->stop();
    WindowsMediaPlayer2->stop();
    ShowAlbumTables();
    if (deletion.musicLength) showMusicLength(*deletion.musicLength);
    if (deletion.albumLength) showAlbumLength(*deletion.albumLength);
    if (!deletion.message.isEmpty()) pm::showMessage(this, deletion.message, album::SyncModeCaption);
}

void TForm1::suiButton11Click() { windows_.Form8->open(); }
