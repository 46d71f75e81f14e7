#include "shell/mainwindow.h"

#include "pm/message.h"
#include "shell/startup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {
const QString kCaption = QStringLiteral("《Pelmaro》2012 －V8.0");
constexpr int kClientWidth = 647;
constexpr int kClientHeight = 511;
}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    setAttribute(Qt::WA_StaticContents);

    suiButton17 = new QPushButton(this);
    suiButton17->setObjectName(QStringLiteral("suiButton17"));
    suiButton17->setGeometry(264, 302, 377, 25);
    suiButton17->setEnabled(false);

    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(1000);
    connect(Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    Timer4->start();
    Timer4Timer();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Start-up runs once the window is on screen, so its messages have a parent.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow() {
    const album::StartupOutcome outcome =
        album::PrepareWorkFolder(state_, [] { QCoreApplication::processEvents(); });
    if (!outcome.ok) {
        pm::showMessage(this, outcome.message, kCaption);
        close();
        return;
    }
    started_ = true;
}

void TForm1::Timer4Timer() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    suiButton17->setText(locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                         locale.toString(now.time(), QLocale::LongFormat));
}
