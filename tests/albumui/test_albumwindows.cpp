// The album maker's windows under the offscreen platform: start-up, the main
// window's layout and gating, template import, photo import, pages and
// browsing, deletion and the crop editor.

#include "albumwindowfixture.h"
#include "chinesetext.h"
#include "media/mediaplayer.h"
#include "photos/cropeditor.h"
#include "photos/deletewindows.h"
#include "photos/photoimport.h"
#include "pm/gbk.h"
#include "pm/jpegcodec.h"
#include "shell/albumfile.h"
#include "shell/helpwindow.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"
#include "templates/templateformat.h"
#include "templates/templateimportwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

using albumtest::AlbumWindowTest;
using testing_support::readFile;
using testing_support::waitUntil;
using testing_support::writeFile;
namespace tf = album::templateformat;

namespace {

// The exact refusal text the template tests expect, held once so that every refusal, including
// each case of the table-driven test, is compared against the same string.
const QString kInvalidTemplate = QStringLiteral("导入的模板不是有效的,请导入本软件支持的模板!");

// Collects each item's text in row order; an empty list gives an empty QStringList, so it compares
// directly against literal lists such as {"7", "8"}.
QStringList listTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Returns one row's cells across every column; when the row does not exist topLevelItem returns
// null, the loop never runs and the result is empty, which is what the layout test expects for row
// 0 before any photo is imported.
QStringList rowTexts(const QTreeWidget* list, int row) {
    QStringList texts;
    const QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c) texts << item->text(c);
    return texts;
}

// Reads only the size from the JPEG data through pm::jpegSize; when the bytes cannot be read it
// returns an invalid QSize, so a comparison with a real size such as 468x531 fails instead of
// dereferencing an empty result.
QSize jpegSizeOf(const QString& path) {
    auto size = pm::jpegSize(readFile(path));
    return size ? *size : QSize();
}

// True when every control is enabled, and also for an empty list, so callers that need a non-empty
// set check its size separately, as the start-up test does with 22.
bool allEnabled(const QList<QWidget*>& controls) {
    for (const QWidget* control : controls)
        if (!control->isEnabled()) return false;
    return true;
}

// The preview area as drawn shows black in its middle.
bool previewIsBlack(const PreviewArea& area) {
    // The group box is rendered as it would be drawn, so a stopped player that paints nothing
    // shows up in the picture and not merely in a state flag.
    const QImage shot = area.suiGroupBox2->grab().toImage();
    const QColor middle = shot.pixelColor(shot.rect().center());
    // Each channel must be below 24 for the centre to count as black, so a very dark but not
    // pure-black frame still counts; any brighter channel means something is playing.
    return middle.red() < 24 && middle.green() < 24 && middle.blue() < 24;
}

// ---- start-up and the main window ---------------------------------------

TEST_F(AlbumWindowTest, StartUpCreatesTheWindowsInOrderAndCleansTheWorkFolder) {
    // Stale work files from an earlier session: start-up must delete these four, while the two
    // lin_shi.ini files seeded next must survive.
    writeFile(work("zpyjj/zpyjj1.jpg"), "old photo");
    writeFile(work("zhzp/tupian1.jpg"), "old picture");
    writeFile(work("zhzp/zhzp1.swf"), "old movie");
    writeFile(work("llzp/zpjj.jpg"), "old browse");
    writeFile(work("zhzp/lin_shi.ini"), "kept");
    writeFile(work("pwwjj/lin_shi.ini"), "kept");
    ASSERT_TRUE(startUp());

    // The list is in creation order; the loop below compares class name and title index by index,
    // so adding or reordering a window requires changing this table.
    const QList<std::pair<const char*, QString>> expected = {
        // Once started, the main window's title names the album first.
        {"TForm1", "未命名相册 - 《Pelmaro》2012 －V8.0"},
        {"TForm3", "照片剪辑"},
        {"TForm4", "正在分析音乐,请稍后..."},
        {"TForm5", "正在删除照片,请稍后..."},
        {"TForm6", "正在删除,请稍后..."},
        {"TForm7", "正在删除,请稍后..."},
        {"TForm8", "同步效果"},
        {"TfrmMain", "正在制作..."},
        {"TForm9", "电视制式"},
        {"TForm10", "制作完成"},
        {"TForm11", "片头片尾"},
        {"TForm12", "修改内容"},
        {"TForm14", "正在导入模板..."},
        {"TForm15", "导入歌词"},
        {"TForm16", "调整歌词"},
        {"TMainForm", "正在导入照片,请稍后..."},
        {"TForm17", "画面清晰度"},
    };
    // The count is asserted first so that the indexed loop cannot read past either list.
    const QList<QWidget*> windows = windows_->windows();
    ASSERT_EQ(windows.size(), expected.size());
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_STREQ(windows[i]->metaObject()->className(), expected[i].first) << "window " << i + 1;
        EXPECT_EQ(windows[i]->windowTitle(), expected[i].second) << expected[i].first;
        // Index 0 is the main window, which is shown after start-up; every later window must still
        // be hidden.
        if (i > 0) {
            EXPECT_FALSE(windows[i]->isVisible()) << expected[i].first;
        }
    }

    // Start-up records the fixture's work folder in the shared state; later tests resolve every
    // work path through it.
    EXPECT_EQ(state().workDir, workDir_);
    // Each of these files belongs to a folder that start-up empties of photos, pictures, movies
    // and browse copies.
    for (const char* gone : {"zpyjj/zpyjj1.jpg", "zhzp/tupian1.jpg", "zhzp/zhzp1.swf", "llzp/zpjj.jpg"})
        EXPECT_FALSE(QFileInfo::exists(work(gone))) << gone;
    EXPECT_TRUE(QFileInfo::exists(work("zhzp/lin_shi.ini")));
    EXPECT_TRUE(QFileInfo::exists(work("pwwjj/lin_shi.ini")));

    // The preview area: the welcome movie in front, the rest hidden.
    EXPECT_TRUE(main_->previewArea().ScrollBox13->isVisible());
    // Only the welcome panel may be visible; any other panel left showing would cover it in the
    // preview area.
    for (QWidget* hidden :
         {main_->previewArea().ScrollBox1, main_->previewArea().ScrollBox9, main_->previewArea().ScrollBox10,
          main_->previewArea().ScrollBox11, main_->previewArea().ScrollBox12, main_->previewArea().ScrollBox14})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    // The welcome movie is loaded at 252x188, and the panel takes that size so the movie fits it
    // exactly.
    EXPECT_EQ(main_->previewArea().jian_jie->Movie(), work("xtsz/rjjj.swf"));
    EXPECT_EQ(main_->previewArea().jian_jie->size(), QSize(252, 188));
    EXPECT_EQ(main_->previewArea().ScrollBox13->size(), QSize(252, 188)) << "the panel sizes itself to its movie";
    // Every page-strip slot starts on the placeholder movie, sized to fill suiGroupBox8.
    for (TShockwaveFlash* slot : main_->slotMovies()) {
        EXPECT_EQ(slot->Movie(), work("xtsz/wzpyl.swf"));
        EXPECT_EQ(slot->size(), main_->suiGroupBox8->size());
    }

    // Start values and the clock.
    EXPECT_EQ(main_->Label2->text(), "00:00:00");
    // Both clocks, the main one and the preview's, start at zero before any template is loaded.
    EXPECT_EQ(main_->previewArea().Label5->text(), "00:00:00");
    // These edits start at "-1" and the two named edits at their own names; the test checks the
    // values exactly as they are.
    EXPECT_EQ(main_->Edit1->text(), "-1");
    EXPECT_EQ(main_->Edit2->text(), "-1");
    EXPECT_EQ(main_->Edit3->text(), "-1");
    EXPECT_EQ(main_->LRC_text->text(), "LRC_text");
    EXPECT_EQ(main_->Z_P_J_J_Edit->text(), "dao_ru_zhao_pian");
    // Slot numbering starts at 1 and sync starts in template-length mode, which the later timing
    // checks depend on.
    EXPECT_EQ(state().selectedSlot, 1);
    EXPECT_EQ(state().syncMode, album::SyncTemplateLength);
    // All 22 edit commands must be enabled at start-up, before any template exists.
    EXPECT_TRUE(allEnabled(main_->EditCommandSet()));
    EXPECT_EQ(main_->EditCommandSet().size(), 22);
    // Timer4 is the only timer running after start-up, ticking once a second; the four checked at
    // the end must still be idle.
    EXPECT_TRUE(main_->Timer4->isActive());
    EXPECT_EQ(main_->Timer4->interval(), 1000);
    // suiButton17 is disabled but carries a caption, so it is placed and labelled without being
    // usable yet.
    EXPECT_FALSE(main_->suiButton17->isEnabled());
    EXPECT_FALSE(main_->suiButton17->text().isEmpty());
    for (QTimer* timer : {main_->Timer1, main_->Timer2, main_->Timer3, main_->Timer6}) EXPECT_FALSE(timer->isActive());
}

