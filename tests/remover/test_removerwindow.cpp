/*
 * Tests of the uninstaller window TForm1, driven by clicking its buttons against a user's world
 * laid out in a temporary folder. Environment variables point the home, system and runtime folders
 * into that world, and MessageCatcher records each message the window shows. The cases cover a
 * full removal, cancel, the in-use refusal, a missing system folder, refused install folders, and
 * how the work folder is found. Most cases build a fresh Installation, since a click deletes most
 * of it.
 */
#include "messagecatcher.h"
#include "pm/inifile.h"
#include "pm/instance.h"
#include "removerwindow.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using remover::TForm1;
using testing_support::MessageCatcher;
using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::waitUntil;
using testing_support::writeExecutable;
using testing_support::writeFile;

namespace {

bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// A user's world in a temporary folder: a home with shortcuts, a system folder
// with the work folder, an installation under opt/, and the uninstaller's
// program file (outside the installation unless a test moves it).
struct Installation {
    QTemporaryDir tmp;
    // Resolved so that the expected paths match the ones the window gets after resolving links.
    QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QString home = root + "/home";
    // The system folder is set directly through ALBUMSTUDIO_SYSTEM_DIR and lies outside home.
    QString sys = root + "/sys";
    QString work = sys + "/qorvix_1";
    QString install = root + "/opt/Pelmaro";
    QString uninstaller = root + "/bin/albumremover";
    // The third shortcut is a file inside the menu folder. shortcutsGone checks the folder itself
    // separately.
    QStringList shortcuts = {
        home + "/Desktop/Pelmaro.desktop",
        home + "/.local/share/applications/Pelmaro2012.desktop",
        home + "/.local/share/applications/Pelmaro2012/Pelmaro2012.desktop",
        home + "/.config/autostart/Pelmaro2012.desktop",
    };
    ScopedEnv homeEnv{"HOME", home};
    ScopedEnv systemEnv{"ALBUMSTUDIO_SYSTEM_DIR", sys};
    // Empty XDG variables make the shortcut paths fall back to the home-based ones listed above.
    ScopedEnv dataEnv{"XDG_DATA_HOME", ""};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", ""};
    // The in-use marker lives here, away from any real album maker.
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", root};

    // Builds each part a removal touches: program, library, non-ASCII template, the work folder
    // marked by zpyjj with content, the recorded install folder, the four shortcuts, the
    // uninstaller and a user document that must stay.
    Installation() {
        writeExecutable(install + "/Pelmaro2012");
        writeFile(install + "/lib/libthing.so", "x");
        writeFile(install + "/试用模板/试用模板.avi", "x");
        QDir().mkpath(work + "/zpyjj");
        writeFile(work + "/xtsz/rjjj.swf", "x");
        recordInstallDir(install);
        for (const QString& shortcut : shortcuts) writeFile(shortcut, "[Desktop Entry]\n");
        writeExecutable(uninstaller);
        writeFile(home + "/Documents/mine.txt", "keep");
    }
    // Rewrites azlj.ini in the work folder, so a test can name any folder as the installation.
    void recordInstallDir(const QString& dir) {
        writeFile(work + "/azlj.ini", pm::writeIniSection("azlj", {{"lj", dir}}));
    }
    bool shortcutsGone() const {
        for (const QString& shortcut : shortcuts)
            if (exists(shortcut)) return false;
        return !exists(home + "/.local/share/applications/Pelmaro2012");
    }
};

QProgressBar* progressOf(TForm1& window) { return window.findChild<QProgressBar*>("suiProgressBar1"); }

// suiButton1 is the uninstall button and suiButton2 is cancel. An ASSERT in this void helper
// returns only from the helper, so the calling test carries on after a failure here.
void clickUninstall(TForm1& window) {
    auto* button = window.findChild<QPushButton*>("suiButton1");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
}

// Checks the layout first: the hidden Edit1 holds the product name and the progress bar runs from
// 0 to 6. After one click the bar is full, the window is closed, no message was shown, and the
// user's document and the system folder remain.
TEST(RemoverWindow, RemovesInstallationWorkFolderShortcutsAndItself) {
    Installation world;
    MessageCatcher catcher;
    TForm1 window(world.uninstaller);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("卸载"));
    EXPECT_EQ(window.size(), QSize(503, 301));
    auto* label = window.findChild<QLabel*>("Label1");
    auto* edit = window.findChild<QLineEdit*>("Edit1");
    ASSERT_TRUE(label && edit);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(edit->text(), "Pelmaro");
    EXPECT_EQ(window.findChild<QPushButton*>("suiButton1")->text(), QStringLiteral("卸载"));
    EXPECT_EQ(window.findChild<QPushButton*>("suiButton2")->text(), QStringLiteral("取消"));
    EXPECT_EQ(progressOf(window)->maximum(), 6);
    EXPECT_EQ(progressOf(window)->value(), 0);
    clickUninstall(window);
    EXPECT_EQ(progressOf(window)->value(), 6);
    EXPECT_EQ(progressOf(window)->maximum(), 6);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.texts().join('\n').toStdString();
    EXPECT_FALSE(exists(world.install));
    EXPECT_FALSE(exists(world.work));
    EXPECT_TRUE(world.shortcutsGone());
    EXPECT_EQ(readFile(world.home + "/Documents/mine.txt"), "keep");
    EXPECT_TRUE(QFileInfo(world.sys).isDir()) << "only the work folder goes";

