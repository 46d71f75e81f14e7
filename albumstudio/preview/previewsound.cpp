#include "preview/previewsound.h"

#include "media/mediaplayer.h"
#include "music/musiclist.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

PreviewSoundTrack::PreviewSoundTrack(QWidget* parent) : QObject(parent) {
    for (int i = 0; i < 2; ++i) {
        auto* player = new TWindowsMediaPlayer(parent);
        player->setObjectName(QStringLiteral("PreviewSoundPlayer%1").arg(i + 1));
        player->setUiMode(QStringLiteral("none"));
        player->setAutoStart(false);
        player->hide();
        players_[i] = player;
    }
    resume_.setSingleShot(true);
    resume_.setTimerType(Qt::PreciseTimer);
    connect(&resume_, &QTimer::timeout, this, [this] {
        TWindowsMediaPlayer* player = players_[active_];
        if (activeKey_ >= 0 && player->playState() == TWindowsMediaPlayer::Paused) player->play();
    });
}

void PreviewSoundTrack::begin(const QStringList& songs) {
    stop();
    songs_.clear();
    lengths_.clear();
    total_ = 0;
    figures_ = DriftFigures{};
    for (const QString& song : songs) {
        const pm::Result<album::SongLength> length = album::ProbeSongLength(song);
        if (!length.ok() || !(length->seconds > 0)) continue;
        songs_ << song;
        lengths_ << length->seconds;
        total_ += length->seconds;
    }
    // The first frame only has to start what is readied here.
    active_ = 0;
    if (!songs_.isEmpty()) ready(0, 0, 0.0);
}

void PreviewSoundTrack::ready(int which, int song, double at) {
    TWindowsMediaPlayer* player = players_[which];
    player->stop();
    if (player->URL() != songs_[song]) player->setURL(songs_[song]);
    if (at > 0) player->setCurrentPosition(at);
    player->prepare();
    loaded_[which] = at > 0 ? -1 : song;
}

void PreviewSoundTrack::note(double drift) {
    ++figures_.steps;
    figures_.sum += std::abs(drift);
    figures_.largest = std::max(figures_.largest, std::abs(drift));
}

void PreviewSoundTrack::moveTo(TWindowsMediaPlayer* player, double at) {
    ++figures_.moves;
    player->setCurrentPosition(at);
    movedTo_ = at;
    lag_.reset();
}

void PreviewSoundTrack::follow(double seconds) {
    if (songs_.isEmpty() || !(total_ > 0) || seconds < 0) return;
    const double pass = std::floor(seconds / total_);
    double at = seconds - pass * total_;
    int song = 0;
    while (song + 1 < lengths_.size() && at >= lengths_[song]) {
        at -= lengths_[song];
        ++song;
    }
    const qint64 key = qint64(pass) * songs_.size() + song;

    if (key != activeKey_) {
        // The first song, or the next one: start the player readied for it.
        const bool fresh = at < kMaxBehindSeconds;
        const int other = 1 - active_;
        if (!(activeKey_ < 0 && fresh && loaded_[active_] == song)) {
            if (!(fresh && loaded_[other] == song)) ready(other, song, at);
            players_[active_]->stop();
            loaded_[active_] = -1;
            active_ = other;
        }
        loaded_[active_] = -1;
        activeKey_ = key;
        movedTo_ = -1;
        lag_.reset();
        resume_.stop();
        players_[active_]->play();
        return;
    }

    TWindowsMediaPlayer* player = players_[active_];
    const int state = player->playState();
    if (state == TWindowsMediaPlayer::Paused) {
        // Waiting for the picture; the timer may come late.
        const double drift = player->currentPosition() - at;
        if (drift > 0) return;
        resume_.stop();
        // A held position is exact.
        if (drift < -kMaxBehindSeconds) moveTo(player, at);
        player->play();
    } else if (state == TWindowsMediaPlayer::Playing) {
        const double position = player->currentPosition();
        // A moved sound restarts its device: its position stands still until
        // it is heard again, which is no reason to move it once more.
        if (movedTo_ >= 0) {
            if (position <= movedTo_) return;
            movedTo_ = -1;
        }
        const double drift = position - at;
        note(drift);
        if (drift > kMaxAheadSeconds) {
            lag_.reset();
            ++figures_.waits;
            player->pause();
            resume_.start(int(std::lround(drift * 1000.0)));
        } else if (lag_.behindThroughout(at, drift)) {
            moveTo(player, at);
        }
    } else if (at + kMaxBehindSeconds < player->currentMedia().duration) {
        // Stopped before its time (a failed device, a song shorter than
        // measured is left to end).
        moveTo(player, at);
        player->play();
    }

    // The next song (the first again after the last) waits ready.
    if (lengths_[song] - at < kReadyNextSeconds) {
        const int next = (song + 1) % int(songs_.size());
        const int other = 1 - active_;
        if (loaded_[other] != next) ready(other, next, 0.0);
    }
}

void PreviewSoundTrack::stop() {
    resume_.stop();
    activeKey_ = -1;
    movedTo_ = -1;
    lag_.reset();
    for (int i = 0; i < 2; ++i) {
        players_[i]->stop();
        loaded_[i] = -1;
    }
}

bool PreviewSoundTrack::playing() const {
    if (activeKey_ < 0) return false;
    return players_[active_]->playState() == TWindowsMediaPlayer::Playing || resume_.isActive();
}
