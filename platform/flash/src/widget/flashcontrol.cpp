/*
 * Embeds a movie player in a widget: swf::Player runs the movie, and a PacedPlayer wrapped around
 * it handles frames, ticking and drawing. setMovie loads the file, shows frame 1 at once and
 * starts a precise timer at the movie's clamped frame rate. Each timeout ticks the pace and
 * schedules a repaint. paintEvent, PaintTo and Grab all render through the pace at High quality.
 * FSCommands from the player are queued to the event loop and emitted only while the widget still
 * exists. Frame numbers are 0-based here and 1-based in the pace.
 */
#include "swf/flashcontrol.h"

#include "swf/pace.h"
#include "swf/player.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

struct TShockwaveFlash::Impl {
    swf::Player player;
    // Frames, playing and drawing go through the pace; at rate 1 it is the
    // player itself.
    swf::PacedPlayer paced{player};
    QString movie;
    QString error;
    QTimer timer;
};

TShockwaveFlash::TShockwaveFlash(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
    setFocusPolicy(Qt::StrongFocus);
    // With this attribute Qt does not clear the widget before painting, so the render has to cover
    // the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    impl_->timer.setTimerType(Qt::PreciseTimer);
    connect(&impl_->timer, &QTimer::timeout, this, [this] {
        impl_->paced.tick();
        update();
    });
    // Commands reach the host through the event loop, after the script that
    // raised them has finished, so a handler may drive the control freely.
    QPointer<TShockwaveFlash> self(this);
    impl_->player.setFsCommandHandler([self](const QString& command, const QString& args) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, command, args] {
                if (self) emit self->OnFSCommand(command, args);
            },
            Qt::QueuedConnection);
    });
}

TShockwaveFlash::~TShockwaveFlash() = default;

void TShockwaveFlash::setMovie(const QString& path) {
    // The timer is stopped first, so a failed load returns with no timer ticking the old or empty
    // movie.
    impl_->timer.stop();
    impl_->movie = path;
    impl_->error.clear();
    const pm::Status status = impl_->player.loadFile(path);
    if (!status) {
        impl_->error = status.error();
        update();
        return;
    }
    // Frame 1 is shown at once; the timer plays on at the movie's rate.
    impl_->paced.tick();
    // 24 fps gives 1000/24 = 41.67, rounded to a 42 ms interval; a rate of 0 becomes 1 (1000 ms),
    // and 240 becomes 120 (8 ms).
    const double rate = std::clamp(impl_->player.movie()->frameRate, 1.0, 120.0);
    impl_->timer.start(static_cast<int>(std::lround(1000.0 / rate)));
    update();
}

QString TShockwaveFlash::Movie() const { return impl_->movie; }
QString TShockwaveFlash::LoadError() const { return impl_->error; }
// Counts frames as the pace steps through them, so it can differ from MovieFrames when the rate is
// not 1.
int TShockwaveFlash::TotalFrames() const { return impl_->player.isLoaded() ? impl_->paced.totalFrames() : 0; }
int TShockwaveFlash::MovieFrames() const { return impl_->player.isLoaded() ? impl_->player.totalFrames() : 0; }

// The pace's frame 1 maps to 0 here; max keeps the result at 0 when the pace reports frame 0.
int TShockwaveFlash::FrameNum() const { return std::max(0, impl_->paced.currentFrame() - 1); }

void TShockwaveFlash::setFrameNum(int frame) {
    if (!impl_->player.isLoaded()) return;
    impl_->paced.gotoFrame(frame + 1);
    update();
}

void TShockwaveFlash::setPace(double rate) {
    impl_->paced.setRate(rate);
    update();
}
double TShockwaveFlash::Pace() const { return impl_->paced.rate(); }

void TShockwaveFlash::Play() { impl_->player.play(); }
void TShockwaveFlash::Stop() { impl_->player.stop(); }
bool TShockwaveFlash::Playing() const { return impl_->player.isPlaying(); }

void TShockwaveFlash::SetVariable(const QString& name, const QString& value) {
    impl_->player.setVariable(name, value);
    update();
}

void TShockwaveFlash::PaintTo(QPaintDevice* device, const QPoint& position) {
    if (!device) return;
    QPainter painter(device);
    impl_->paced.render(painter, QRect(position, size()), swf::Quality::High);
}

QImage TShockwaveFlash::Grab() {
    // expandedTo makes a zero-size widget still give a 1x1 image, and the white fill shows through
    // wherever the movie leaves transparency.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    PaintTo(&image, QPoint(0, 0));
    return image;
}

swf::Player* TShockwaveFlash::player() const { return &impl_->player; }

void TShockwaveFlash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    impl_->paced.render(painter, rect(), swf::Quality::High);
}
