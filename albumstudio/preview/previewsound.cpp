#include "preview/previewsound.h"

#include "media/mediaplayer.h"
#include "music/musiclist.h"

#include <QAudio>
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
        // A song that ends before its time was up (shorter than measured)
        // hands over at once, not at the next look.
        connect(player, &TWindowsMediaPlayer::PlayStateChange, this, [this, i](int state) {
            if (started_ && i == active_ && state == TWindowsMediaPlayer::MediaEnded) next();
        });
    }
    watch_.setInterval(kWatchMs);
    watch_.setTimerType(Qt::PreciseTimer);
    connect(&watch_, &QTimer::timeout, this, &PreviewSoundTrack::watch);
    startNext_.setSingleShot(true);
    startNext_.setTimerType(Qt::PreciseTimer);
    connect(&startNext_, &QTimer::timeout, this, &PreviewSoundTrack::next);
}

void PreviewSoundTrack::begin(const QStringList& songs, std::optional<double> end) {
    stop();
    end_ = end;
    songs_.clear();
    lengths_.clear();
    total_ = 0;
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

void PreviewSoundTrack::start(double seconds) {
    if (songs_.isEmpty() || !(total_ > 0)) return;
    if (started_) stop();
    // The song and the place in it that belong to `seconds`, the songs
    // starting over when they run out.
    double at = std::max(seconds, 0.0);
    at -= std::floor(at / total_) * total_;
    int song = 0;
    while (song + 1 < lengths_.size() && at >= lengths_[song]) {
        at -= lengths_[song];
        ++song;
    }
    if (!(at == 0 && loaded_[active_] == song)) {
        if (at == 0 && loaded_[1 - active_] == song) active_ = 1 - active_;
        else ready(active_, song, at);
    }
    loaded_[active_] = -1;
    song_ = song;
    offset_ = std::max(seconds, 0.0) - at;
    heard_ = at;
    failures_ = 0;
    songChanges_ = 0;
    lastSong_ = false;
    setGain(1);
    started_ = true;
    players_[active_]->play();
    watch_.start();
}

double PreviewSoundTrack::heard() const {
    const TWindowsMediaPlayer* player = players_[active_];
    const int state = player->playState();
    // An ended song stands at its end; one that failed reads 0 and keeps
    // what was heard of it.
    if (state == TWindowsMediaPlayer::Playing || state == TWindowsMediaPlayer::Paused ||
        state == TWindowsMediaPlayer::MediaEnded || state == TWindowsMediaPlayer::Stopped)
        heard_ = std::max(heard_, player->currentPosition());
    return heard_;
}

double PreviewSoundTrack::seconds() const {
    if (!started_) return 0;
    return offset_ + heard();
}

void PreviewSoundTrack::next() {
    startNext_.stop();
    if (!started_ || lastSong_) return;
    const double played = heard();
    // The album ends with this song: nothing more starts.
    if (end_ && offset_ + played > *end_ - kEndMarginSeconds) {
        lastSong_ = true;
        return;
    }
    failures_ = played < 0.1 ? failures_ + 1 : 0;
    if (failures_ > songs_.size()) {
        // No song plays: the picture goes on at its own rate.
        stop();
        return;
    }
    offset_ += played;
    heard_ = 0;
    song_ = (song_ + 1) % int(songs_.size());
    const int other = 1 - active_;
    if (loaded_[other] != song_) ready(other, song_, 0.0);
    active_ = other;
    loaded_[active_] = -1;
    ++songChanges_;
    players_[active_]->play();
}

void PreviewSoundTrack::watch() {
    if (!started_ || lastSong_) return;
    TWindowsMediaPlayer* player = players_[active_];
    const int state = player->playState();
    if (state != TWindowsMediaPlayer::Playing) {
        // Ended without a word, or failed: the next song takes over.
        if (state != TWindowsMediaPlayer::Paused) next();
        return;
    }
    // The next song (the first again after the last) waits ready, and starts
    // on time. The other player may still be playing the last moment of the
    // song before; it is left to finish.
    const double left = lengths_[song_] - heard();
    const int other = 1 - active_;
    if (left < kReadyNextSeconds && players_[other]->playState() != TWindowsMediaPlayer::Playing) {
        const int next = (song_ + 1) % int(songs_.size());
        if (loaded_[other] != next) ready(other, next, 0.0);
    }
    if (left < 2.0 * kWatchMs / 1000 + kStartNextEarlySeconds && !startNext_.isActive())
        startNext_.start(std::max(0, int((left - kStartNextEarlySeconds) * 1000)));
}

void PreviewSoundTrack::setGain(double gain) {
    // The players' volume counts on a logarithmic scale (whose top, from 99
    // on, is the full level); the gain is linear.
    const double linear = std::clamp(gain, 0.0, 1.0);
    const int volume = linear >= 1
                           ? 100
                           : static_cast<int>(std::lround(100 * QAudio::convertVolume(linear, QAudio::LinearVolumeScale,
                                                                                      QAudio::LogarithmicVolumeScale)));
    if (volume == volume_) return;
    volume_ = volume;
    for (TWindowsMediaPlayer* player : players_) player->setVolume(volume);
}

void PreviewSoundTrack::stop() {
    setGain(1);
    watch_.stop();
    startNext_.stop();
    started_ = false;
    heard_ = 0;
    for (int i = 0; i < 2; ++i) {
        players_[i]->stop();
        loaded_[i] = -1;
    }
}

bool PreviewSoundTrack::playing() const { return started_; }
