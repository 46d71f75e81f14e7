#include "media/mediaplayer.h"

#include "media/mediaprobe.h"
#include "session.h"
#include "soundoutput.h"

#include <QAudio>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using media::detail::Session;
using media::detail::SoundOutput;
using media::detail::VideoFrame;

namespace {
// How often the GUI thread takes pictures, feeds the sound device and checks
// for the end.
constexpr int kTickMs = 10;
constexpr int kBarHeight = 28;
// Sound that has not moved for this long while pictures wait has ended.
constexpr qint64 kSoundStarvedMs = 500;
// How long prepare waits for the first sound to be decoded.
constexpr qint64 kPrepareWaitMs = 1000;
}  // namespace

struct TWindowsMediaPlayer::Impl {
    explicit Impl(TWindowsMediaPlayer* owner) : q(owner) {}

    TWindowsMediaPlayer* q;

    // Media
    QString url;
    media::MediaInfo info;
    bool opened = false;
    QString error;
    int state = Undefined;

    // Settings
    bool mute = false;
    int volume = 100;
    bool autoStart = true;
    QString uiMode = QStringLiteral("full");

    // Playback run; replaced on every start, seek, stop and URL change.
    std::unique_ptr<SoundOutput> sound;
    std::unique_ptr<Session> session;
    quint64 generation = 0;

    // Clock: the sound device's play position while sound plays, otherwise
    // a wall clock counted from `wallBase`.
    bool soundClock = false;
    bool running = false;
    bool prepared = false;  // a run readied by prepare(), not yet played
    double wallBase = 0;
    QElapsedTimer wall;
    double lastPlayed = -1;    // the sound device's count at the last change
    QElapsedTimer soundIdle;   // since then
    double startPosition = 0;  // where the current or next run starts
    double position = 0;       // last reported position, seconds

    VideoFrame frame;  // the picture shown; null image for none
    QTimer tick;

    // Transport controls (uiMode "full").
    QWidget* bar = nullptr;
    QToolButton* playPause = nullptr;
    QToolButton* stopButton = nullptr;
    QSlider* slider = nullptr;
    QLabel* timeLabel = nullptr;
    bool barShowsPause = false;

    double clockNow() const {
        if (!session) return position;
        if (soundClock) {
            const double start = session->soundStart();
            if (std::isnan(start)) return startPosition;
            return start + sound->playedSeconds();
        }
        return wallBase + (running ? wall.elapsed() / 1000.0 : 0.0);
    }

    // The clock goes on from the sound clock's value. With `keepSound` the
    // device plays out what it holds (the sound has ended before the
    // pictures, or everything has been fed); otherwise the device is dropped
    // and the rest of the sound thrown away (the device stopped playing).
    void switchToWallClock(bool keepSound) {
        const double now = clockNow();
        soundClock = false;
        wallBase = now;
        wall.restart();
        if (keepSound) return;
        if (session) session->discardSound();
        sound.reset();
    }

    void setState(int s) {
        if (state == s) return;
        state = s;
        updateTransport();
        emit q->PlayStateChange(s);
    }

    void applyVolume() {
        if (!sound) return;
        const double gain =
            mute ? 0.0
                 : QAudio::convertVolume(volume / 100.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale);
        sound->setVolume(gain);
    }

    void teardown() {
        tick.stop();
        session.reset();  // joins the worker
        sound.reset();
        running = false;
        prepared = false;
        soundClock = false;
        ++generation;
    }

    void clearPicture() {
        frame = VideoFrame{};
        q->update();
    }

    void startRun(double from) {
        teardown();
        startPosition = from;
        position = from;
        if (info.hasAudio) sound = SoundOutput::open(info.sampleRate, info.channels);
        Session::Options o;
        o.path = url;
        o.startPosition = from;
        o.startTime = info.startTime;
        o.decodeSound = sound != nullptr;
        if (sound) o.sound = sound->format();
        session = std::make_unique<Session>(o);
        soundClock = sound != nullptr;
        lastPlayed = -1;
        soundIdle.start();
        applyVolume();
        wallBase = from;
        wall.start();
        running = true;
        tick.start();
    }

    void play() {
        if (!opened || state == Playing) return;
        if ((state == Paused || prepared) && session) {
            prepared = false;
            wallBase = clockNow();
            wall.restart();
            running = true;
            soundIdle.restart();  // a pause is not the sound running out
            if (sound) {
                sound->resume();
                // Sound decoded ahead goes to the device now rather than on
                // the next tick, so that it is heard at once.
                sound->feed(*session);
            }
            tick.start();
            setState(Playing);
            return;
        }
        startRun(startPosition);
        setState(Playing);
    }

    // A run at the start position, held before its first sound: the worker
    // decodes ahead while the device waits.
    void prepare() {
        if (!opened || state == Playing || state == Paused || session) return;
        startRun(startPosition);
        tick.stop();
        running = false;
        prepared = true;
        if (!sound) return;
        sound->suspend();
        // The device is connected now (a round trip to the sound server that
        // can take a good part of a second on a busy machine), and the first
        // device buffer decoded, so that play only has to hand it over.
        sound->prime();
        session->waitForSound(sound->startBytes(), std::chrono::milliseconds(kPrepareWaitMs));
    }

