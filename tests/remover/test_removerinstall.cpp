// A real installation, made by the project's install script from this build,
// is removed by the uninstaller window.

#include "messagecatcher.h"
#include "removerwindow.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

using remover::TForm1;
using testing_support::MessageCatcher;
using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::writeFile;

namespace {

// Dangling links count as present, because QFileInfo::exists follows the link and reports a link
// with a removed target as gone.
bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

TEST(RemoverInstall, RemovesWhatTheInstallScriptInstalled) {
    QTemporaryDir tmp;
    // The root is resolved so that the test's paths compare equal with the ones the script and the
    // uninstaller resolve.
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    const QString home = root + "/home";
    const QString dataHome = home + "/.local/share";
    const QString install = root + "/opt/Pelmaro";
    ASSERT_TRUE(QDir().mkpath(home));
    ScopedEnv homeEnv("HOME", home);
    // With ALBUMSTUDIO_SYSTEM_DIR empty, the assertions below expect the work folder under
    // XDG_DATA_HOME.
    ScopedEnv systemEnv("ALBUMSTUDIO_SYSTEM_DIR", "");
    ScopedEnv dataEnv("XDG_DATA_HOME", dataHome);
    ScopedEnv configEnv("XDG_CONFIG_HOME", home + "/.config");
    // Pointing the runtime folder into the temporary root keeps the in-use check away from any
    // album maker running outside the test.
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", root);
    ScopedEnv installEnv("ALBUMSTUDIO_INSTALL_DIR", install);

    QProcess installer;
    installer.setProcessChannelMode(QProcess::MergedChannels);
    // The script is given the build folder as its argument and takes the install folder from the
    // environment. It is allowed up to five minutes.
    installer.start("bash",
                    {QStringLiteral(ALBUM_SOURCE_DIR) + "/scripts/install.sh", QStringLiteral(ALBUM_BINARY_DIR)});
    ASSERT_TRUE(installer.waitForFinished(300000));
    ASSERT_EQ(installer.exitCode(), 0) << installer.readAll().toStdString();

    const QString work = dataHome + "/qorvix_1";
    const QString uninstaller = install + "/albumremover";
    ASSERT_TRUE(QFileInfo(uninstaller).isExecutable()) << "the uninstaller is installed beside the album maker";
    ASSERT_TRUE(QFileInfo(install + "/Pelmaro2012").isExecutable());
    ASSERT_TRUE(QFileInfo(work + "/zpyjj").isDir());
    ASSERT_TRUE(QFileInfo(work + "/azlj.ini").isFile());

    // The shortcuts, where the installation has not written them itself.
    const QStringList shortcuts = {
        home + "/Desktop/Pelmaro.desktop",
        dataHome + "/applications/Pelmaro2012.desktop",
        dataHome + "/applications/Pelmaro2012",
        home + "/.config/autostart/Pelmaro2012.desktop",
    };
    // Shortcuts the script wrote are left as they are. Missing ones are created, the menu folder
    // with an entry inside it, so every kind of shortcut is there to remove.
    for (const QString& shortcut : shortcuts) {
        if (exists(shortcut)) continue;
        if (shortcut.endsWith(".desktop")) writeFile(shortcut, "[Desktop Entry]\nType=Application\n");
        else writeFile(shortcut + "/Pelmaro2012.desktop", "[Desktop Entry]\nType=Application\n");
    }
    // These user files sit beside the removed entries and must survive.
    writeFile(home + "/Documents/mine.txt", "keep");
    writeFile(dataHome + "/applications/other.desktop", "keep");

    MessageCatcher catcher;
    TForm1 window(uninstaller);
    window.show();
    auto* button = window.findChild<QPushButton*>("suiButton1");
    ASSERT_TRUE(button && button->isEnabled());
    button->click();

    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.texts().join('\n').toStdString();
    // 6 is the progress bar's maximum, so every step ran.
    EXPECT_EQ(window.findChild<QProgressBar*>("suiProgressBar1")->value(), 6);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(exists(install)) << "the install folder, the uninstaller in it included";
    // The parent opt stays, because only the install folder is deleted.
    EXPECT_TRUE(QFileInfo(root + "/opt").isDir());
    EXPECT_FALSE(exists(work));
    for (const QString& shortcut : shortcuts) EXPECT_FALSE(exists(shortcut)) << shortcut.toStdString();
    EXPECT_EQ(readFile(home + "/Documents/mine.txt"), "keep");
    EXPECT_EQ(readFile(dataHome + "/applications/other.desktop"), "keep");

    // Nothing of the installation is left anywhere in the temporary world.
    QStringList left;
    // Walks every entry under the root, hidden and system ones included, and flags anything named
    // after the installation, the work folder or the self-removal script.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("Pelmaro") || path.contains("qorvix") || path.endsWith("delme.sh")) left << path;
    }
    EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
}

}  // namespace
