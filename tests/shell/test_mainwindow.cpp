/*
 * Drives the album maker's main window through AlbumWindows, with ALBUMSTUDIO_SYSTEM_DIR pointed
 * at a temporary system folder. It covers start-up with and without a usable work folder, a second
 * start while one runs, and the controls the window sets up. Start-up finishes after show() rather
 * than inside it, so tests wait with waitUntil for started(), a message or the window hiding.
 * MessageCatcher exposes the text, caption, button and width of each message, so no box has to be
 * answered by hand.
 */
#include "messagecatcher.h"
#include "pm/message.h"
#include "pm/workfolder.h"
#include "shell/albumwindows.h"
#include "shell/mainwindow.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using testing_support::MessageCatcher;
using testing_support::ScopedEnv;
using testing_support::waitUntil;

namespace {

TEST(MainWindow, CaptionSizeAndClock) {
    QTemporaryDir system;
    // A qorvix_1 folder with a zpyjj folder inside makes folder 1 usable, so start-up succeeds.
    ASSERT_TRUE(QDir().mkpath(system.filePath("qorvix_1/zpyjj")));
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    AlbumWindows windows;
    TForm1& window = *windows.mainWindow();
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("《Pelmaro》2012 －V8.0"));
    EXPECT_EQ(window.size(), QSize(657, 694));
    // Equal minimum and maximum sizes pin the window at 657x694.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    ASSERT_TRUE(waitUntil([&] { return window.started(); }));
    EXPECT_EQ(window.state().workDir, system.path() + "/qorvix_1/");
    // The clock is a disabled button that only displays text; its exact format is checked in
    // NameDateSelectedSlotAndEmptyLists.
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
    // The message names the folder it looked for; no folder 1 exists here, so that is qorvix_1.
    EXPECT_TRUE(catcher.messages().first().text.contains(system.path() + "/qorvix_1/"));
    EXPECT_EQ(catcher.messages().first().button, QStringLiteral("确定"));
    // After the message the window hides itself without ever reaching started().
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    EXPECT_FALSE(window.started());
}

// Starting the album maker again while one runs: the second start says why
// it does not start and ends, and the first one's album stays as it was.
TEST(MainWindow, ASecondStartLeavesTheRunningAlbumAlone) {
    QTemporaryDir system;
    ASSERT_TRUE(QDir().mkpath(system.filePath("qorvix_1/zpyjj")));
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    AlbumWindows first;
    first.mainWindow()->show();
    ASSERT_TRUE(waitUntil([&] { return first.mainWindow()->started(); }));
    // The first window's album: a photo in its work folder.
    const QString photo = system.filePath("qorvix_1/zpyjj/zpyjj1.jpg");
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the first window's photo");
    }

    MessageCatcher catcher;
    AlbumWindows second;
    second.mainWindow()->show();
    ASSERT_TRUE(waitUntil([&] { return !catcher.messages().isEmpty(); }));
    EXPECT_TRUE(catcher.messages().first().text.contains(QStringLiteral("已经在运行")))
        << catcher.messages().first().text.toStdString();
    EXPECT_EQ(catcher.messages().first().caption, QStringLiteral("《Pelmaro》2012 －V8.0"));
    EXPECT_TRUE(waitUntil([&] { return !second.mainWindow()->isVisible(); }));
    EXPECT_FALSE(second.mainWindow()->started());
    // The refused start must not clean the running album's folder, so the photo survives, and the
    // first window keeps its lock.
    EXPECT_TRUE(QFile::exists(photo));
    EXPECT_TRUE(first.mainWindow()->isVisible());
    EXPECT_TRUE(pm::isWorkFolderInUse(system.filePath("qorvix_1")));
}

TEST(MainWindow, NameDateSelectedSlotAndEmptyLists) {
    QTemporaryDir system;
    ASSERT_TRUE(QDir().mkpath(system.filePath("qorvix_1/zpyjj")));
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    AlbumWindows windows;
    TForm1& window = *windows.mainWindow();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.started(); }));
    EXPECT_TRUE(window.ProgramTitle->text().contains("Pelmaro"));
    // One- or two-digit month and day and two-digit hours and minutes, the same shape
    // ChineseDateTime produces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}年\\d{1,2}月\\d{1,2}日 星期[一二三四五六日] \\d{2}:\\d{2}$"))
                    .match(window.suiButton17->text())
                    .hasMatch())
        << window.suiButton17->text().toStdString();
    EXPECT_EQ(window.suiListView1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.suiListView2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The selected slot is framed, above its thumbnail, and the frame follows a click.
    EXPECT_TRUE(window.SelectedSlotFrame->isVisible());
    // At start the frame sits on suiGroupBox8, the box for the start slot 1.
    EXPECT_EQ(window.SelectedSlotFrame->geometry(), window.suiGroupBox8->geometry());
    // Clicking suiGroupBox10 selects slot 3, and the frame moves onto that box.
    QTest::mouseClick(window.suiGroupBox10, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.state().selectedSlot, 3);
    EXPECT_EQ(window.SelectedSlotFrame->geometry(), window.suiGroupBox10->geometry());
}

TEST(Messages, BoxIsWideEnoughForItsCaption) {
    MessageCatcher catcher;
    const QString caption = QStringLiteral("一个相当长的标题, 说明这是哪一项功能的消息");
    pm::showMessage(nullptr, QStringLiteral("短."), caption);
    ASSERT_EQ(catcher.messages().size(), 1);
    // The box must be at least as wide as the caption drawn in the application font, even when the
    // message text is much shorter.
    EXPECT_GE(catcher.messages().first().width, QFontMetrics(QApplication::font()).horizontalAdvance(caption));
}

}  // namespace
