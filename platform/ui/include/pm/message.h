#pragma once
// The one way the programs tell the user something: a modal message box,
// centred on the screen, without icon, with the single button "确定" and a
// short caption naming the feature. The answer is never examined. A question
// is the same box with a button for each answer.

#include <QString>
#include <QStringList>

class QWidget;

namespace pm {

// The object name every message box carries, so that a test can find the box
// on screen, read it and press its button.
inline constexpr const char* kMessageBoxName = "albumMessageBox";

// Shows `text` with `caption` modally and returns when the user has pressed
// "确定" or closed the box.
void showMessage(QWidget* parent, const QString& text, const QString& caption);

// Shows `text` with `caption` modally with one button per entry of `buttons`
// (the first is the default) and returns the index of the button pressed, or
// -1 when the box was closed without one.
int askQuestion(QWidget* parent, const QString& text, const QString& caption, const QStringList& buttons);

}  // namespace pm
