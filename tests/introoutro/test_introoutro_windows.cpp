// The intro and outro dialog and the outro text dialog on the real windows:
// the main window's "片头片尾" command, the intro page, the outro page, the text
// editor and what closing the dialog hands to the preview.

#include "albumwindowfixture.h"
#include "chinesetext.h"
#include "introoutrofixtures.h"

#include "introoutro/introoutro.h"
#include "introoutro/introoutrowindows.h"
#include "media/mediaplayer.h"
#include "shell/clock.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace album;
using testing_support::readFile;
using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

class IntroOutroWindows : public albumtest::AlbumWindowTest {
protected:
    void SetUp() override {
        AlbumWindowTest::SetUp();
        ASSERT_TRUE(startUp());
        form11_ = window<TForm11>();
        form12_ = window<TForm12>();
        ASSERT_TRUE(form11_ && form12_);
    }
    void TearDown() override {
        if (form11_ && form11_->isVisible()) form11_->suiButton12->click();
        AlbumWindowTest::TearDown();
    }
    // The dialog shown without its own event loop, so that the test can click.
    void openDialog() {
        form11_->show();
        ASSERT_TRUE(waitUntil([&] { return form11_->isVisible(); }));
    }
    void chooseIntro(const QString& path) {
        chooser_.answers << QStringList{path};
        form11_->suiButton1->click();
    }
    void chooseOutro(const QString& path) {
        chooser_.answers << QStringList{path};
        form11_->suiButton7->click();
    }
    // Runs "修改内容" with `inside` acting on the open text dialog, then closes it.
    void editTexts(const std::function<void()>& inside) {
        QTimer::singleShot(0, form12_, [&] {
            if (waitUntil([&] { return form12_->isVisible(); })) inside();
            form12_->close();
        });
        form11_->suiButton13->click();
    }
    TWindowsMediaPlayer* previewAreaIntro() { return main_->previewArea().WindowsMediaPlayer3; }
    // Which of the two movies the outro page shows (whichever page is in front).
    bool showsOutro() const { return !form11_->ShockwaveFlash1->isHidden() && form11_->ShockwaveFlash2->isHidden(); }
    bool showsNoOutro() const { return form11_->ShockwaveFlash1->isHidden() && !form11_->ShockwaveFlash2->isHidden(); }

    TForm11* form11_ = nullptr;
    TForm12* form12_ = nullptr;
};

TEST_F(IntroOutroWindows, MainCommandShowsTheDialogWithoutOutroAndExitCloses) {
    bool shown = false, noOutro = false;
    QString noOutroMovie;
    QTimer::singleShot(0, form11_, [&] {
        shown = waitUntil([&] { return form11_->isVisible(); });
        noOutro = showsNoOutro();
        noOutroMovie = form11_->ShockwaveFlash2->Movie();
        form11_->suiButton6->click();
    });
    main_->suiButton19->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(noOutro);
    EXPECT_EQ(noOutroMovie, work(workfiles::NoOutroMovie));
    EXPECT_FALSE(form11_->isVisible());
    EXPECT_EQ(form11_->windowTitle(), QStringLiteral("片头片尾"));
}