// Checks every main-window button by object name: caption, exact geometry where one is given, and
// that it lies wholly inside the client area and is visible.
TEST_F(AlbumWindowTest, MainWindowControlsHaveTheirCaptionsAndPlaces) {
    ASSERT_TRUE(startUp());
    const struct {
        const char* name;
        const char* caption;
        // An empty rect skips the exact-position check; the containment and visibility checks
        // still run.
        QRect geometry;  // empty: placement free
    } buttons[] = {
        {"suiButton7", "导入模板", {4, 36, 55, 35}},
        {"suiButton4", "导入照片", {60, 37, 55, 35}},
        {"suiButton10", "导入音乐", {116, 37, 55, 35}},
        {"suiButton18", "照片剪辑", {178, 37, 55, 35}},
        {"suiButton11", "同步效果", {234, 37, 55, 35}},
        {"suiButton16", "电视制式", {290, 37, 55, 35}},
        {"suiButton26", "画面清晰度", {346, 37, 67, 35}},
        {"suiButton2", "AVI", {421, 37, 55, 35}},
        {"suiButton12", "VCD", {477, 37, 55, 35}},
        {"suiButton13", "SVCD", {533, 37, 55, 35}},
        {"suiButton14", "DVD", {589, 37, 55, 35}},
        {"suiButton31", "导入歌词", {}},
        {"suiButton19", "片头片尾", {}},
        {"suiButton20", "MPEG-4", {}},
        {"suiButton1", "播放", {496, 280, 65, 20}},
        {"suiButton3", "停止", {570, 280, 65, 20}},
        {"suiButton8", "浏览照片", {4, 302, 80, 25}},
        {"suiButton29", "删除照片", {88, 302, 80, 25}},
        {"suiButton30", "删除全部照片", {172, 302, 80, 25}},
        {"suiButton5", "播放音乐", {4, 481, 80, 25}},
        {"suiButton6", "停止播放", {88, 481, 80, 25}},
        {"suiButton27", "删除音乐", {172, 481, 80, 25}},
        {"suiButton28", "删除全部音乐", {256, 481, 80, 25}},
        {"suiButton25", "使用帮助", {511, 481, 130, 25}},
        {"suiButton21", "上一页", {}},
        {"suiButton22", "下一页", {}},
        {"suiButton24", "删除", {}},
        {"suiButton23", "全部删除", {}},
        {"suiButton83", "浏览照片", {}},
        {"suiButton9", "动态效果预览", {}},
    };
    // The client rect is in main-window coordinates, so each button's corners are mapped into that
    // space before the test.
    const QRect client = main_->rect();
    for (const auto& b : buttons) {
        auto* button = main_->findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
        if (!b.geometry.isEmpty()) {
            EXPECT_EQ(button->geometry(), b.geometry) << b.name;
        }
        // If both the top-left and the bottom-right pixel (width-1, height-1) map inside the
        // client rect, the whole rectangle does.
        EXPECT_TRUE(client.contains(button->mapTo(main_, QPoint(0, 0)))) << b.name << " lies in the window";
        EXPECT_TRUE(client.contains(button->mapTo(main_, QPoint(button->width() - 1, button->height() - 1)))) << b.name;
        EXPECT_TRUE(button->isVisible()) << b.name;
    }
    // The effect-preview button is present but disabled until a template exists.
    EXPECT_FALSE(main_->suiButton9->isEnabled());
    EXPECT_EQ(main_->previewArea().suiGroupBox2->geometry(), QRect(392, 80, 252, 188));
    // Row 0 is absent before any import, so rowTexts yields an empty list.
    EXPECT_EQ(rowTexts(main_->suiListView1, 0), QStringList());
    EXPECT_EQ(main_->suiListView1->headerItem()->text(0), "照片名称");
    EXPECT_EQ(main_->suiListView1->headerItem()->text(1), "照片位置");
    EXPECT_EQ(main_->suiListView2->headerItem()->text(2), "音乐时间");
    EXPECT_EQ(main_->suiGroupBox7->size(), QSize(653, 101));
    // The seven slot boxes sit about 93 pixels apart inside suiGroupBox7, all at y 20.
    const int lefts[] = {2, 95, 187, 280, 373, 466, 559};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(main_->slotBoxes()[k]->pos(), QPoint(lefts[k], 20));
    // Equal minimum and maximum sizes pin the window, so the fixed button geometries above stay
    // valid.
    EXPECT_EQ(main_->minimumSize(), main_->maximumSize()) << "not resizable";
}

// The help window is found as a child of the main window after the click, then its plain text is
// searched for each workflow step's caption.
TEST_F(AlbumWindowTest, HelpExplainsTheWorkflowInChinese) {
    ASSERT_TRUE(startUp());
    main_->suiButton25->click();
    auto* help = main_->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QString text = help->text->toPlainText();
    for (const char* step : {"导入模板", "导入照片", "照片剪辑", "导入音乐", "播放", "制作视频"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(step))) << step;
}

// Disables the command set first so that the stop command's effect on it can be seen: with no
// template, stop must leave it disabled.
TEST_F(AlbumWindowTest, StopWithoutTemplateShowsWelcomeAndLeavesTheCommandSet) {
    ASSERT_TRUE(startUp());
    main_->SetEditCommandSet(false);
    // Shows the browse panel by hand; stop must hide it again and bring back the welcome panel.
    main_->previewArea().ScrollBox1->show();
    main_->suiButton3->click();
    EXPECT_TRUE(main_->previewArea().ScrollBox13->isVisible());
    EXPECT_FALSE(main_->previewArea().ScrollBox1->isVisible());
    EXPECT_FALSE(main_->suiButton4->isEnabled()) << "stop without a template changes no command";
    // Re-enabling through SetEditCommandSet brings back every member, proving the set is all the
    // method touches.
    main_->SetEditCommandSet(true);
    EXPECT_TRUE(allEnabled(main_->EditCommandSet()));
}

// Closing the window must run the same stop path as the stop button, here with a valid template
// present.
TEST_F(AlbumWindowTest, ClosingTheMainWindowRunsTheStopCommand) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    main_->SetEditCommandSet(false);
    // Shows the browse panel by hand so that stop has something to hide.
    main_->previewArea().ScrollBox1->show();
    // The imported template is an unsaved change: closing asks first.
    catcher_.answers << QStringLiteral("不保存");
    // The queued answer is consumed by the save prompt, so the close goes ahead without saving.
    main_->close();
    EXPECT_FALSE(main_->isVisible());
    EXPECT_TRUE(allEnabled(main_->EditCommandSet())) << "stop with a valid template enables the set";
    // isHidden is used because once the window has closed isVisible is false for every child;
    // isHidden reports each panel's own shown or hidden state.
    EXPECT_FALSE(main_->previewArea().ScrollBox9->isHidden());
    EXPECT_TRUE(main_->previewArea().ScrollBox1->isHidden());
    // Stop rewinds the effect movie to frame 0.
    EXPECT_EQ(main_->previewArea().xiao_guo_Flash->FrameNum(), 0);
}

// ---- template import ----------------------------------------------------

// A trailer written by hand from its entries, so that a test can break one.
QByteArray handTrailer(const QString& offset, const QString& length, const QString& count, const QString& groups) {
    // Builds a trailer text from the format's own section and key names, in the order signature,
    // movie offset and length, group count, groups, so a test can give any one entry a bad value
    // while the rest stay valid.
    const tf::TrailerNames& n = tf::Names();
    // The trailer is written in GBK, as the importer reads it; each section header and key line
    // ends in CRLF.
    QByteArray bytes = pm::toGbk("[" + n.signatureSection + "]\r\n" + n.signatureKey + "=" + tf::ExpectedSignature() +
                                 "\r\n[" + n.movieSection + "]\r\n" + n.movieOffsetKey + "=" + offset + "\r\n" +
                                 n.movieLengthKey + "=" + length + "\r\n[" + n.countSection + "]\r\n" + n.countSection +
                                 "=" + count + "\r\n[" + n.groupSection + "]\r\n" + groups);
    // Pads the encoded text with spaces to exactly tf::TrailerBytes, the fixed size the importer
    // reads from the end of the file.
    return bytes + QByteArray(tf::TrailerBytes - bytes.size(), ' ');
}

// Lines for a single group numbered 1, each number encoded the way the format expects;
// groupLines(1, 50, 4) describes group 1 from frame 1 to frame 50 showing 4 photos.
QString groupLines(int first, int end, int photos) {
    const tf::TrailerNames& n = tf::Names();
    return n.groupFirstPrefix + "1=" + tf::EncodeTemplateNumber(first) + "\r\n" + n.groupEndPrefix +
           "1=" + tf::EncodeTemplateNumber(end) + "\r\n" + n.groupPhotoPrefix +
           "1=" + tf::EncodeTemplateNumber(photos) + "\r\n";
}