    // The script beside the uninstaller removes it and then itself.
    const QString script = world.root + "/bin/delme.sh";
    // The uninstaller and its script disappear through the script running on its own, so the test
    // polls for up to 10 seconds.
    EXPECT_TRUE(waitUntil([&] { return !exists(world.uninstaller) && !exists(script); }, 10000));
}

// Text put into Edit1 before show must appear in the label. waitUntil allows for the label being
// set when the window activates, not at once.
TEST(RemoverWindow, LabelNamesTheProductOnActivation) {
    Installation world;
    TForm1 window(world.uninstaller);
    window.findChild<QLineEdit*>("Edit1")->setText("Foto");
    window.show();
    auto* label = window.findChild<QLabel*>("Label1");
    EXPECT_TRUE(waitUntil([&] { return label->text() == QStringLiteral("卸载 [Foto]"); }))
        << label->text().toStdString();
}

// With the uninstaller inside the installation, deleting the install folder takes the uninstaller
// too. No delme.sh may appear in opt, the install folder's parent.
TEST(RemoverWindow, UninstallerInsideTheInstallationGoesWithIt) {
    Installation world;
    const QString uninstaller = world.install + "/albumremover";
    writeExecutable(uninstaller);
    MessageCatcher catcher;
    TForm1 window(uninstaller);
    window.show();
    clickUninstall(window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(catcher.messages().isEmpty());
    EXPECT_FALSE(exists(world.install)) << "no script is left behind in a folder that is gone";
    EXPECT_FALSE(exists(world.root + "/opt/delme.sh"));
}

// A live InstanceMarker for Pelmaro2012 makes the window refuse as soon as it is shown, with no
// click. It shows exactly one message, closes, and every file stays.
TEST(RemoverWindow, RefusesWhileTheAlbumMakerRuns) {
    Installation world;
    pm::InstanceMarker albumMaker("Pelmaro2012");
    ASSERT_TRUE(albumMaker.listening());
    MessageCatcher catcher;
    TForm1 window(world.uninstaller);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !catcher.messages().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("<Pelmaro>正在使用,无法卸载!"));
    EXPECT_EQ(catcher.messages()[0].caption, QStringLiteral("卸载  Pelmaro"));
    EXPECT_EQ(catcher.messages()[0].button, QStringLiteral("确定"));
    EXPECT_EQ(progressOf(window)->value(), 0);
    EXPECT_TRUE(exists(world.install + "/Pelmaro2012"));
    EXPECT_TRUE(exists(world.work + "/azlj.ini"));
    EXPECT_TRUE(exists(world.uninstaller));
    for (const QString& shortcut : world.shortcuts) EXPECT_TRUE(exists(shortcut)) << shortcut.toStdString();
}

