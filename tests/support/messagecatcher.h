#pragma once
// Answers the message boxes that code under test shows, as a person would:
// while a catcher lives it polls for a visible message box, records its text
// and caption, and presses its button: a question's default button, or the
// button the test queued in `answers`.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace testing_support {

struct ShownMessage {
    QString text;
    QString caption;
    QString button;       // the caption of the button pressed
    QStringList buttons;  // the captions of every button
    int width = 0;        // the box's width in pixels when it was answered
};

class MessageCatcher : public QObject {
public:
    MessageCatcher();
    ~MessageCatcher() override;

    const QList<ShownMessage>& messages() const { return messages_; }
    // The texts of all messages answered so far.
    QStringList texts() const;
    // Captions of the buttons to press for the next boxes, first to last; a
    // box that has no such button gets its default one.
    QStringList answers;

private:
    void poll();
    QTimer timer_;
    QList<ShownMessage> messages_;
};

// Pumps events until `condition` holds or `timeoutMs` passes; returns the
// condition's last value.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace testing_support