// One sequence over a shared state: a refused template on a fresh album, a good one, the same one
// again, a refused one over a good one, then a different good one.
TEST_F(AlbumWindowTest, TemplateImportInvalidValidSameAndInvalidAgain) {
    ASSERT_TRUE(startUp());
    // A trailer of 2000 spaces has no signature, so the importer refuses the file.
    const QString bad = writeTemplateWithTrailer("bad.avi", QByteArray(2000, ' '));
    const QString first = writeTemplate("first.avi", {{7, 60, 5}, {8, 100, 3}});
    const QString second = writeTemplate("second.avi", {{1, 40, 2}});

    // Taken before the first import so the chooser's opening file name can be checked as this
    // folder plus a trailing slash.
    const QString startFolder = album::StartFolder(album::FileKind::Template, main_->programFolder());
    importTemplate(bad);
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].text, kInvalidTemplate);
    EXPECT_EQ(catcher_.messages()[0].caption, "导入模板");
    EXPECT_EQ(catcher_.messages()[0].button, "确定");
    // The chooser is asked once per import; request 0 belongs to this first import.
    ASSERT_EQ(chooser_.requests.size(), 1);
    EXPECT_EQ(chooser_.requests[0].filter, "选择模板|*.avi");
    EXPECT_EQ(chooser_.requests[0].fileName, startFolder + u'/');
    // After a refusal on a fresh album no template is in force and the welcome panel stays in
    // front, while both command sets remain enabled.
    EXPECT_FALSE(main_->hasValidTemplate());
    EXPECT_TRUE(main_->previewArea().ScrollBox13->isVisible());
    EXPECT_TRUE(allEnabled(main_->TemplateImportCommandSet()));
    EXPECT_TRUE(allEnabled(main_->ProductionCommands()));
    EXPECT_FALSE(window<TForm14>()->isVisible());

    importTemplate(first);
    EXPECT_EQ(catcher_.messages().size(), 1) << catcher_.texts().join(u'|').toStdString();
    EXPECT_TRUE(main_->hasValidTemplate());
    EXPECT_EQ(state().templateFile, first);
    // The three lists hold each group's first frame, end frame and photo count, in group order:
    // {7, 60, 5} and {8, 100, 3} give "7","8", "60","100" and "5","3".
    EXPECT_EQ(listTexts(main_->ListBox1), QStringList({"7", "8"}));
    EXPECT_EQ(listTexts(main_->ListBox2), QStringList({"60", "100"}));
    EXPECT_EQ(listTexts(main_->ListBox3), QStringList({"5", "3"}));
    // Both numbered movie copies hold the movie taken from the template, so either can be loaded
    // next.
    EXPECT_EQ(readFile(work("zhzp/zhzp1.swf")), albumtest::minimalSwf(100));
    EXPECT_EQ(readFile(work("zhzp/zhzp2.swf")), albumtest::minimalSwf(100));
    // The lin_shi.ini seeded at start-up is gone once a template is imported.
    EXPECT_FALSE(QFileInfo::exists(work("zhzp/lin_shi.ini")));
    // The effect movie alternates between the two copies; the first load takes copy 2 and the next
    // copy 1, as checked after the fourth import.
    EXPECT_EQ(main_->previewArea().xiao_guo_Flash->Movie(), work("zhzp/zhzp2.swf")) << "the first load uses copy 2";
    EXPECT_EQ(main_->previewArea().xiao_guo_Flash->TotalFrames(), 100);
    EXPECT_FALSE(main_->previewArea().xiao_guo_Flash->Playing());
    // With no photos to show, the template's video is the preview, played from the template file
    // itself at the preview's size.
    EXPECT_TRUE(main_->previewArea().ScrollBox9->isVisible()) << "no photos: the background video";
    for (QWidget* hidden : {main_->previewArea().ScrollBox13, main_->previewArea().ScrollBox10,
                            main_->previewArea().ScrollBox1, main_->previewArea().ScrollBox11})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_EQ(main_->previewArea().WindowsMediaPlayer1->URL(), first);
    EXPECT_EQ(main_->previewArea().WindowsMediaPlayer1->size(), QSize(252, 188));
    EXPECT_TRUE(allEnabled(main_->TemplateImportCommandSet()));
    EXPECT_TRUE(allEnabled(main_->ProductionCommands()));
    // Importing the template sets the TV standard; the later import of second overwrites the SECAM
    // set by hand.
    EXPECT_EQ(state().tvStandard, "PAL");

    // Re-importing the template in force only reports it and reloads nothing; the message count
    // grows from 1 to 2.
    importTemplate(first);
    ASSERT_EQ(catcher_.messages().size(), 2);
    EXPECT_EQ(catcher_.messages()[1].text, "模板已经导入.");
    EXPECT_EQ(catcher_.messages()[1].caption, "导入模板");
    EXPECT_EQ(main_->previewArea().xiao_guo_Flash->Movie(), work("zhzp/zhzp2.swf")) << "nothing reloaded";
    EXPECT_TRUE(main_->previewArea().ScrollBox9->isVisible());

    // A refused file does not unload the template already in force: its file, its lists and the
    // production commands all stay as they were.
    importTemplate(bad);
    ASSERT_EQ(catcher_.messages().size(), 3);
    EXPECT_EQ(catcher_.messages()[2].text, kInvalidTemplate);
    EXPECT_TRUE(main_->hasValidTemplate()) << "the first template stays in force";
    EXPECT_EQ(state().templateFile, first);
    EXPECT_EQ(listTexts(main_->ListBox3), QStringList({"5", "3"}));
    EXPECT_TRUE(allEnabled(main_->ProductionCommands()));

    state().tvStandard = "SECAM";
    importTemplate(second);
    EXPECT_EQ(catcher_.messages().size(), 3);
    EXPECT_EQ(main_->previewArea().xiao_guo_Flash->Movie(), work("zhzp/zhzp1.swf")) << "the next load uses copy 1";
    EXPECT_EQ(listTexts(main_->ListBox1), QStringList({"1"}));
    EXPECT_EQ(listTexts(main_->ListBox3), QStringList({"2"}));
    EXPECT_EQ(state().tvStandard, "NTSC");
}

// Every case is refused with the same message and leaves the good template's file, lists, movie
// bytes and commands as they were.
TEST_F(AlbumWindowTest, UnusableTemplatesAreRefusedBeforeAnythingChanges) {
    ASSERT_TRUE(startUp());
    const QString good = writeTemplate("good.avi", {{1, 50, 4}});
    importTemplate(good);
    ASSERT_TRUE(catcher_.messages().isEmpty());
    // The movie bytes are captured so each case can prove the refusal wrote nothing into the work
    // folder.
    const QByteArray movieBefore = readFile(work("zhzp/zhzp1.swf"));
    // The length of the embedded movie, used as the valid length entry in the hand-written
    // trailers.
    const int swfSize = int(albumtest::minimalSwf(100).size());
    const struct {
        const char* name;
        QByteArray contents;  // empty: use the trailer below on the template layout
        QByteArray trailer;
    } cases[] = {
        {"shorter than a trailer", QByteArray(1500, 'x'), {}},
        {"numbers in ordinary digits",
         {},
         handTrailer("4096", tf::EncodeTemplateNumber(swfSize), tf::EncodeTemplateNumber(1), groupLines(1, 50, 4))},
        {"no groups",
         {},
         handTrailer(tf::EncodeTemplateNumber(4096), tf::EncodeTemplateNumber(swfSize), tf::EncodeTemplateNumber(0),
                     QString())},
        {"movie range outside the file",
         {},
         handTrailer(tf::EncodeTemplateNumber(4096), tf::EncodeTemplateNumber(900000), tf::EncodeTemplateNumber(1),
                     groupLines(1, 50, 4))},
    };
    // Cases run in order over the same album; each checks only the one message it adds.
    for (const auto& c : cases) {
        // The path is built here because writeTemplateWithTrailer's return value is not kept; the
        // case relies on it writing under sources_ with the same name.
        const QString path = sources_.filePath(QString::fromUtf8(c.name) + ".avi");
        if (!c.contents.isEmpty()) writeFile(path, c.contents);
        else writeTemplateWithTrailer(QString::fromUtf8(c.name) + ".avi", c.trailer);
        // Counting from before keeps each case's check independent of earlier messages.
        const qsizetype before = catcher_.messages().size();
        importTemplate(path);
        ASSERT_EQ(catcher_.messages().size(), before + 1) << c.name;
        EXPECT_EQ(catcher_.messages().last().text, kInvalidTemplate) << c.name;
        EXPECT_EQ(state().templateFile, good) << c.name;
        EXPECT_TRUE(main_->hasValidTemplate()) << c.name;
        EXPECT_EQ(listTexts(main_->ListBox3), QStringList({"4"})) << c.name;
        EXPECT_EQ(readFile(work("zhzp/zhzp1.swf")), movieBefore) << c.name;
        EXPECT_TRUE(allEnabled(main_->TemplateImportCommandSet())) << c.name;
        EXPECT_TRUE(allEnabled(main_->ProductionCommands())) << c.name;
    }
}

// Photos come first and the template second, so the import itself must deal photos into the effect
// and show the photo preview.
TEST_F(AlbumWindowTest, TemplateImportWithPhotosShowsTheEffectsAndDeals) {
    ASSERT_TRUE(startUp());
    importPhotos(makePhotos(3));
    // In photo-length mode the clock follows the frames the photos need rather than the whole
    // template.
    state().syncMode = album::SyncPhotoLength;
    // Group 1 shows 4 photos and ends at frame 60 (2.4 s): 3 photos take it.
    importTemplate(writeTemplate("t.avi", {{1, 60, 4}, {2, 100, 2}}, 100));
    EXPECT_TRUE(catcher_.messages().isEmpty()) << catcher_.texts().join(u'|').toStdString();
    EXPECT_TRUE(main_->previewArea().ScrollBox10->isVisible());
    for (QWidget* hidden : {main_->previewArea().ScrollBox13, main_->previewArea().ScrollBox9,
                            main_->previewArea().ScrollBox1, main_->previewArea().ScrollBox11})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    // At 25 frames a second the 60 frames of group 1 last 2.4 s, shown truncated as "00:00:02".
    EXPECT_EQ(main_->Label2->text(), "00:00:02");
    EXPECT_EQ(state().effectFrames, 60);
    // Picture files are dealt in turn from photo 1 and wrap around: with 3 photos and 4 places,
    // pictures 1 to 4 are photos 1, 2, 3, 1.
    const QByteArray photos[] = {readFile(work("zpyjj/zpyjj1.jpg")), readFile(work("zpyjj/zpyjj2.jpg")),
                                 readFile(work("zpyjj/zpyjj3.jpg"))};
    EXPECT_EQ(readFile(work("zhzp/tupian1.jpg")), photos[0]);
    EXPECT_EQ(readFile(work("zhzp/tupian3.jpg")), photos[2]);
    EXPECT_EQ(readFile(work("zhzp/tupian4.jpg")), photos[0]);
    // Only group 1's 4 places are dealt, so no fifth picture file exists.
    EXPECT_FALSE(QFileInfo::exists(work("zhzp/tupian5.jpg")));
    // Once the preview takes over, suiButton4 is disabled.
    EXPECT_FALSE(main_->suiButton4->isEnabled()) << "the import hands the commands to the preview";
}

