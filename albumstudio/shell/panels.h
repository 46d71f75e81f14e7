#pragma once
// Small widgets of the album maker's windows: the page strip's clickable slot
// boxes and the borderless panels that size themselves to their content.

#include <QFrame>
#include <QGroupBox>

class QPushButton;

namespace album {

// A group box that reports clicks and double-clicks (the page strip's slots).
class ClickableGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A borderless panel that sizes itself to its one content control.
class ScrollBox : public QFrame {
    Q_OBJECT
public:
    explicit ScrollBox(QWidget* parent = nullptr);
    // Puts the panel at `topLeft` of its parent and fits it to `content`.
    void placeAt(const QPoint& topLeft);
    void fitToContent();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A control with its designer name as object name.
template <class Control>
Control* makeNamed(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A push button with its designer name, caption and place.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);

}  // namespace album
