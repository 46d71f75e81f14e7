#pragma once
// Answers the message boxes that code under test shows, as a person would:
// while a catcher lives it polls for a visible message box, records its text
// and caption, and presses its button.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace testing_support {

struct ShownMessage {
    QString text;
    QString caption;
    QString button;  // the caption of its only button
    int width = 0;   // the box's width in pixels when it was answered
};

class MessageCatcher : public QObject {
public:
    MessageCatcher();
    ~MessageCatcher() override;

    const QList<ShownMessage>& messages() const { return messages_; }
    // The texts of all messages answered so far.
    QStringList texts() const;

private:
    void poll();
    QTimer timer_;
    QList<ShownMessage> messages_;
};

// Pumps events until `condition` holds or `timeoutMs` passes; returns the
// condition's last value.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace testing_support