// ---- photo import -------------------------------------------------------

TEST_F(AlbumWindowTest, PhotoImportAddsRowsFilesAndThumbnailsAndDeals) {
    // Two imports in a row, 3 then 2 photos, must add up to five rows, five stored photos and five
    // strip slots in import order.
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(3));
    // Request 0 was the template chooser; request 1 is the first photo chooser.
    ASSERT_EQ(chooser_.requests.size(), 2);
    EXPECT_EQ(chooser_.requests[1].filter, album::kPhotoChooserFilter);
    for (const char* kind : {"*.jpg;", "*.png;", "*.webp;", "*.heic;", "*.JPG;"})
        EXPECT_TRUE(chooser_.requests[1].filter.contains(QLatin1String(kind))) << kind;
    EXPECT_TRUE(chooser_.requests[1].multiple);
    // makePhotos(2, 4) continues the numbering, so the second batch is p4 and p5.
    importPhotos(makePhotos(2, 4));
    EXPECT_TRUE(catcher_.messages().isEmpty()) << catcher_.texts().join(u'|').toStdString();

    ASSERT_EQ(state().photos.size(), 5);
    ASSERT_EQ(main_->suiListView1->topLevelItemCount(), 5);
    ASSERT_EQ(main_->suiListView3->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const QString source = sources_.filePath(QStringLiteral("p%1.jpg").arg(i + 1));
        // The list shows the name without extension and the source path; the crop list adds an
        // empty column and the four placement values every import starts with.
        EXPECT_EQ(rowTexts(main_->suiListView1, i), QStringList({QStringLiteral("p%1").arg(i + 1), source}));
        EXPECT_EQ(rowTexts(main_->suiListView3, i),
                  QStringList({QStringLiteral("p%1").arg(i + 1), source, "", "-120", "-120", "708", "771"}));
        // Every stored photo is re-encoded to 468x531 whatever its source size.
        EXPECT_EQ(jpegSizeOf(work(album::workfiles::photoFile(i + 1))), QSize(468, 531)) << "photo " << i + 1;
    }
    // Exactly five stored photos exist; no zpyjj6.
    EXPECT_FALSE(QFileInfo::exists(work("zpyjj/zpyjj6.jpg")));
    EXPECT_EQ(main_->selectedPhotoRow(), 0);
    EXPECT_EQ(main_->Z_P_J_J_Edit->text(), "dao_ru_zhao_pian");
    // The lin_shi.jpg and zpyjj.bmp files that import uses along the way are removed afterwards.
    EXPECT_FALSE(QFileInfo::exists(work("zpyjj/lin_shi.jpg")));
    EXPECT_FALSE(QFileInfo::exists(work("zpyjj/zpyjj.bmp")));

    const QList<TShockwaveFlash*> strip = main_->slotMovies();
    // Page 0 shows photos 1 to 5 in slots 0 to 4; the last two of the seven slots keep the
    // placeholder.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(strip[k]->Movie(), work(album::workfiles::photoFile(k + 1)));
    for (int k = 5; k < 7; ++k) EXPECT_EQ(strip[k]->Movie(), work("xtsz/wzpyl.swf"));

    // Each import deals afresh from photo 1 into the 5 picture files.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(readFile(work(album::workfiles::pictureFile(k))), readFile(work(album::workfiles::photoFile(k))));
    EXPECT_TRUE(main_->previewArea().ScrollBox10->isVisible());
    // Template-length sync is the default, so the clock shows the template's 100 frames: 4 s at 25
    // frames a second.
    EXPECT_EQ(main_->Label2->text(), "00:00:04");
    EXPECT_EQ(main_->previewArea().WindowsMediaPlayer1->URL(), state().templateFile);
}

// Without a template, photos are still stored and listed, but nothing is dealt and the clock and
// preview stay at start-up values.
TEST_F(AlbumWindowTest, PhotoImportWithoutTemplateLeavesThePreviewAlone) {
    ASSERT_TRUE(startUp());
    importPhotos(makePhotos(2));
    EXPECT_EQ(state().photos.size(), 2);
    EXPECT_TRUE(main_->previewArea().ScrollBox13->isVisible());
    EXPECT_EQ(main_->Label2->text(), "00:00:00");
    EXPECT_FALSE(QFileInfo::exists(work("zhzp/tupian1.jpg")));

    // A nullopt answer stands for the dialog being cancelled; the button then adds nothing.
    chooser_.answers << std::nullopt;  // cancelled: nothing happens
    main_->suiButton4->click();
    EXPECT_EQ(state().photos.size(), 2);
}

// One photo with a Chinese name stored sideways by EXIF orientation 6, one that begins with JPEG
// markers but holds no image.
TEST_F(AlbumWindowTest, ChineseNameSidewaysPhotoAndCorruptFile) {
    ASSERT_TRUE(startUp());
    const QString sideways = sources_.filePath("照片.jpg");
    writeFile(sideways, albumtest::withExifOrientation(albumtest::twoColourJpeg({400, 300}, Qt::red, Qt::blue), 6));
    const QString broken = sources_.filePath("broken.jpg");
    // The explicit length of 24 keeps the whole byte string, which begins with 0xFF bytes.
    writeFile(broken, QByteArray("\xFF\xD8\xFF\xE0 not really a photo", 24));
    importPhotos({sideways, broken});

    ASSERT_EQ(state().photos.size(), 2);
    // The Chinese file name survives without its extension in both the photo list and the crop
    // rows.
    EXPECT_EQ(state().photos[0].name, QStringLiteral("照片"));
    EXPECT_EQ(state().crops[0].name, QStringLiteral("照片"));
    EXPECT_EQ(state().photos[1].name, "broken");
    // Stored upright: the left (red) half of the sideways file is on top.
    auto upright = pm::decodeJpegFile(work("zpyjj/zpyjj1.jpg"));
    ASSERT_TRUE(upright.ok());
    // x 234 is mid-width of the 468-wide stored photo; y 100 lies in its upper half and y 450 in
    // its lower half of 531, so red above and blue below means it was turned upright.
    EXPECT_GT(QColor(upright->pixel(234, 100)).red(), 200);
    EXPECT_LT(QColor(upright->pixel(234, 100)).blue(), 60);
    EXPECT_GT(QColor(upright->pixel(234, 450)).blue(), 200);
    // The corrupt file keeps its rows and gets the generic picture; the user
    // is told which file could not be read.
    EXPECT_EQ(jpegSizeOf(work("zpyjj/zpyjj2.jpg")), QSize(468, 531));
    ASSERT_EQ(catcher_.messages().size(), 1);
    // The single message names the broken file and not the good one.
    EXPECT_TRUE(catcher_.messages()[0].text.contains(broken));
    EXPECT_FALSE(catcher_.messages()[0].text.contains(sideways));
    EXPECT_EQ(catcher_.messages()[0].caption, "导入照片");
}

// A photo is listed by its file name without its extension, whatever the
// extension's length.
TEST_F(AlbumWindowTest, PhotosAreListedWithoutTheirExtensionWhateverItIs) {
    ASSERT_TRUE(startUp());
    // The fixtures ship with the sources; each is copied under a new name so the listed name comes
    // from the copy, not the fixture.
    const QString fixtures = QString::fromUtf8(ALBUM_SOURCE_DIR) + QStringLiteral("/tests/photo/fixtures/");
    struct Named {
        const char* fixture;
        QString file;
        QString name;
    } photos[] = {
        {"photo.heic", QStringLiteral("fossa.heic"), QStringLiteral("fossa")},
        {"photo.webp", QStringLiteral("otter.webp"), QStringLiteral("otter")},
        {"photo.png", QStringLiteral("春天.png"), QStringLiteral("春天")},
        {"photo.tif", QStringLiteral("scan.2024.tiff"), QStringLiteral("scan.2024")},
        {"photo.bmp", QStringLiteral("海.jpeg"), QStringLiteral("海")},
        {"photo.gif", QStringLiteral("cat.gif"), QStringLiteral("cat")},
    };
    QStringList paths;
    for (const Named& photo : photos) {
        paths << sources_.filePath(photo.file);
        writeFile(paths.last(), readFile(fixtures + QString::fromLatin1(photo.fixture)));
    }
    importPhotos(paths);
    ASSERT_EQ(state().photos.size(), std::size(photos));
    // Names are checked in both the main list and the crop rows, which must agree.
    for (int i = 0; i < int(std::size(photos)); ++i) {
        EXPECT_EQ(main_->suiListView1->topLevelItem(i)->text(0), photos[i].name) << photos[i].file.toStdString();
        EXPECT_EQ(state().crops[i].name, photos[i].name) << photos[i].file.toStdString();
    }
    // No message at all: every format, whatever its extension, decoded.
    EXPECT_TRUE(catcher_.messages().isEmpty()) << catcher_.texts().join(u'|').toStdString();
}

