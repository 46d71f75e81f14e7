/*
 * Implements the clickable group box, the self-sizing panel and the button factory.
 * ClickableGroupBox lets QGroupBox handle each press first, then signals left-button clicks and
 * double-clicks. ScrollBox keeps its size equal to the bounding box of its direct child widgets.
 * Each widget child it gains gets the panel as its event filter, so that child's later moves and
 * resizes refit the panel.
 */
#include "shell/panels.h"

#include <QPushButton>

#include <QChildEvent>
#include <QMouseEvent>

namespace album {

void ClickableGroupBox::mousePressEvent(QMouseEvent* event) {
    QGroupBox::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit clicked();
}

void ClickableGroupBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QGroupBox::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

ScrollBox::ScrollBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // The panels show movies only; clicks go to what lies beneath them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScrollBox::placeAt(const QPoint& topLeft) {
    move(topLeft);
    fitToContent();
}

void ScrollBox::fitToContent() {
    QRect bounds;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        bounds = bounds.united(child->geometry());
    // The size runs from the panel's origin to the children's far edge, and QRect::right() is
    // left+width-1, hence the +1: a child at (10,5) sized 100x20 gives 110x25.
    resize(bounds.isEmpty() ? QSize(0, 0) : QSize(bounds.right() + 1, bounds.bottom() + 1));
}

bool ScrollBox::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    return QFrame::event(event);
}

bool ScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) fitToContent();
    return QFrame::eventFilter(watched, event);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* button = makeNamed<QPushButton>(parent, name);
    button->setText(caption);
    button->setGeometry(geometry);
    return button;
}

}  // namespace album
