#pragma once
// The uninstaller's window: shows what it removes and a progress bar of the
// six removal steps, refuses to run while the album maker is open, and on
// "卸载" removes the install folder, the work folder and the shortcuts, then
// leaves a script behind that removes the uninstaller itself.

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace remover {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The uninstaller's program file is the running executable.
    explicit TForm1(QWidget* parent = nullptr);
    // `programFile` is the file the self-removal script deletes at the end.
    explicit TForm1(const QString& programFile, QWidget* parent = nullptr);

    // The product's display name: the text of the hidden Edit1.
    QString productName() const;

    QLineEdit* Edit1 = nullptr;
    QGroupBox* suiGroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* suiProgressBar1 = nullptr;
    QPushButton* suiButton1 = nullptr;
    QPushButton* suiButton2 = nullptr;

public slots:
    void FormShow();
    void FormActivate();
    void suiButton1Click();
    void suiButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The album maker holds a single-instance marker named ProductName + "2012"
    // while it runs. When it is there, tells the user, closes and returns true.
    bool refuseWhileInUse();
    QString messageCaption() const;
    void step();

    QString programFile_;
    QString systemDir_;
    bool busy_ = false;     // the removal is running
    bool closing_ = false;  // refused; the window is on its way out
};

}  // namespace remover