// ---- pages and browsing -------------------------------------------------

TEST_F(AlbumWindowTest, PagesBrowsingAndPictureRequests) {
    // Ten photos fill page 0's seven slots and three on page 1.
    ASSERT_TRUE(startUp());
    importPhotos(makePhotos(10));
    const QList<TShockwaveFlash*> strip = main_->slotMovies();

    // Page 1 shows photos 8 to 10 in slots 0 to 2 and the placeholder in the other four.
    main_->suiButton22->click();
    EXPECT_EQ(state().pageIndex, 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(strip[k]->Movie(), work(album::workfiles::photoFile(8 + k)));
    for (int k = 3; k < 7; ++k) EXPECT_EQ(strip[k]->Movie(), work("xtsz/wzpyl.swf"));
    // A second "next" reports the last page yet still moves the index to 2 and leaves the button
    // enabled; the strip keeps page 1's photos.
    main_->suiButton22->click();
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].text, "最后一页.");
    EXPECT_EQ(catcher_.messages()[0].caption, "浏览照片");
    EXPECT_EQ(state().pageIndex, 2);
    EXPECT_TRUE(main_->suiButton22->isEnabled());
    EXPECT_EQ(strip[0]->Movie(), work(album::workfiles::photoFile(8))) << "the strip keeps its page";

    // Past the end, the strip act on the last page: slot 2 is photo 9.
    QTest::mouseDClick(main_->suiGroupBox9, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(readFile(work("llzp/zpjj.jpg")), readFile(work("zpyjj/zpyjj9.jpg")));
    EXPECT_EQ(main_->previewArea().liu_lan_zhao_pian->Movie(), work("llzp/zpjj2.swf"));
    EXPECT_TRUE(main_->previewArea().ScrollBox1->isVisible());
    EXPECT_FALSE(main_->previewArea().ScrollBox13->isVisible());
    // A single click only selects slot 3; suiButton83 then browses it, photo 10, on the other
    // movie copy.
    QTest::mouseClick(main_->suiGroupBox10, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(state().selectedSlot, 3);
    main_->suiButton83->click();
    EXPECT_EQ(readFile(work("llzp/zpjj.jpg")), readFile(work("zpyjj/zpyjj10.jpg")));
    EXPECT_EQ(main_->previewArea().liu_lan_zhao_pian->Movie(), work("llzp/zpjj1.swf"));

    // One "previous" from index 2 lands on page 0, where slot 6 shows photo 7; the next reports
    // the first page.
    main_->suiButton21->click();
    EXPECT_EQ(state().pageIndex, 0);
    EXPECT_EQ(strip[6]->Movie(), work(album::workfiles::photoFile(7)));
    main_->suiButton21->click();
    EXPECT_EQ(catcher_.messages().last().text, "第一页.");

    // suiButton8 browses the list's selected row instead of the strip's slot: row 4 is photo 5.
    main_->selectPhotoRow(4);
    main_->suiButton8->click();
    EXPECT_EQ(readFile(work("llzp/zpjj.jpg")), readFile(work("zpyjj/zpyjj5.jpg")));

    // The browse movie asks for pictures: photos in turn from the cursor.
    state().photoCursor = 9;
    emit main_->previewArea().liu_lan_zhao_pian->OnFSCommand("tupian=2", "");
    EXPECT_EQ(readFile(work("zhzp/tupian1.jpg")), readFile(work("zpyjj/zpyjj10.jpg")));
    EXPECT_EQ(readFile(work("zhzp/tupian2.jpg")), readFile(work("zpyjj/zpyjj1.jpg")));
    // After the larger request the cursor ends at 1.
    emit main_->previewArea().liu_lan_zhao_pian->OnFSCommand("tupian=16", "");
    EXPECT_EQ(state().photoCursor, 1);
}

// ---- deletion -----------------------------------------------------------

TEST_F(AlbumWindowTest, DeletingFromTheListAndTheStripKeepsRowsAndFilesAligned) {
    // Deletion through either list must keep the stored photo files numbered 1..n without gaps and
    // in the same order as the rows.
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(5));
    // Index 0 is unused so files[n] holds photo n's original bytes.
    QByteArray files[6];
    for (int n = 1; n <= 5; ++n) files[n] = readFile(work(album::workfiles::photoFile(n)));
    main_->suiButton22->click();  // page 1 (past the end)
    catcher_.messages();

    // Deleting row 2 (p3) shifts the later files down one number: old photo 4 becomes zpyjj3, old
    // 5 becomes zpyjj4, and zpyjj5 is removed.
    main_->selectPhotoRow(2);
    main_->suiButton29->click();
    ASSERT_EQ(state().photos.size(), 4);
    EXPECT_EQ(main_->suiListView1->topLevelItemCount(), 4);
    EXPECT_EQ(main_->suiListView3->topLevelItemCount(), 4);
    const QStringList names{"p1", "p2", "p4", "p5"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(state().photos[i].name, names[i]);
    EXPECT_EQ(readFile(work("zpyjj/zpyjj3.jpg")), files[4]);
    EXPECT_EQ(readFile(work("zpyjj/zpyjj4.jpg")), files[5]);
    EXPECT_FALSE(QFileInfo::exists(work("zpyjj/zpyjj5.jpg")));
    // Deleting returns the strip to page 0; slot 4 now shows the fourth file and slot 5 the
    // placeholder.
    EXPECT_EQ(state().pageIndex, 0);
    EXPECT_EQ(main_->ShockwaveFlash4->Movie(), work("zpyjj/zpyjj4.jpg"));
    EXPECT_EQ(main_->ShockwaveFlash5->Movie(), work("xtsz/wzpyl.swf"));
    EXPECT_TRUE(main_->previewArea().ScrollBox10->isVisible());
    // The deletion progress window is hidden again once the work is done.
    EXPECT_FALSE(window<TForm5>()->isVisible());

    // The strip's "删除" on slot 2: photo 2 goes.
    QTest::mouseClick(main_->suiGroupBox9, Qt::LeftButton, {}, QPoint(40, 40));
    main_->suiButton24->click();
    ASSERT_EQ(state().photos.size(), 3);
    EXPECT_EQ(state().photos[1].name, "p4");
    EXPECT_EQ(readFile(work("zpyjj/zpyjj2.jpg")), files[4]);
    // An empty slot deletes nothing but still resets the strip.
    QTest::mouseClick(main_->suiGroupBox14, Qt::LeftButton, {}, QPoint(40, 40));
    main_->suiButton24->click();
    EXPECT_EQ(state().photos.size(), 3);
    EXPECT_EQ(state().pageIndex, 0);
}

// The template here carries a video that really plays, so the player's state can be checked
// against the photos shown.
TEST_F(AlbumWindowTest, DeletingTheLastPhotosShowsTheBackgroundVideo) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100, playableVideo()));
    EXPECT_EQ(main_->previewArea().WindowsMediaPlayer1->playState(), TWindowsMediaPlayer::Playing)
        << "no photos: it plays";
    // Importing a photo replaces the video in the preview; deleting it must restart the video
    // rather than leave a stopped player.
    importPhotos(makePhotos(1));
    main_->selectPhotoRow(0);
    main_->suiButton29->click();
    EXPECT_TRUE(state().photos.isEmpty());
    EXPECT_TRUE(main_->previewArea().ScrollBox9->isVisible());
    EXPECT_EQ(main_->previewArea().WindowsMediaPlayer1->playState(), TWindowsMediaPlayer::Playing)
        << "the template shows again, not a stopped (black) player";
    EXPECT_FALSE(main_->previewArea().ScrollBox10->isVisible());
    EXPECT_EQ(main_->Label2->text(), "00:00:00");
    EXPECT_FALSE(QFileInfo::exists(work("zpyjj/zpyjj1.jpg")));

    // Both delete-all buttons, in the main list and on the strip, are checked from the same start
    // of three photos.
    for (QPushButton* deleteAll : {main_->suiButton30, main_->suiButton23}) {
        importPhotos(makePhotos(3));
        EXPECT_TRUE(main_->previewArea().ScrollBox10->isVisible());
        // While photos are shown the template video is not playing.
        EXPECT_NE(main_->previewArea().WindowsMediaPlayer1->playState(), TWindowsMediaPlayer::Playing);
        deleteAll->click();
        // Both start the template playing again: a stopped player shows black.
        EXPECT_EQ(main_->previewArea().WindowsMediaPlayer1->playState(), TWindowsMediaPlayer::Playing)
            << deleteAll->objectName().toStdString();
        // The player may start painting only after events run, so the test waits until the
        // preview's centre is no longer black.
        EXPECT_TRUE(waitUntil([&] { return !previewIsBlack(main_->previewArea()); }))
            << deleteAll->objectName().toStdString() << ": the preview stays black";
        EXPECT_TRUE(state().photos.isEmpty()) << deleteAll->objectName().toStdString();
        EXPECT_EQ(main_->suiListView3->topLevelItemCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(work("zpyjj/zpyjj1.jpg")));
        EXPECT_TRUE(main_->previewArea().ScrollBox9->isVisible());
        EXPECT_FALSE(main_->previewArea().ScrollBox10->isVisible());
        EXPECT_EQ(main_->Label2->text(), "00:00:00");
        for (TShockwaveFlash* slot : main_->slotMovies()) EXPECT_EQ(slot->Movie(), work("xtsz/wzpyl.swf"));
    }
    // With no photos the progress window is skipped, the strip still cleared,
    // and nothing is asked: only the two deletions of three photos asked.
    main_->suiButton30->click();
    EXPECT_FALSE(window<TForm6>()->isVisible());
    EXPECT_EQ(catcher_.messages().size(), 2);
}