TEST_F(IntroOutroWindows, IntroImportFollowClearAndClose) {
    const QString intro = introfixtures::writeIntroMovie(sources_.filePath("开场.mpg"), 2);
    openDialog();
    chooseIntro(intro);
    EXPECT_EQ(form11_->Label2->text(), QStringLiteral("开场"));
    EXPECT_EQ(state().introMovie, intro);
    EXPECT_GE(state().introFrames, 48);
    EXPECT_LE(state().introFrames, 52);
    EXPECT_EQ(previewAreaIntro()->URL(), intro);  // the preview plays it from there
    for (QPushButton* b :
         {form11_->suiButton5, form11_->suiButton2, form11_->suiButton3, form11_->suiButton4, form11_->suiButton6})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // The timer follows the dialog player into the labels and the main window.
    EXPECT_TRUE(waitUntil([&] { return form11_->Label4->text() == QStringLiteral("00:02"); }));
    EXPECT_EQ(main_->Label3->text(), QStringLiteral("00:00:02"));

    form11_->suiButton5->click();  // 清除片头
    EXPECT_TRUE(state().introMovie.isEmpty());
    EXPECT_EQ(state().introFrames, 0);
    EXPECT_TRUE(form11_->Label2->text().isEmpty());
    EXPECT_EQ(form11_->Label4->text(), QStringLiteral("00:00"));
    EXPECT_EQ(form11_->Label5->text(), QStringLiteral("00:00"));
    EXPECT_EQ(main_->Label3->text(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(form11_->Timer1->isActive());

    form11_->suiButton6->click();  // closing measures nothing: there is no intro
    EXPECT_FALSE(form11_->isVisible());
    EXPECT_TRUE(state().introMovie.isEmpty());
    EXPECT_EQ(state().introFrames, 0);
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

TEST_F(IntroOutroWindows, AnIntroThePlayerCannotOpenIsRefusedByName) {
    const QString intro = introfixtures::writeIntroMovie(sources_.filePath("good.mpg"), 1);
    const QString broken = sources_.filePath("坏片头.mpg");
    writeFile(broken, QByteArray(3000, 'x'));
    openDialog();
    chooseIntro(intro);
    const int frames = state().introFrames;
    chooseIntro(broken);
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_TRUE(catcher_.messages()[0].text.contains(QStringLiteral("坏片头.mpg")));
    EXPECT_EQ(testing_support::EnglishLeftover(catcher_.messages()[0].text), QString())
        << catcher_.messages()[0].text.toStdString();
    EXPECT_EQ(catcher_.messages()[0].caption, kIntroCaption);
    EXPECT_EQ(state().introMovie, intro);
    EXPECT_EQ(state().introFrames, frames);
    EXPECT_EQ(form11_->Label2->text(), QStringLiteral("good"));
    EXPECT_EQ(previewAreaIntro()->URL(), intro);
    EXPECT_TRUE(form11_->suiButton1->isEnabled());
    EXPECT_TRUE(form11_->suiButton6->isEnabled());
}

TEST_F(IntroOutroWindows, OutroImportsAlternateCopiesAndAnInvalidOneLeavesNoOutro) {
    const QString outro = introfixtures::writeOutro(sources_.filePath("谢幕.mpg"), 150, 7).path;
    openDialog();
    chooseOutro(outro);
    EXPECT_TRUE(showsOutro());
    EXPECT_EQ(form11_->ShockwaveFlash1->Movie(), work(workfiles::outroMovieCopy(2)));
    EXPECT_GE(form11_->ShockwaveFlash1->FrameNum(), 7);
    EXPECT_EQ(main_->Label6->text(), FramesToClock(150).joined());
    chooseOutro(outro);
    EXPECT_EQ(form11_->ShockwaveFlash1->Movie(), work(workfiles::outroMovieCopy(1)));

    // Closing hands the outro to the preview's outro control, from the other copy.
    form11_->suiButton12->click();
    EXPECT_EQ(main_->previewArea().Pian_Wei_FLASH->Movie(), work(workfiles::outroMovieCopy(2)));

    // Shown again: the still of the outro's last frame, and the dialog's copies start over.
    openDialog();
    EXPECT_TRUE(showsOutro());
    EXPECT_EQ(form11_->ShockwaveFlash1->FrameNum(), 149);
    chooseOutro(outro);
    EXPECT_EQ(form11_->ShockwaveFlash1->Movie(), work(workfiles::outroMovieCopy(2)));

    const QString foreign = sources_.filePath("foreign.mpg");
    writeFile(foreign, QByteArray(4096, 'v') + QByteArray(1000, ' '));
    chooseOutro(foreign);
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].text, kOutroInvalid);
    EXPECT_EQ(catcher_.messages()[0].caption, kOutroCaption);
    EXPECT_TRUE(showsNoOutro());
    EXPECT_TRUE(state().outroMovie.isEmpty());
    EXPECT_EQ(main_->Label6->text(), QStringLiteral("00:00:00"));

    // "修改内容" refuses although a valid outro was loaded before, and play shows nothing.
    form11_->suiButton13->click();
    ASSERT_EQ(catcher_.messages().size(), 2);
    EXPECT_EQ(catcher_.messages()[1].text, kNoOutroForTexts);
    EXPECT_EQ(catcher_.messages()[1].caption, kOutroTextsCaption);
    EXPECT_FALSE(form12_->isVisible());
    form11_->suiButton9->click();
    EXPECT_TRUE(showsNoOutro());

    // Closing without an outro leaves the preview's outro control as it was.
    form11_->suiButton12->click();
    EXPECT_EQ(main_->previewArea().Pian_Wei_FLASH->Movie(), work(workfiles::outroMovieCopy(2)));
}

TEST_F(IntroOutroWindows, EditedTextsAreWrittenAndReadBack) {
    openDialog();
    chooseOutro(introfixtures::writeOutro(sources_.filePath("谢幕.mpg"), 150, 1).path);
    QString shownFirst;
    editTexts([&] {
        shownFirst = form12_->suiMemo1->toPlainText();
        form12_->suiMemo1->setPlainText(QStringLiteral("第一行\n第二行"));
        form12_->suiMemo2->setPlainText(QStringLiteral("谢谢观看"));
    });
    EXPECT_EQ(shownFirst, DefaultOutroVerse());
    EXPECT_EQ(readFile(work(workfiles::OutroText1)), QStringLiteral("txt1=第一行\r\n第二行\r\n").toUtf8());
    EXPECT_EQ(readFile(work(workfiles::OutroText2)), QStringLiteral("txt2=谢谢观看\r\n").toUtf8());
    EXPECT_TRUE(form11_->ShockwaveFlash1->Playing());

    QString again1, again2;
    editTexts([&] {
        again1 = form12_->suiMemo1->toPlainText();
        again2 = form12_->suiMemo2->toPlainText();
    });
    EXPECT_EQ(again1, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(again2, QStringLiteral("谢谢观看"));
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

// The title page: what is typed is the album's title and second line at
// once, line breaks and Chinese kept; showing the dialog again shows the
// album's texts (an album opened meanwhile brings its own).
TEST_F(IntroOutroWindows, TitlePageKeepsTheTitlesInTheAlbum) {
    openDialog();
    form11_->suiPageControl1->setCurrentWidget(form11_->titlePage);
    EXPECT_EQ(form11_->suiPageControl1->tabText(2).trimmed(), QStringLiteral("相册标题"));
    EXPECT_TRUE(form11_->TitleMemo->toPlainText().isEmpty());
    form11_->TitleMemo->setPlainText(QStringLiteral("我们的夏天\n2012"));
    form11_->SubtitleMemo->setPlainText(QStringLiteral("青岛 · 一家四口"));
    EXPECT_EQ(state().albumTitle, QStringLiteral("我们的夏天\n2012"));
    EXPECT_EQ(state().albumSubtitle, QStringLiteral("青岛 · 一家四口"));
    form11_->suiButton12->click();

    state().albumTitle = QStringLiteral("另一本相册");
    state().albumSubtitle.clear();
    openDialog();
    EXPECT_EQ(form11_->TitleMemo->toPlainText(), QStringLiteral("另一本相册"));
    EXPECT_TRUE(form11_->SubtitleMemo->toPlainText().isEmpty());
    EXPECT_EQ(state().albumTitle, QStringLiteral("另一本相册")) << "showing changes nothing";
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

}  // namespace
