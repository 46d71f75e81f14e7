#include "removerwindow.h"

#include "pm/instance.h"
#include "pm/message.h"
#include "removal.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace remover {

namespace {
constexpr int kWidth = 503;
constexpr int kHeight = 301;
constexpr int kSteps = 6;  // install folder, work folder, four shortcut locations
}  // namespace

TForm1::TForm1(QWidget* parent) : TForm1(QCoreApplication::applicationFilePath(), parent) {}

TForm1::TForm1(const QString& programFile, QWidget* parent) : QWidget(parent), programFile_(programFile) {
    setObjectName(QStringLiteral("skinnedForm"));
    setWindowTitle(QStringLiteral("卸载"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);

    Edit1 = new QLineEdit(QStringLiteral("Pelmaro"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->hide();

    suiGroupBox1 = new QGroupBox(QStringLiteral("卸载"), this);
    suiGroupBox1->setObjectName(QStringLiteral("suiGroupBox1"));
    suiGroupBox1->setGeometry(12, 12, kWidth - 24, 200);

    Label1 = new QLabel(QStringLiteral("卸载 [Pelmaro]"), suiGroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 48, kWidth - 72, 28);

    suiProgressBar1 = new QProgressBar(suiGroupBox1);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    suiProgressBar1->setGeometry(24, 110, kWidth - 72, 24);

    suiButton1 = new QPushButton(QStringLiteral("卸载"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton1->setGeometry(kWidth - 212, 240, 90, 30);
    connect(suiButton1, &QPushButton::clicked, this, &TForm1::suiButton1Click);

    suiButton2 = new QPushButton(QStringLiteral("取消"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    suiButton2->setGeometry(kWidth - 110, 240, 90, 30);
    connect(suiButton2, &QPushButton::clicked, this, &TForm1::suiButton2Click);
}

QString TForm1::productName() const { return Edit1->text(); }

QString TForm1::messageCaption() const { return QStringLiteral("卸载  ") + productName(); }

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activation runs after the event is delivered: a message box opened from
    // inside the activation change would re-enter it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::FormShow() {
    setFixedSize(kWidth, kHeight);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    suiProgressBar1->setRange(0, kSteps);
    suiProgressBar1->setValue(0);
    const auto systemDir = pm::SystemDirectory();
    if (!systemDir) {
        // Without the system folder neither the work folder nor the install
        // folder can be found: only "取消" is left.
        suiButton1->setEnabled(false);
        QTimer::singleShot(0, this,
                           [this, message = systemDir.error()] { pm::showMessage(this, message, messageCaption()); });
        return;
    }
    systemDir_ = *systemDir;
}

void TForm1::FormActivate() {
    if (closing_ || !isVisible()) return;
    Label1->setText(QStringLiteral("卸载 [") + productName() + u']');
    // While the removal runs its own messages re-activate the window; the
    // removal checked before it started.
    if (!busy_) refuseWhileInUse();
}

bool TForm1::refuseWhileInUse() {
    if (!pm::isInstanceRunning(productName() + QStringLiteral("2012"))) return false;
    closing_ = true;
    pm::showMessage(this, u'<' + productName() + QStringLiteral(">正在使用,无法卸载!"), messageCaption());
    close();
    return true;
}

void TForm1::step() {
    suiProgressBar1->setValue(suiProgressBar1->value() + 1);
    QCoreApplication::processEvents();
}

void TForm1::suiButton1Click() {
    if (busy_ || closing_ || systemDir_.isEmpty()) return;
    if (refuseWhileInUse()) return;
    busy_ = true;
    suiButton1->setEnabled(false);
    suiButton2->setEnabled(false);
    const QString caption = messageCaption();

    const pm::WorkFolderChoice work = pm::LocateWorkFolder(systemDir_, [] { QCoreApplication::processEvents(); });
    const QString home = QDir::homePath();

    // The install folder comes from a file: it is deleted only when it is
    // plainly an installation of the album maker.
    const QString installDir = work.usable ? ReadInstallDir(work.folder) : QString();
    const InstallDirCheck check =
        CheckInstallDir(installDir, productName() + QStringLiteral("2012"), {home, systemDir_, work.folder});
    if (check.verdict == InstallDirVerdict::Deletable) DeleteTree(check.folder);
    else pm::showMessage(this, check.message, caption);
    step();

    // The work folder only when the rule found one: a folder without "zpyjj"
    // was never a work folder.
    if (work.usable) DeleteTree(work.folder);
    step();

    for (const Shortcut& shortcut : ShortcutPaths(productName(), home)) {
        RemoveShortcut(shortcut);
        step();
    }

    // Linux lets a running program's file be deleted, so it is usually gone
    // with the install folder; the script is needed only when it is still
    // there (the uninstaller lies outside the install folder that was removed).
    const QFileInfo program(programFile_);
    if (program.exists() || program.isSymLink()) {
        const auto script = WriteSelfRemovalScript(programFile_);
        if (!script || !StartSelfRemovalScript(*script))
            pm::showMessage(this,
                            QStringLiteral("无法删除卸载程序 %1, 请手动删除它.%2")
                                .arg(programFile_, script ? QString() : QStringLiteral("\n") + script.error()),
                            caption);
    }

    QCoreApplication::processEvents();
    busy_ = false;
    closing_ = true;
    close();
}

void TForm1::suiButton2Click() { close(); }

}  // namespace remover