    void pause() {
        if (state != Playing) return;
        wallBase = clockNow();
        running = false;
        if (sound) sound->suspend();
        position = std::clamp(clockNow(), 0.0, info.duration);
        setState(Paused);
    }

    void stop() {
        teardown();
        startPosition = 0;
        position = 0;
        clearPicture();
        if (opened && state != Stopped) setState(Stopped);
        updateTransport();
    }

    void seek(double seconds) {
        if (!opened) return;
        const double to = std::clamp(seconds, 0.0, info.duration);
        if (state == Playing || state == Paused) {
            const bool paused = state == Paused;
            startRun(to);
            if (paused) {
                running = false;
                if (sound) sound->suspend();
            }
        } else {
            if (prepared) teardown();  // readied at the old position
            startPosition = to;
            position = to;
        }
        updateTransport();
    }

    void setURL(const QString& path) {
        const int before = state;
        teardown();
        clearPicture();
        url = path;
        info = media::MediaInfo{};
        opened = false;
        error.clear();
        startPosition = 0;
        position = 0;
        if (before == Playing || before == Paused) setState(Stopped);
        if (path.isEmpty()) {
            setState(Undefined);
            return;
        }
        const quint64 gen = generation;
        setState(Transitioning);
        if (gen != generation) return;
        auto probed = media::probeMedia(path);
        if (!probed) {
            error = probed.error();
            setState(Undefined);
            emit q->MediaError(error);
            return;
        }
        info = *probed;
        opened = true;
        setState(Ready);
        if (gen != generation) return;
        if (autoStart) play();
    }

    // The end of the media: MediaEnded, then Stopped unless the MediaEnded
    // handler has moved on (set a URL or played again).
    void finish() {
        teardown();
        startPosition = 0;
        position = info.duration;
        const quint64 gen = generation;
        setState(MediaEnded);
        if (gen != generation || state != MediaEnded) return;
        setState(Stopped);
    }

    void fail(const QString& why) {
        teardown();
        error = why;
        position = 0;
        startPosition = 0;
        const quint64 gen = generation;
        emit q->MediaError(why);
        if (gen == generation) setState(Stopped);
    }

    void onTick() {
        if (!session) return;
        if (session->finished() && !session->error().isEmpty()) {
            fail(QStringLiteral("%1: %2").arg(QFileInfo(url).fileName(), session->error()));
            return;
        }
        if (sound && state == Playing) {
            // Sound is fed on the wall clock too: after a switch the device
            // plays out what remains.
            sound->feed(*session);
        }
        if (soundClock && state == Playing) {
            const double played = sound->playedSeconds();
            if (played != lastPlayed) {
                lastPlayed = played;
                soundIdle.restart();
            }
            // The clock goes on without the device when it stops playing,
            // when all sound is in it (its remaining play time is the wall
            // clock's), and when the sound has ended before the pictures
            // (nothing to play, pictures waiting).
            const bool starved =
                session->queuedSound() == 0 && session->hasQueuedFrames() && soundIdle.elapsed() > kSoundStarvedMs;
            if (sound->failed()) switchToWallClock(false);
            else if ((session->finished() && session->queuedSound() == 0) || starved) switchToWallClock(true);
        }
        const double now = clockNow();
        VideoFrame next;
        if (session->takeFrame(now, &next)) {
            frame = std::move(next);
            q->update();
        }
        position = std::clamp(now, 0.0, info.duration);
        updateTransport();
        if (state == Playing && session->finished() && !session->hasQueuedFrames()) {
            // A damaged timestamp must not stretch the end far past the length.
            const double end = std::min(session->endTime(), info.duration + 1.0);
            if (!soundClock && now >= end) finish();
        }
    }

    QRect pictureRect() const {
        QRect r = q->rect();
        if (bar && bar->isVisible()) r.setBottom(bar->geometry().top() - 1);
        return r;
    }

    void buildTransport() {
        bar = new QWidget(q);
        bar->setObjectName(QStringLiteral("transportBar"));
        bar->setAutoFillBackground(true);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(4);
        playPause = new QToolButton(bar);
        playPause->setObjectName(QStringLiteral("playPauseButton"));
        playPause->setAutoRaise(true);
        stopButton = new QToolButton(bar);
        stopButton->setObjectName(QStringLiteral("stopButton"));
        stopButton->setAutoRaise(true);
        stopButton->setIcon(q->style()->standardIcon(QStyle::SP_MediaStop));
        stopButton->setToolTip(QStringLiteral("停止"));
        slider = new QSlider(Qt::Horizontal, bar);
        slider->setObjectName(QStringLiteral("positionSlider"));
        slider->setRange(0, 0);
        timeLabel = new QLabel(bar);
        timeLabel->setObjectName(QStringLiteral("timeLabel"));
        row->addWidget(playPause);
        row->addWidget(stopButton);
        row->addWidget(slider, 1);
        row->addWidget(timeLabel);

        QObject::connect(playPause, &QToolButton::clicked, q, [this] {
            if (state == Playing) pause();
            else play();
        });
        QObject::connect(stopButton, &QToolButton::clicked, q, [this] { stop(); });
        QObject::connect(slider, &QSlider::sliderReleased, q, [this] { seek(slider->value() / 1000.0); });
        QObject::connect(slider, &QSlider::valueChanged, q, [this](int value) {
            // Clicks on the groove and keys move the value directly; a drag
            // seeks once, on release.
            if (!slider->isSliderDown()) seek(value / 1000.0);
        });
        updateTransport();
    }

