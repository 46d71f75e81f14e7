#include "messagecatcher.h"
#include "shell/albumwindows.h"
#include "shell/mainwindow.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

using testing_support::MessageCatcher;
using testing_support::ScopedEnv;
using testing_support::waitUntil;

namespace {

TEST(MainWindow, CaptionSizeAndClock) {
    QTemporaryDir system;
    ASSERT_TRUE(QDir().mkpath(system.filePath("qorvix_1/zpyjj")));
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    AlbumWindows windows;
    TForm1& window = *windows.mainWindow();
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("《Pelmaro》2012 －V8.0"));
    EXPECT_EQ(window.size(), QSize(657, 694));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    ASSERT_TRUE(waitUntil([&] { return window.started(); }));
    EXPECT_EQ(window.state().workDir, system.path() + "/qorvix_1/");
    auto* clock = window.findChild<QPushButton*>("suiButton17");
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->isEnabled());
    EXPECT_FALSE(clock->text().isEmpty());
}

TEST(MainWindow, NoWorkFolderTellsWhereItLookedAndCloses) {
    QTemporaryDir system;
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    MessageCatcher catcher;
    AlbumWindows windows;
    TForm1& window = *windows.mainWindow();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !catcher.messages().isEmpty(); }));
    EXPECT_TRUE(catcher.messages().first().text.contains(system.path() + "/qorvix_1/"));
    EXPECT_EQ(catcher.messages().first().button, QStringLiteral("确定"));
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    EXPECT_FALSE(window.started());
}

}  // namespace
