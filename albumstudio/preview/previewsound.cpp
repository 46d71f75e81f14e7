#include "preview/previewsound.h"

#include "media/mediaplayer.h"
#include "music/musiclist.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

PreviewSoundTrack::PreviewSoundTrack(QWidget* parent) : QObject(parent) {
    player_ = new TWindowsMediaPlayer(parent);
    player_->setObjectName(QStringLiteral("PreviewSoundPlayer"));
    player_->setUiMode(QStringLiteral("none"));
    player_->setAutoStart(false);
    player_->hide();
}

void PreviewSoundTrack::begin(const QStringList& songs) {
    stop();
    songs_.clear();
    lengths_.clear();
    total_ = 0;
    corrections_ = 0;
    largestDrift_ = 0;
    for (const QString& song : songs) {
        const pm::Result<album::SongLength> length = album::ProbeSongLength(song);
        if (!length.ok() || !(length->seconds > 0)) continue;
        songs_ << song;
        lengths_ << length->seconds;
        total_ += length->seconds;
    }
    // The first song is opened now, so that the first frame only has to
    // start it.
    if (!songs_.isEmpty()) {
        current_ = 0;
        player_->setURL(songs_.first());
    }
}

void PreviewSoundTrack::follow(double seconds) {
    if (songs_.isEmpty() || !(total_ > 0) || seconds < 0) return;
    double at = std::fmod(seconds, total_);
    int song = 0;
    while (song + 1 < lengths_.size() && at >= lengths_[song]) {
        at -= lengths_[song];
        ++song;
    }
    if (song != current_) {
        current_ = song;
        player_->setURL(songs_[song]);
        player_->setCurrentPosition(at);
        player_->play();
        return;
    }
    if (player_->playState() != TWindowsMediaPlayer::Playing) {
        player_->setCurrentPosition(at);
        player_->play();
        return;
    }
    const double drift = std::abs(player_->currentPosition() - at);
    largestDrift_ = std::max(largestDrift_, drift);
    if (drift > kMaxDriftSeconds) {
        ++corrections_;
        player_->setCurrentPosition(at);
    }
}

void PreviewSoundTrack::stop() {
    current_ = -1;
    player_->stop();
}

bool PreviewSoundTrack::playing() const { return current_ >= 0 && player_->playState() == TWindowsMediaPlayer::Playing; }