    void layoutTransport() {
        const bool full = uiMode == QLatin1String("full");
        bar->setGeometry(0, std::max(0, q->height() - kBarHeight), q->width(), std::min(kBarHeight, q->height()));
        bar->setVisible(full);
    }

    void updateTransport() {
        if (!bar) return;
        const bool playing = state == Playing;
        if (playing != barShowsPause || playPause->icon().isNull()) {
            barShowsPause = playing;
            playPause->setIcon(q->style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
            playPause->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
        }
        playPause->setEnabled(opened);
        stopButton->setEnabled(opened);
        slider->setEnabled(opened);
        if (!slider->isSliderDown()) {
            const QSignalBlocker block(slider);
            slider->setRange(0, int(std::min(info.duration * 1000.0, 2.0e9)));
            slider->setValue(int(position * 1000.0));
        }
        timeLabel->setText(media::formatMediaClock(position) + QStringLiteral(" / ") +
                           media::formatMediaClock(info.duration));
    }
};

TWindowsMediaPlayer::TWindowsMediaPlayer(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    impl_->tick.setInterval(kTickMs);
    impl_->tick.setTimerType(Qt::PreciseTimer);
    connect(&impl_->tick, &QTimer::timeout, this, [this] { impl_->onTick(); });
    impl_->buildTransport();
    impl_->layoutTransport();
}

TWindowsMediaPlayer::~TWindowsMediaPlayer() { impl_->teardown(); }

void TWindowsMediaPlayer::setURL(const QString& path) { impl_->setURL(path); }
QString TWindowsMediaPlayer::URL() const { return impl_->url; }

TWindowsMediaPlayer::Media TWindowsMediaPlayer::currentMedia() const {
    Media m;
    if (impl_->opened) {
        m.duration = impl_->info.duration;
        m.durationString = media::formatMediaClock(impl_->info.duration);
        m.statedDuration = impl_->info.statedDuration;
    }
    return m;
}

void TWindowsMediaPlayer::play() { impl_->play(); }
void TWindowsMediaPlayer::pause() { impl_->pause(); }
void TWindowsMediaPlayer::prepare() { impl_->prepare(); }
void TWindowsMediaPlayer::stop() { impl_->stop(); }

QString TWindowsMediaPlayer::currentPositionString() const { return media::formatMediaClock(currentPosition()); }

double TWindowsMediaPlayer::currentPosition() const {
    // Between ticks the clock has moved on; report it, within the media.
    if (impl_->session && impl_->state == Playing) return std::clamp(impl_->clockNow(), 0.0, impl_->info.duration);
    return impl_->position;
}

void TWindowsMediaPlayer::setMute(bool mute) {
    impl_->mute = mute;
    impl_->applyVolume();
}
bool TWindowsMediaPlayer::mute() const { return impl_->mute; }

void TWindowsMediaPlayer::setVolume(int volume) {
    impl_->volume = std::clamp(volume, 0, 100);
    impl_->applyVolume();
}
int TWindowsMediaPlayer::volume() const { return impl_->volume; }

void TWindowsMediaPlayer::setAutoStart(bool autoStart) { impl_->autoStart = autoStart; }
bool TWindowsMediaPlayer::autoStart() const { return impl_->autoStart; }

void TWindowsMediaPlayer::setUiMode(const QString& mode) {
    const QString m = mode.trimmed().toLower();
    if (m != QLatin1String("none") && m != QLatin1String("full")) return;
    impl_->uiMode = m;
    impl_->layoutTransport();
    update();
}
QString TWindowsMediaPlayer::uiMode() const { return impl_->uiMode; }

int TWindowsMediaPlayer::playState() const { return impl_->state; }
QString TWindowsMediaPlayer::errorString() const { return impl_->error; }
void TWindowsMediaPlayer::setCurrentPosition(double seconds) { impl_->seek(seconds); }
bool TWindowsMediaPlayer::hasVideo() const { return impl_->opened && impl_->info.hasVideo; }

void TWindowsMediaPlayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = impl_->pictureRect();
    p.fillRect(area, Qt::black);
    const QImage& img = impl_->frame.image;
    if (img.isNull() || area.isEmpty()) return;
    // Fit the picture's display shape into the area, centred; black around.
    const double aspect = impl_->frame.aspect > 0 ? impl_->frame.aspect : double(img.width()) / img.height();
    int w = area.width();
    int h = int(std::lround(w / aspect));
    if (h > area.height()) {
        h = area.height();
        w = int(std::lround(h * aspect));
    }
    const QRect target(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, img);
}

void TWindowsMediaPlayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    impl_->layoutTransport();
}