// ---- crop editor --------------------------------------------------------

class CropEditorTest : public AlbumWindowTest {
protected:
    // Opens the crop editor at a fixed 1000x700 so frame and control geometry are stable, then
    // waits until a movie is set and the editor is idle.
    TForm3* openEditor() {
        TForm3* editor = window<TForm3>();
        editor->resize(1000, 700);
        editor->show();
        // The photo is loaded once the shown window's events run.
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitUntil([&] { return !editor->ShockwaveFlash1->Movie().isEmpty() && idle(editor); }));
        return editor;
    }
    // The save button and the photo list are both enabled only while no photo is loading; tests
    // use this to know the editor is idle.
    static bool idle(TForm3* editor) { return editor->suiButton1->isEnabled() && editor->suiListView1->isEnabled(); }
};

// Without photos the editor button reports under the editor's caption and the editor stays hidden.
TEST_F(CropEditorTest, RefusedWithoutPhotos) {
    ASSERT_TRUE(startUp());
    main_->suiButton18->click();
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].caption, "照片剪辑");
    EXPECT_FALSE(window<TForm3>()->isVisible());
}

TEST_F(CropEditorTest, OpensMaximisedFromTheMainWindow) {
    ASSERT_TRUE(startUp());
    importPhotos(makePhotos(1));
    TForm3* editor = window<TForm3>();
    // The close is queued before the click because the click returns only after the editor closes;
    // the zero-delay timer runs once the editor is shown, waits for the load and presses
    // suiButton3.
    QTimer::singleShot(0, [&] {
        waitUntil([&] { return editor->isVisible() && !editor->ShockwaveFlash1->Movie().isEmpty() && idle(editor); });
        editor->suiButton3->click();
    });
    main_->suiButton18->click();
    EXPECT_FALSE(editor->isVisible());
    // The editor stays maximised after closing, showing it was opened in that state.
    EXPECT_TRUE(editor->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(editor->suiListView1->topLevelItemCount(), 1);
}

// Save writes the current photo and its crop row only; clear restores the import placement for its
// photo only.
TEST_F(CropEditorTest, SaveAndClearWriteTheChosenPhotoAndItsRow) {
    ASSERT_TRUE(startUp());
    importPhotos(makePhotos(2));
    const QByteArray imported1 = readFile(work("zpyjj/zpyjj1.jpg"));
    TForm3* editor = openEditor();
    EXPECT_EQ(editor->CropPhotoIndex, 0);
    // The editor's crop movie alternates copies like the other movies: the first load takes copy
    // 2.
    EXPECT_EQ(editor->ShockwaveFlash1->Movie(), work("jjzp/zpjj2.swf")) << "the first load uses copy 2";
    // The photo is placed on a picture the size of the crop movie's stage, not at the album size.
    EXPECT_EQ(jpegSizeOf(work("jjzp/zpjj.jpg")), album::kCropMovieStage) << "the photo on the movie's stage";
    const QByteArray shownPhoto1 = readFile(work("jjzp/zpjj.jpg"));
    const QRect frame = editor->frameRect();
    // The frame is derived from the panel size alone through album::CropFrame.
    EXPECT_EQ(frame, album::CropFrame(editor->suiImagePanel1->size()));
    // Opening the editor and loading a photo writes nothing back to the stored photo.
    EXPECT_EQ(readFile(work("zpyjj/zpyjj1.jpg")), imported1) << "loading writes nothing";

    // Slider 3 sets the control's size, slider 1 its left and slider 2 its top; the moves are
    // given relative to the frame so the photo is offset from it.
    editor->suiTrackBar3->setValue(900);
    EXPECT_EQ(editor->ShockwaveFlash1->size(), album::CropControlSize(900)) << "the movie stage's shape";
    editor->suiTrackBar1->setValue(frame.left() - 50);
    editor->suiTrackBar2->setValue(frame.top() - 30);
    editor->suiButton1->click();
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].text, "保存剪辑成功.");
    EXPECT_EQ(catcher_.messages()[0].caption, "保存剪辑");
    const album::CropRow& saved = state().crops[0];
    // Columns 3 to 6 of the crop row carry the saved placement, and it differs from the import
    // values.
    EXPECT_EQ(rowTexts(main_->suiListView3, 0).mid(3), QStringList({saved.x, saved.y, saved.width, saved.height}));
    EXPECT_NE(rowTexts(main_->suiListView3, 0).mid(3), QStringList({"-120", "-120", "708", "771"}));
    // The stored photo is rewritten at the same album size.
    EXPECT_EQ(jpegSizeOf(work("zpyjj/zpyjj1.jpg")), QSize(468, 531));
    EXPECT_EQ(rowTexts(main_->suiListView3, 1).mid(3), QStringList({"-120", "-120", "708", "771"}));

    // Photo 2: a click loads it with the other copy; a double-click on the
    // photo shown loads nothing again; clear.
    const QByteArray photo1 = readFile(work("zpyjj/zpyjj1.jpg"));
    // Calling the click handler directly loads photo 2 on the other movie copy and replaces the
    // stage picture.
    QTreeWidgetItem* second = editor->suiListView1->topLevelItem(1);
    editor->suiListView1->setCurrentItem(second);
    editor->suiListView1Click();
    EXPECT_EQ(editor->CropPhotoIndex, 1);
    EXPECT_EQ(editor->ShockwaveFlash1->Movie(), work("jjzp/zpjj1.swf"));
    EXPECT_NE(readFile(work("jjzp/zpjj.jpg")), shownPhoto1) << "photo 2 is shown";
    // Double-clicking the photo already shown does not reload: a reload would switch back to copy
    // 2.
    editor->suiListView1DblClick();
    EXPECT_EQ(editor->ShockwaveFlash1->Movie(), work("jjzp/zpjj1.swf"));
    // Zooming to 400 first shows that clear re-places the control for the import framing instead
    // of keeping the zoomed width.
    editor->suiTrackBar3->setValue(400);
    editor->suiButton2->click();
    ASSERT_EQ(catcher_.messages().size(), 2);
    EXPECT_EQ(catcher_.messages()[1].text, "清除剪辑成功.");
    EXPECT_EQ(catcher_.messages()[1].caption, "清除剪辑");
    // Clear writes the import values into row 1 and re-encodes photo 2 at the album size; photo 1
    // and its saved row stay as they were.
    EXPECT_EQ(rowTexts(main_->suiListView3, 1).mid(3), QStringList({"-120", "-120", "708", "771"}));
    EXPECT_EQ(jpegSizeOf(work("zpyjj/zpyjj2.jpg")), QSize(468, 531));
    EXPECT_NE(editor->ShockwaveFlash1->width(), 400) << "the control is placed for the import framing";
    EXPECT_EQ(readFile(work("zpyjj/zpyjj1.jpg")), photo1) << "photo 1 untouched";
    EXPECT_EQ(rowTexts(main_->suiListView3, 0).mid(3), QStringList({saved.x, saved.y, saved.width, saved.height}));
    // suiButton3 closes the editor.
    editor->suiButton3->click();
}

// The mean difference per colour channel between two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    // Different sizes return 255, the largest mean possible, so every threshold used here fails.
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Adds the absolute differences of the three channels at each pixel; alpha is ignored.
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Divides by three values per pixel, so for two 2x1 images differing by 30 in red at one pixel
    // the result is 30 / 6 = 5.
    return sum / (3.0 * a.width() * a.height());
}

