/*
 * Mirrors a source widget in a full-screen top-level window. showOver grabs the source once so the
 * first paint already has a picture. A timer then grabs it again every 40 ms, and each grab
 * schedules a repaint that draws the image letterboxed on black. Hiding the window, whether by
 * Esc, a double-click or otherwise, stops the timer.
 */
#include "preview/fullscreenpreview.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

FullScreenPreview::FullScreenPreview(QWidget* source, QWidget* owner) : QWidget(owner, Qt::Window), source_(source) {
    setObjectName(QStringLiteral("FullScreenPreview"));
    setWindowTitle(QStringLiteral("全屏预览"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
    setToolTip(QStringLiteral("按 Esc 返回"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("FullScreenTimer"));
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, &FullScreenPreview::takePicture);
}

void FullScreenPreview::showOver(QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) setGeometry(screen->geometry());
    takePicture();
    showFullScreen();
    raise();
    activateWindow();
    setFocus();
    timer_->start();
}

void FullScreenPreview::takePicture() {
    // Once the source is destroyed the QPointer reads null, and the last picture taken stays on
    // screen.
    if (!source_) return;
    // The preview's panels as they are on screen, whichever is in front.
    picture_ = source_->grab().toImage();
    update();
}

QRect FullScreenPreview::pictureRect() const {
    if (picture_.isNull()) return {};
    // Example: a 252×188 picture on a 1920×1080 window is bound by height. It scales to 1447×1080
    // and is offset by (236, 0).
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void FullScreenPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), picture_);
}

void FullScreenPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenPreview::mouseDoubleClickEvent(QMouseEvent*) { close(); }

void FullScreenPreview::hideEvent(QHideEvent* event) {
    // Grabbing stops while the window is not visible; showOver starts it again.
    timer_->stop();
    QWidget::hideEvent(event);
}
