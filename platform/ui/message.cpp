#include "pm/message.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

namespace pm {

namespace {

// Lays out and runs `box`; returns the button pressed, if any.
QAbstractButton* runBox(QMessageBox& box, const QString& caption) {
    box.setObjectName(QString::fromLatin1(kMessageBoxName));
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(caption);
    box.setWindowModality(Qt::ApplicationModal);
    // The box is at least as wide as its caption needs in the title bar, with
    // room for the title bar's buttons, so that the caption is never cut.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int captionWidth = box.fontMetrics().horizontalAdvance(caption) + 140;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
    return box.clickedButton();
}

}  // namespace

void showMessage(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(parent);
    box.setText(text);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    runBox(box, caption);
}

int askQuestion(QWidget* parent, const QString& text, const QString& caption, const QStringList& buttons) {
    QMessageBox box(parent);
    box.setText(text);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) added << box.addButton(label, QMessageBox::ActionRole);
    if (!added.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    return int(added.indexOf(runBox(box, caption)));
}

}  // namespace pm
