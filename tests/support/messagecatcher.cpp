/*
 * MessageCatcher answers message boxes for as long as it lives. The constructor starts a 10 ms
 * timer that calls poll(). poll() records each visible box named pm::kMessageBoxName into
 * messages_ and clicks one of its buttons. waitUntil pumps the event loop so that this timer can
 * fire while a test waits.
 */
#include "messagecatcher.h"

#include "pm/message.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace testing_support {

MessageCatcher::MessageCatcher() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

MessageCatcher::~MessageCatcher() { timer_.stop(); }

QStringList MessageCatcher::texts() const {
    QStringList out;
    for (const ShownMessage& m : messages_) out << m.text;
    return out;
}

void MessageCatcher::poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        // A box without that object name is left open and unrecorded.
        if (!box || !box->isVisible() || box->objectName() != QLatin1String(pm::kMessageBoxName)) continue;
        const QList<QAbstractButton*> buttons = box->buttons();
        QStringList captions;
        for (QAbstractButton* button : buttons) captions << button->text();
        QAbstractButton* press = box->defaultButton();
        // The box's default button is chosen, else its first button. The head of answers overrides
        // this only when a caption matches it exactly; an answer no button matches stays queued
        // for a later box.
        if (!press && !buttons.isEmpty()) press = buttons.first();
        if (!answers.isEmpty() && captions.contains(answers.first()))
            press = buttons.at(captions.indexOf(answers.takeFirst()));
        // The box's text, title and width are read before the click, while it is still shown.
        messages_.append({box->text(), box->windowTitle(), press ? press->text() : QString(), captions, box->width()});
        if (press) press->click();
        else box->close();
    }
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // The condition is checked once more after the deadline, so a result that arrived during
        // the last pump still counts.
        if (deadline.hasExpired()) return condition();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace testing_support