// Converting to RGB32 makes pixel() return comparable QRgb values; a file that cannot be decoded
// gives a null image, which fails the size check against any real picture.
QImage decoded(const QString& path) {
    auto image = pm::decodeJpegFile(path);
    return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

// Each channel must lie within 39 of the colour, which tolerates JPEG loss without admitting the
// other half's colour.
bool near(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40 &&
           std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// What the editor's frame shows: the crop movie's picture (its stage) drawn as
// the photo control shows it, whole, keeping its shape and centred, on the
// stage; the frame's inside scaled to the album picture's size.
QImage frameView(TForm3* editor, const QString& moviePicture, const QSize& size = album::kAlbumPicture) {
    // The canvas takes the panel's size and background colour, so areas the photo does not cover
    // come out as the background bands the zoom-out case expects.
    QImage stage(editor->suiImagePanel1->size(), QImage::Format_RGB32);
    stage.fill(editor->suiImagePanel1->palette().color(QPalette::Window));
    QPainter painter(&stage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF control(editor->ScrollBox1->pos(), editor->ShockwaveFlash1->size().toSizeF());
    // The stage picture is fitted inside the control keeping its shape; a 2:1 stage in a 400x400
    // control is drawn 400x200 with 100-pixel bands above and below.
    const QSizeF shown = album::kCropMovieStage.toSizeF().scaled(control.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(control.center() - QPointF(shown.width() / 2, shown.height() / 2), shown),
                      decoded(moviePicture));
    painter.end();
    // The frame's inside is cut out and stretched to the target size regardless of shape, as the
    // album picture is written.
    return stage.copy(editor->frameRect()).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Two photos: 1 stored sideways (EXIF orientation 6; upright its top half is
// red and its bottom half blue), 2 with a green left and a magenta right
// half. Each case opens the editor (on the main window's selection), may click
// a row, move, zoom, resize the window or clear, then saves; the album picture
// written is the photo shown, as the frame showed it, and the page strip shows it.
TEST_F(CropEditorTest, TheAlbumGetsWhatTheFrameShows) {
    struct Case {
        const char* name;
        int selected = -1;   // main-window selection before opening
        int click = -1;      // row clicked in the editor
        int zoom = 0;        // zoom slider position, 0: untouched
        QPoint move;         // control's top-left from the frame's, with `zoom`
        QSize resize;        // window size after loading, empty: unchanged
        bool clear = false;  // clear after zooming, instead of saving
    };
    // The columns follow Case's fields in declaration order.
    const Case cases[] = {
        // name                                        selected click zoom  move       resize       clear
        {"untouched EXIF photo keeps its picture", -1, -1, 0, {}, {}, false},
        {"opens on the main window's selection", 1, -1, 0, {}, {}, false},
        {"click then save writes the clicked photo", -1, 1, 0, {}, {}, false},
        {"zoom in and move", -1, -1, 900, {-50, -30}, {}, false},
        {"zoom out: bands of the background", 1, -1, 300, {40, 60}, {}, false},
        {"resized window keeps the framing", -1, 1, 0, {}, {1200, 820}, false},
        {"clear stores the import framing", -1, -1, 900, {-50, -30}, {}, true},
    };
    // Every case starts on a fresh album from the same two photos.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a new album, as after a normal close: windows
        // destroyed unclosed leave their recovery file, as a crash does, and
        // the next start would offer the last case's album back.
        windows_.reset();
        album::RemoveRecoveryFile();
        ASSERT_TRUE(startUp());
        const QString sideways = sources_.filePath("sideways.jpg");
        writeFile(sideways, albumtest::withExifOrientation(albumtest::twoColourJpeg({400, 300}, Qt::red, Qt::blue), 6));
        const QString wide = sources_.filePath("wide.jpg");
        writeFile(wide, albumtest::twoColourJpeg({400, 300}, Qt::green, Qt::magenta));
        importPhotos({sideways, wide});
        // The decoded and raw forms of both stored photos are kept: decoded ones for picture
        // comparisons, raw bytes to prove the other photo stays byte-for-byte unchanged.
        const QImage imported[] = {decoded(work("zpyjj/zpyjj1.jpg")), decoded(work("zpyjj/zpyjj2.jpg"))};
        const QByteArray importedBytes[] = {readFile(work("zpyjj/zpyjj1.jpg")), readFile(work("zpyjj/zpyjj2.jpg"))};
        // -1 clears the selection, so the editor opens on row 0.
        main_->selectPhotoRow(c.selected);

        TForm3* editor = openEditor();
        int row = std::max(c.selected, 0);
        if (c.click >= 0) {
            QTreeWidget* list = editor->suiListView1;
            // A real click at the item's centre on the list's viewport goes through the list's own
            // mouse handling, not the handler called directly elsewhere.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(c.click)).center());
            ASSERT_TRUE(waitUntil([&] { return idle(editor); }));
            row = c.click;
        }
        ASSERT_EQ(editor->CropPhotoIndex, row);
        ASSERT_EQ(editor->suiListView1->currentItem(), editor->suiListView1->topLevelItem(row));
        // The movie shows the photo of that row, upright.
        const QImage shown = decoded(work("jjzp/zpjj.jpg"));
        // The sideways photo must appear upright (red above blue) and the wide one green on the
        // left and magenta on the right; the points sit inside those halves of the stage picture.
        if (row == 0) {
            EXPECT_TRUE(near(shown.pixel(626, 300), Qt::red));
            EXPECT_TRUE(near(shown.pixel(626, 1100), Qt::blue));
        } else {
            EXPECT_TRUE(near(shown.pixel(300, 708), Qt::green));
            EXPECT_TRUE(near(shown.pixel(950, 708), Qt::magenta));
        }
        // Before any change the frame must show the stored picture within 4 per channel.
        EXPECT_LT(meanDifference(frameView(editor, work("jjzp/zpjj.jpg")), imported[row]), 4)
            << "loaded: the frame shows the stored picture";

        if (c.zoom > 0) {
            editor->suiTrackBar3->setValue(c.zoom);
            // Moves are applied after zooming and relative to the current frame, so `move` is the
            // control's offset from the frame's top-left.
            editor->suiTrackBar1->setValue(editor->frameRect().left() + c.move.x());
            editor->suiTrackBar2->setValue(editor->frameRect().top() + c.move.y());
        }
        if (c.resize.isValid()) {
            editor->resize(c.resize);
            // The resize reaches the window through events, so the test waits for it before taking
            // the view.
            ASSERT_TRUE(waitUntil([&] { return editor->size() == c.resize; }));
        }
        // The view is taken before saving or clearing, since clear moves the control.
        const QImage framed = frameView(editor, work("jjzp/zpjj.jpg"));
        const qsizetype shownMessages = catcher_.messages().size();
        (c.clear ? editor->suiButton2 : editor->suiButton1)->click();
        ASSERT_EQ(catcher_.messages().size(), shownMessages + 1);
        EXPECT_EQ(catcher_.messages().last().text, c.clear ? "清除剪辑成功." : "保存剪辑成功.");

        // Photo files are numbered from 1, so row 0 writes photoFile(1).
        const QString picture = work(album::workfiles::photoFile(row + 1));
        const QImage saved = decoded(picture);
        ASSERT_EQ(saved.size(), album::kAlbumPicture);
        if (c.clear) {
            // Clear writes the import framing back: the picture matches the imported one and the
            // row holds the four import values.
            EXPECT_LT(meanDifference(saved, imported[row]), 3);
            EXPECT_EQ(rowTexts(main_->suiListView3, row).mid(3), QStringList({"-120", "-120", "708", "771"}));
            EXPECT_LT(meanDifference(frameView(editor, work("jjzp/zpjj.jpg")), imported[row]), 4)
                << "the frame shows the cleared picture";
        } else {
            // A save writes what the frame showed, within 4 per channel.
            EXPECT_LT(meanDifference(saved, framed), 4) << "saved as the frame showed it";
        }
        // Without zoom the saved picture equals the imported one apart from the loss of
        // re-encoding.
        if (c.zoom == 0 && !c.clear) {
            EXPECT_LT(meanDifference(saved, imported[row]), 3) << "within JPEG loss";
        }
        if (row == 0 && c.zoom == 0) {
            EXPECT_TRUE(near(saved.pixel(234, 100), Qt::red)) << "saved upright";
            EXPECT_TRUE(near(saved.pixel(234, 450), Qt::blue));
        }
        // For row 0 the other photo is file 2 with importedBytes[1]; for row 1 it is file 1 with
        // importedBytes[0].
        EXPECT_EQ(readFile(work(album::workfiles::photoFile(2 - row))), importedBytes[1 - row])
            << "the other photo untouched";

        // The page strip shows the new picture.
        TShockwaveFlash* slot = main_->slotMovies()[row];
        TShockwaveFlash probe;
        probe.resize(slot->size());
        probe.setMovie(picture);
        EXPECT_EQ(slot->Grab(), probe.Grab());
        editor->suiButton3->click();
    }
}

// With one of our designs loaded, which show stage pictures, the frame has
// the stage's shape, and what it shows is what the stage picture (and so the
// video) shows.
TEST_F(CropEditorTest, WithOurDesignsTheFrameHasTheStagesShapeAndTheVideoShowsItsArea) {
    // First opened with no template, the frame takes the album picture's 468:531 shape.
    ASSERT_TRUE(startUp());
    const QString wide = sources_.filePath("wide.jpg");
    writeFile(wide, albumtest::twoColourJpeg({400, 300}, Qt::green, Qt::magenta));
    importPhotos({wide});
    TForm3* editor = openEditor();
    const QRect partsFrame = editor->frameRect();
    EXPECT_NEAR(double(partsFrame.width()) / partsFrame.height(), 468.0 / 531, 0.01) << "the album picture's shape";
    editor->suiButton3->click();

    // A template whose movie shows stage pictures gives the album its picture shape, 352x288 here.
    importTemplate(
        writeTemplate("ours.avi", {{1, 50, 1}}, 100, QByteArray(4096, 'v'), albumtest::stagePictureSwf(100)));
    ASSERT_EQ(state().templatePictureShape, QSize(352, 288));
    editor = openEditor();
    const QRect frame = editor->frameRect();
    // With that template loaded the frame takes the stage's 352:288 shape.
    EXPECT_NEAR(double(frame.width()) / frame.height(), 352.0 / 288, 0.01) << "the stage's shape";
    // Zoomed in and moved so the photo covers the frame, its two halves both in it.
    editor->suiTrackBar3->setValue(900);
    editor->suiTrackBar1->setValue(frame.left() - 80);
    editor->suiTrackBar2->setValue(frame.top() - 201);
    const QImage framed = frameView(editor, work("jjzp/zpjj.jpg"), album::kStagePictureSize);
    editor->suiButton1->click();
    ASSERT_FALSE(catcher_.messages().isEmpty());
    ASSERT_EQ(catcher_.messages().last().text, "保存剪辑成功.");
    // The saved frame size is four times the 352x288 stage in each direction.
    EXPECT_EQ(state().crops[0].frame, "1408x1152");
    // The stage picture file for photo 1 at standard detail must match the framed view at
    // kStagePictureSize within 5.
    const QImage stagePicture =
        decoded(work(album::workfiles::stagePhotoFile(1, album::workfiles::PictureDetail::Standard)));
    ASSERT_EQ(stagePicture.size(), album::kStagePictureSize);
    EXPECT_LT(meanDifference(stagePicture, framed), 5) << "the stage picture is the framed area";
    editor->suiButton3->click();
}

// The photo follows the hand: a drag moves it, the wheel zooms it about the
// frame's centre, arrows nudge it; a framing not saved is asked about on
// closing and before another photo is shown.
TEST_F(CropEditorTest, ThePhotoFollowsTheHandAndAnUnsavedFramingIsAskedFor) {
    ASSERT_TRUE(startUp());
    importPhotos(makePhotos(2));
    TForm3* editor = openEditor();
    // The control's rectangle in the editor: the scroll box's position with the movie's size.
    const auto control = [editor] { return QRect(editor->ScrollBox1->pos(), editor->ShockwaveFlash1->size()); };
    const QRect start = control();
    EXPECT_FALSE(editor->hasUnsavedFraming());

    // The mouse goes where the hand takes it, whatever moves under it.
    QWidget* photo = editor->ShockwaveFlash1;
    const QPoint from = photo->rect().center();
    const QPoint screenFrom = photo->mapToGlobal(from);
    // Each event is built from a screen position and mapped into the photo at send time, so while
    // the photo moves under the cursor the hand's path, not the widget's coordinates, decides the
    // motion.
    const auto mouse = [photo, screenFrom](QEvent::Type type, const QPoint& moved, Qt::MouseButtons buttons) {
        const QPoint screen = screenFrom + moved;
        QMouseEvent event(type, photo->mapFromGlobal(screen), screen,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(photo, &event);
    };
    // Press, two moves and release; only the net offset of 40 right and 25 up counts.
    mouse(QEvent::MouseButtonPress, {}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {20, -10}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {40, -25}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {40, -25}, Qt::NoButton);
    EXPECT_EQ(control(), start.translated(40, -25)) << "dragged";
    // The position sliders follow a drag, keeping the sliders and the control in step.
    EXPECT_EQ(editor->suiTrackBar1->value(), control().x()) << "the sliders follow";
    EXPECT_EQ(editor->suiTrackBar2->value(), control().y());
    // A drag makes the framing unsaved.
    EXPECT_TRUE(editor->hasUnsavedFraming());

    // Records what fraction of the control lies under the frame's centre, so the zoom can be
    // checked to keep that point fixed.
    const QPoint centre = editor->frameRect().center();
    const QRect before = control();
    const QPointF under((centre.x() - before.x()) / double(before.width()),
                        (centre.y() - before.y()) / double(before.height()));
    // 120 is one wheel notch; it zooms in by a tenth, so a 500-wide control becomes about 550.
    QWheelEvent wheel(QPointF(from), QPointF(photo->mapToGlobal(from)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(photo, &wheel);
    const QRect zoomed = control();
    EXPECT_NEAR(zoomed.width(), before.width() * 1.1, 1.5) << "one notch zooms in a tenth";
    EXPECT_NEAR((centre.x() - zoomed.x()) / double(zoomed.width()), under.x(), 0.005) << "about the frame's centre";
    EXPECT_NEAR((centre.y() - zoomed.y()) / double(zoomed.height()), under.y(), 0.005);
    // The zoom slider holds the control's width.
    EXPECT_EQ(editor->suiTrackBar3->value(), zoomed.width());

    // An arrow key moves the photo one pixel; with Shift it moves ten.
    QTest::keyClick(photo, Qt::Key_Left);
    EXPECT_EQ(control(), zoomed.translated(-1, 0));
    QTest::keyClick(photo, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(control(), zoomed.translated(-1, 10));

    // Closing asks; "取消" keeps the editor open, "不保存" closes it and
    // keeps the stored framing.
    const qsizetype shown = catcher_.messages().size();
    // Answers are queued before each click that asks; "取消" leaves the editor open.
    catcher_.answers << "取消";
    editor->suiButton3->click();
    ASSERT_EQ(catcher_.messages().size(), shown + 1);
    EXPECT_TRUE(catcher_.messages().last().text.contains("还没有保存"));
    EXPECT_EQ(catcher_.messages().last().buttons, QStringList({"保存", "不保存", "取消"}));
    EXPECT_TRUE(editor->isVisible());
    catcher_.answers << "不保存";
    editor->suiButton3->click();
    EXPECT_FALSE(editor->isVisible());
    // Closing without saving leaves photo 1 at the import placement.
    EXPECT_EQ(album::PlacementOf(state(), 0), album::kImportPlacement);

    // Moved again, then another photo clicked: "保存" stores the framing
    // before photo 2 is shown.
    editor = openEditor();
    // A shifted nudge makes the framing unsaved again before another photo is clicked.
    QTest::keyClick(editor->ShockwaveFlash1, Qt::Key_Right, Qt::ShiftModifier);
    catcher_.answers << "保存";
    editor->suiListView1->setCurrentItem(editor->suiListView1->topLevelItem(1));
    editor->suiListView1Click();
    EXPECT_EQ(editor->CropPhotoIndex, 1);
    // The question is asked before photo 2 is shown, and the queued "保存" stores photo 1's framing.
    EXPECT_NE(album::PlacementOf(state(), 0), album::kImportPlacement) << "photo 1's framing was saved";
    EXPECT_FALSE(editor->hasUnsavedFraming());
    editor->suiButton3->click();
    EXPECT_FALSE(editor->isVisible());
}

// The broken file is imported as the second photo; the generic picture it got is kept to prove the
// editor never writes it.
TEST_F(CropEditorTest, AnUnreadablePhotoIsNamedAndNothingIsWrittenForIt) {
    ASSERT_TRUE(startUp());
    const QString broken = sources_.filePath("broken.jpg");
    writeFile(broken, QByteArray("\xFF\xD8\xFF\xE0 not really a photo", 24));
    importPhotos({makePhotos(1).first(), broken});
    const QByteArray generic = readFile(work("zpyjj/zpyjj2.jpg"));
    TForm3* editor = openEditor();
    const qsizetype shownMessages = catcher_.messages().size();
    editor->suiListView1->setCurrentItem(editor->suiListView1->topLevelItem(1));
    // Clicking the broken photo reports it under the editor's caption.
    editor->suiListView1Click();
    ASSERT_EQ(catcher_.messages().size(), shownMessages + 1);
    EXPECT_EQ(catcher_.messages().last().caption, "照片剪辑");
    EXPECT_TRUE(catcher_.messages().last().text.contains("broken")) << catcher_.messages().last().text.toStdString();
    // The message must read entirely in Chinese apart from the file name; EnglishLeftover returns
    // an empty string when nothing else is left.
    EXPECT_EQ(testing_support::EnglishLeftover(catcher_.messages().last().text), QString())
        << catcher_.messages().last().text.toStdString();
    // The list goes back to the photo still shown, which is the one saved.
    EXPECT_EQ(editor->CropPhotoIndex, 0);
    EXPECT_EQ(editor->suiListView1->currentItem(), editor->suiListView1->topLevelItem(0));
    editor->suiButton1->click();
    EXPECT_EQ(catcher_.messages().last().text, "保存剪辑成功.");
    EXPECT_EQ(readFile(work("zpyjj/zpyjj2.jpg")), generic);
    editor->suiButton3->click();
}

// Removing both crop movie copies means the movie never reports ready; the editor must give up
// after its wait and say so.
TEST_F(CropEditorTest, ACropMovieThatNeverReportsEndsTheWaitWithAMessage) {
    ASSERT_TRUE(startUp());
    importPhotos(makePhotos(1));
    const QByteArray stored = readFile(work("zpyjj/zpyjj1.jpg"));
    for (int copy : {1, 2}) QFile::remove(work(album::workfiles::cropMovieCopy(copy)));
    // Shown directly, without openEditor, which would wait for a movie that never arrives.
    TForm3* editor = window<TForm3>();
    editor->show();
    // The timeout leaves 5 s beyond the editor's own wait.
    ASSERT_TRUE(waitUntil([&] { return !catcher_.messages().isEmpty(); }, TForm3::kMovieWaitMs + 5000));
    EXPECT_EQ(catcher_.messages()[0].caption, "照片剪辑");
    // After the message the editor returns to idle, and the stored photo is not written from the
    // empty movie.
    EXPECT_TRUE(waitUntil([&] { return idle(editor); }));
    EXPECT_EQ(readFile(work("zpyjj/zpyjj1.jpg")), stored) << "nothing written from an empty movie";
    // Hidden directly, without suiButton3.
    editor->hide();
}

}  // namespace