// With HOME, XDG_DATA_HOME and ALBUMSTUDIO_SYSTEM_DIR all empty, no system folder is found. The
// message names HOME, and only cancel stays enabled.
TEST(RemoverWindow, WithoutASystemFolderOnlyCancelIsLeft) {
    QTemporaryDir tmp;
    ScopedEnv a("ALBUMSTUDIO_SYSTEM_DIR", "");
    ScopedEnv b("XDG_DATA_HOME", "");
    ScopedEnv c("HOME", "");
    ScopedEnv d("XDG_RUNTIME_DIR", tmp.path());
    MessageCatcher catcher;
    TForm1 window(tmp.filePath("albumremover"));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !catcher.messages().isEmpty(); }));
    EXPECT_TRUE(catcher.messages()[0].text.contains("HOME"));
    EXPECT_EQ(catcher.messages()[0].caption, QStringLiteral("卸载  Pelmaro"));
    EXPECT_FALSE(window.findChild<QPushButton*>("suiButton1")->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>("suiButton2")->isEnabled());
}

TEST(RemoverWindow, CancelDeletesNothing) {
    Installation world;
    TForm1 window(world.uninstaller);
    window.show();
    // Cancel closes the window and leaves every file, the uninstaller included.
    window.findChild<QPushButton*>("suiButton2")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(exists(world.install + "/Pelmaro2012"));
    EXPECT_TRUE(exists(world.work + "/zpyjj"));
    for (const QString& shortcut : world.shortcuts) EXPECT_TRUE(exists(shortcut));
    EXPECT_TRUE(exists(world.uninstaller));
}

// An install folder read from azlj.ini that is not plainly an installation is
// left alone with a message; the work folder and the shortcuts still go.
TEST(RemoverWindow, UnsafeInstallFolderIsRefusedWhileTheOtherStepsRun) {
    const struct {
        const char* name;
        // Sets up the case and returns the recorded install folder; `keep` is
        // what must survive.
        std::function<QString(Installation&, QString& keep)> arrange;
        const char* reason;  // part of the message
    } cases[] = {
        {"relative path", [](Installation&, QString&) { return QString("opt/Pelmaro"); }, "不是绝对路径"},
        {"root", [](Installation&, QString&) { return QString("/"); }, "根文件夹"},
        {"home",
         [](Installation& w, QString& keep) {
             // The program is placed in each protected folder, so only the folder rule can refuse
             // it.
             writeExecutable(w.home + "/Pelmaro2012");
             keep = w.home + "/Documents/mine.txt";
             return w.home;
         },
         "主文件夹"},
        {"system folder",
         [](Installation& w, QString& keep) {
             writeExecutable(w.sys + "/Pelmaro2012");
             keep = w.sys + "/Pelmaro2012";
             return w.sys;
         },
         "系统文件夹"},
        {"work folder",
         [](Installation& w, QString&) {
             writeExecutable(w.work + "/Pelmaro2012");
             return w.work;
         },
         "工作文件夹"},
        {"ancestor of the work folder",
         [](Installation& w, QString& keep) {
             writeExecutable(w.root + "/Pelmaro2012");
             keep = w.root + "/Pelmaro2012";
             return w.root;
         },
         "上级文件夹"},
        {"symbolic link to a real installation",
         [](Installation& w, QString& keep) {
             // The link points at the real installation, so a check that followed it would delete
             // install. keep is the link itself.
             QFile::link(w.install, w.root + "/opt/link");
             keep = w.root + "/opt/link";
             return w.root + "/opt/link";
         },
         "符号链接"},
        {"folder without the program",
         [](Installation& w, QString& keep) {
             writeFile(w.root + "/opt/Other/data.txt", "keep");
             keep = w.root + "/opt/Other/data.txt";
             return w.root + "/opt/Other";
         },
         "中没有程序 Pelmaro2012"},
        {"missing folder", [](Installation& w, QString&) { return w.root + "/opt/Gone"; }, "不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh world, because the steps that still run delete the work folder,
        // the shortcuts and the uninstaller.
        Installation world;
        QString keep;
        const QString recorded = c.arrange(world, keep);
        // Recording after arrange overwrites the path Installation wrote, so the window reads the
        // case's folder.
        world.recordInstallDir(recorded);
        MessageCatcher catcher;
        TForm1 window(world.uninstaller);
        window.show();
        clickUninstall(window);

        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_TRUE(catcher.messages()[0].text.contains(QString::fromUtf8(c.reason)))
            << catcher.messages()[0].text.toStdString();
        EXPECT_TRUE(catcher.messages()[0].text.contains(recorded));
        EXPECT_EQ(catcher.messages()[0].caption, QStringLiteral("卸载  Pelmaro"));
        // The real installation was never recorded in these cases, so it must survive every one of
        // them.
        EXPECT_TRUE(exists(world.install + "/Pelmaro2012")) << "the real installation was not named";
        if (!keep.isEmpty()) {
            EXPECT_TRUE(exists(keep)) << keep.toStdString();
        }
        // The bar still reaches 6, and the work folder, shortcuts and uninstaller still go. A
        // refused folder skips only its own step.
        EXPECT_EQ(progressOf(window)->value(), 6);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(exists(world.work));
        EXPECT_TRUE(world.shortcutsGone());
        EXPECT_TRUE(
            waitUntil([&] { return !exists(world.uninstaller) && !exists(world.root + "/bin/delme.sh"); }, 10000));
    }
}

// A numbered folder without "zpyjj" is no work folder: it and whatever it names
// stay, the user is told, and the shortcuts still go.
TEST(RemoverWindow, WithoutAWorkFolderOnlyShortcutsGo) {
    Installation world;
    // Without zpyjj, qorvix_1 holds azlj.ini but is not taken as the work folder. The message
    // names azlj.ini, and the folder it records stays.
    ASSERT_TRUE(QDir(world.work + "/zpyjj").removeRecursively());
    MessageCatcher catcher;
    TForm1 window(world.uninstaller);
    window.show();
    clickUninstall(window);
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_TRUE(catcher.messages()[0].text.contains("azlj.ini"));
    EXPECT_TRUE(exists(world.work + "/azlj.ini"));
    EXPECT_TRUE(exists(world.install + "/Pelmaro2012"));
    EXPECT_TRUE(world.shortcutsGone());
    EXPECT_EQ(progressOf(window)->value(), 6);
}

// With qorvix_1 lacking "zpyjj", the work folder is qorvix_2 and qorvix_1 stays.
TEST(RemoverWindow, DeletesTheWorkFolderTheRuleFinds) {
    Installation world;
    const QString second = world.sys + "/qorvix_2";
    // The real work folder becomes qorvix_2. A new qorvix_1 holding a stranger's file but no zpyjj
    // must be skipped in favour of the next number.
    ASSERT_TRUE(QDir().rename(world.work, second));
    writeFile(world.work + "/someone-elses.txt", "keep");
    MessageCatcher catcher;
    TForm1 window(world.uninstaller);
    window.show();
    clickUninstall(window);
    EXPECT_TRUE(catcher.messages().isEmpty());
    EXPECT_FALSE(exists(second));
    EXPECT_FALSE(exists(world.install));
    // qorvix_1 and the file in it stay untouched.
    EXPECT_EQ(readFile(world.work + "/someone-elses.txt"), "keep");
}

}  // namespace
