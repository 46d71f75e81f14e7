// What the main window tells and offers beyond its commands: the album's
// length and the template's name, choosers that start where the files are
// and remember the last folder, the full-screen preview, dropped files, and
// the questions before everything is deleted.

#include "albumwindowfixture.h"
#include "music/musicwindows.h"
#include "preview/fullscreenpreview.h"
#include "shell/userfolders.h"
#include "swf/flashcontrol.h"
#include "swf/player.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QUrl>

using albumtest::AlbumWindowTest;
using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

class WindowAids : public AlbumWindowTest {
protected:
    void chooseSyncMode(QRadioButton* TForm8::*button) {
        main_->suiButton11->click();
        (window<TForm8>()->*button)->click();
        window<TForm8>()->suiButton1->click();
    }

    // Drops `paths` on the main window as the desktop does.
    void drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main_, &enter);
        EXPECT_TRUE(enter.isAccepted()) << "the window takes files";
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main_, &dropped);
    }

    QString lengthLine() const { return main_->AlbumLengthInfo->text(); }
};

}  // namespace

// The whole album's length is on show and follows the template, the photos
// and the sync mode; the template's name is shown once one is loaded.
TEST_F(WindowAids, AlbumLengthAndTemplateNameFollowTheAlbum) {
    ASSERT_TRUE(startUp());
    EXPECT_TRUE(main_->AlbumLengthInfo->isVisible());
    EXPECT_EQ(lengthLine(), "相册长度 00:00:00  音乐长度 00:00:00");
    EXPECT_EQ(main_->TemplateNameLabel->text(), "模板: 未导入");

    // 500 frames a pass, two photos in its one group ending at frame 60.
    const QString spring = writeTemplate("春天.avi", {{1, 60, 2}}, 500);
    importTemplate(spring);
    ASSERT_TRUE(main_->hasValidTemplate());
    // The template chooser shows a still of each design.
    ASSERT_EQ(chooser_.requests.size(), 1);
    ASSERT_TRUE(chooser_.requests[0].still);
    EXPECT_FALSE(chooser_.requests[0].still(spring, {120, 98}).isNull());
    EXPECT_TRUE(chooser_.requests[0].still(sources_.filePath("none.avi"), {120, 98}).isNull());
    EXPECT_EQ(main_->TemplateNameLabel->text(), "模板: 春天");
    // One pass of the template: 499 frames are made, 19.96 s.
    EXPECT_EQ(lengthLine(), "相册长度 00:00:19  音乐长度 00:00:00");

    importPhotos(makePhotos(3));
    EXPECT_EQ(lengthLine(), "相册长度 00:00:19  音乐长度 00:00:00") << "the template's pass, whatever the photos";
    chooseSyncMode(&TForm8::suiRadioButton2);
    ASSERT_EQ(state().syncMode, album::SyncPhotoLength);
    // Three photos: one pass for two, then the group's 60 frames: 560 frames.
    EXPECT_EQ(lengthLine(), "相册长度 00:00:22  音乐长度 00:00:00");
    main_->selectPhotoRow(2);
    main_->suiButton29->click();
    EXPECT_EQ(lengthLine(), "相册长度 00:00:20  音乐长度 00:00:00") << "two photos fill one pass";
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

// The pace control: our design's pass stretches to the seconds per photo
// chosen, in the length shown and in the preview; another template keeps
// its own timing and the control is disabled, saying why.
TEST_F(WindowAids, PaceChangesTheLengthAndThePreviewOfOurDesignsOnly) {
    ASSERT_TRUE(startUp());
    auto* pace = main_->findChild<QComboBox*>("PaceBox");
    auto* caption = main_->findChild<QLabel*>("PaceLabel");
    ASSERT_TRUE(pace && caption);
    EXPECT_FALSE(pace->isEnabled()) << "no template yet";
    EXPECT_EQ(caption->text(), "每张照片");
    const auto choose = [pace](const QString& text) {
        const int index = pace->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        pace->setCurrentIndex(index);
        emit pace->activated(index);
    };

    // Our design: 100 frames a pass show two photos, 2 s each.
    importTemplate(writeTemplate("ours.avi", {{1, 100, 2}}, 100, QByteArray(4096, 'v'),
                                 albumtest::stagePictureSwf(100, "_root.photo")));
    importPhotos(makePhotos(2));
    ASSERT_TRUE(pace->isEnabled());
    EXPECT_EQ(pace->currentText(), "模板原速");
    EXPECT_EQ(lengthLine(), "相册长度 00:00:03  音乐长度 00:00:00");
    choose("慢 (6秒)");
    EXPECT_EQ(state().pace, album::PaceSlow);
    // Three times as long: a pass of 300 frames, 299 made.
    EXPECT_EQ(lengthLine(), "相册长度 00:00:11  音乐长度 00:00:00");
    choose("中 (4秒)");
    EXPECT_EQ(lengthLine(), "相册长度 00:00:07  音乐长度 00:00:00");
    choose("慢 (6秒)");

    // The preview plays the pass of 300 frames, the movie's frame 51 at the
    // 151st (a third of the time).
    TShockwaveFlash* effects = main_->previewArea().xiao_guo_Flash;
    main_->suiButton1->click();
    effects->Stop();
    EXPECT_EQ(main_->previewArea().TrackBar1->maximum(), 300);
    EXPECT_EQ(effects->TotalFrames(), 300);
    EXPECT_FALSE(pace->isEnabled()) << "not while the preview plays";
    int step = 0;
    while (main_->Timer3->isActive() && step < 1000) {
        effects->setFrameNum(step % 300);
        main_->Timer3Timer();
        if (step == 150) EXPECT_EQ(effects->player()->currentFrame(), 51);
        ++step;
    }
    EXPECT_EQ(step, 300);
    EXPECT_TRUE(pace->isEnabled()) << "given back with the editing commands";

    // Another template: its own timing, the choice kept but not used.
    importTemplate(writeTemplate("theirs.avi", {{1, 100, 2}}, 100));
    EXPECT_FALSE(pace->isEnabled());
    EXPECT_TRUE(pace->toolTip().contains("按它自己的节奏播放")) << pace->toolTip().toStdString();
    EXPECT_EQ(lengthLine(), "相册长度 00:00:03  音乐长度 00:00:00");
    EXPECT_EQ(state().pace, album::PaceSlow);
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

// Each chooser starts in its kind's folder, the XDG user folders for photos,
// songs and the output; the folder of a choice is used next time, also by the
// next run (it is kept in the user's settings).
TEST_F(WindowAids, ChoosersStartInTheirFoldersAndRememberTheLast) {
    QTemporaryDir home;
    const QString config = system_.filePath("config");
    ASSERT_TRUE(QDir().mkpath(config));
    for (const char* sub : {"图片", "音乐", "视频"}) ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromUtf8(sub)));
    writeFile(config + "/user-dirs.dirs", QStringLiteral("XDG_PICTURES_DIR=\"%1/图片\"\n"
                                                         "XDG_MUSIC_DIR=\"%1/音乐\"\n"
                                                         "XDG_VIDEOS_DIR=\"%1/视频\"\n")
                                              .arg(home.path())
                                              .toUtf8());
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 60, 2}}));

    struct Case {
        const char* name;
        QPushButton* button;
        QString folder;
    };
    const Case cases[] = {
        {"photos", main_->suiButton4, home.filePath("图片")},
        {"songs", main_->suiButton10, home.filePath("音乐")},
        {"output", main_->suiButton2, home.filePath("视频")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output chooser needs photos to open (the photo case is done).
        if (c.button == main_->suiButton2) importPhotos(makePhotos(1));
        chooser_.requests.clear();
        chooser_.answers << std::nullopt;
        c.button->click();
        ASSERT_EQ(chooser_.requests.size(), 1);
        EXPECT_EQ(chooser_.requests[0].fileName, c.folder + u'/');
    }

    // A photo chosen elsewhere: the next photo chooser starts there, the
    // song chooser still in Music.
    QTemporaryDir elsewhere;
    const QString photo = elsewhere.filePath("here.jpg");
    QFile::copy(makePhotos(1, 5).first(), photo);
    importPhotos({photo});
    chooser_.requests.clear();
    chooser_.answers << std::nullopt << std::nullopt;
    main_->suiButton4->click();
    main_->suiButton10->click();
    ASSERT_EQ(chooser_.requests.size(), 2);
    EXPECT_EQ(chooser_.requests[0].fileName, elsewhere.path() + u'/');
    EXPECT_EQ(chooser_.requests[1].fileName, home.filePath("音乐") + u'/');
    // Kept in the user's settings for the next run.
    EXPECT_TRUE(QFileInfo::exists(config + "/Pelmaro/Pelmaro2012.conf"));
    EXPECT_EQ(album::StartFolder(album::FileKind::Photo, main_->programFolder()), elsewhere.path());
}

// Templates, outros and lyrics start in the install's folders of them; a
// remembered folder that is gone falls back to the kind's own.
TEST(StartFolders, InstallFoldersAndFallBacks) {
    QTemporaryDir config, install;
    testing_support::ScopedEnv env("XDG_CONFIG_HOME", config.path());
    for (const char* sub : {"模板", "片尾模板", "LRC歌词", "试用模板"})
        ASSERT_TRUE(QDir(install.path()).mkpath(QString::fromUtf8(sub)));
    EXPECT_EQ(album::StartFolder(album::FileKind::Template, install.path()), install.filePath("模板"));
    EXPECT_EQ(album::StartFolder(album::FileKind::Outro, install.path()), install.filePath("片尾模板"));
    EXPECT_EQ(album::StartFolder(album::FileKind::Lyric, install.path()), install.filePath("LRC歌词"));

    QTemporaryDir chosen;
    album::RememberFolder(album::FileKind::Template, chosen.filePath("x.avi"));
    EXPECT_EQ(album::StartFolder(album::FileKind::Template, install.path()), chosen.path());
    EXPECT_EQ(album::StartFolder(album::FileKind::Outro, install.path()), install.filePath("片尾模板"))
        << "each kind remembers its own folder";
    const QString gone = chosen.path();
    chosen.remove();
    EXPECT_EQ(album::StartFolder(album::FileKind::Template, install.path()), install.filePath("模板"))
        << gone.toStdString();
    // Without the install's folder: the home folder.
    QDir(install.filePath("模板")).removeRecursively();
    EXPECT_EQ(album::StartFolder(album::FileKind::Template, install.path()), QDir::homePath());
}

// "全屏预览" and a double-click on the preview show it over the whole
// screen, keeping its aspect; Esc returns to the main window.
TEST_F(WindowAids, FullScreenPreviewKeepsTheAspectAndEscReturns) {
    ASSERT_TRUE(startUp());
    EXPECT_EQ(main_->FullScreenButton->text(), "全屏预览");
    QGroupBox* area = main_->previewArea().suiGroupBox2;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "button" : "double-click");
        if (round == 0) {
            main_->FullScreenButton->click();
        } else {
            QWidget* target = main_->previewArea().jian_jie;
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &click);
        }
        FullScreenPreview* full = main_->fullScreenPreview();
        ASSERT_NE(full, nullptr);
        ASSERT_TRUE(waitUntil([&] { return full->isVisible(); }));
        EXPECT_TRUE(full->windowState() & Qt::WindowFullScreen);
        EXPECT_EQ(full->geometry(), main_->screen()->geometry());
        EXPECT_TRUE(waitUntil([&] { return !full->picture().isNull(); }));
        EXPECT_EQ(full->picture().size(), area->size() * area->devicePixelRatio());
        // The picture fills the screen's height or width, centred, at the
        // preview's aspect.
        const QRect drawn = full->pictureRect();
        EXPECT_TRUE(drawn.width() == full->width() || drawn.height() == full->height());
        EXPECT_NEAR(double(drawn.width()) / drawn.height(), double(area->width()) / area->height(), 0.02);
        EXPECT_NEAR(drawn.center().x(), full->rect().center().x(), 1);
        EXPECT_NEAR(drawn.center().y(), full->rect().center().y(), 1);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(full, &escape);
        EXPECT_FALSE(full->isVisible());
    }
}

// Files dropped on the window go to the imports of their kinds; a file of no
// known kind is named in a message and nothing else changes for it.
TEST_F(WindowAids, DroppedFilesGoToTheirImports) {
    ASSERT_TRUE(startUp());
    const QString templ = writeTemplate("拖入.avi", {{1, 60, 2}}, 200);
    const QStringList photos = makePhotos(2);
    const QString text = sources_.filePath("说明.txt");
    writeFile(text, "not an album file");
    drop({photos[0], text, templ, photos[1]});
    ASSERT_TRUE(waitUntil([&] { return state().photos.size() == 2 && !catcher_.messages().isEmpty(); }));
    EXPECT_TRUE(main_->hasValidTemplate());
    EXPECT_EQ(state().templateFile, templ);
    EXPECT_EQ(main_->TemplateNameLabel->text(), "模板: 拖入");
    EXPECT_EQ(state().photos[0].sourcePath, photos[0]);
    EXPECT_EQ(state().photos[1].sourcePath, photos[1]);
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].caption, "拖入文件");
    EXPECT_TRUE(catcher_.messages()[0].text.contains("说明.txt"));

    // A lyric file goes to the next song without lyrics, as "导入歌词" does.
    state().music.append(album::MusicRow{"song", sources_.filePath("song.mp3"), "00:03"});
    main_->ShowAlbumTables();
    const QString lyric = sources_.filePath("歌.lrc");
    writeFile(lyric, "[00:01.00]第一句\n");
    drop({lyric});
    ASSERT_TRUE(waitUntil([&] { return state().lyrics.size() == 1; }));
    EXPECT_EQ(state().lyrics[0].path, lyric);
    EXPECT_EQ(catcher_.messages().size(), 1);

    // An intro movie: imported as "片头片尾" imports it, and counted in the
    // album's length (200 frames of the template, 199 made, and 50 more).
    const QString intro = sources_.filePath("开场.mpg");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=orange:s=64x48:r=25:d=2", "-c:v", "mpeg1video",
                            "-f", "mpeg", "-y", intro});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0);
    EXPECT_EQ(lengthLine(), "相册长度 00:00:07  音乐长度 00:00:00");
    drop({intro});
    ASSERT_TRUE(waitUntil([&] { return state().introMovie == intro; }));
    EXPECT_EQ(lengthLine(), "相册长度 00:00:09  音乐长度 00:00:00");

    // A bad template dropped gets the template import's own message.
    const QString bad = sources_.filePath("坏.avi");
    writeFile(bad, QByteArray(5000, 'x'));
    drop({bad});
    ASSERT_TRUE(waitUntil([&] { return catcher_.messages().size() == 2; }));
    EXPECT_EQ(catcher_.messages()[1].text, "导入的模板不是有效的,请导入本软件支持的模板!");
    EXPECT_EQ(state().templateFile, templ) << "the loaded template stays";
}

// The commands that delete every photo or song ask first; "取消" keeps them.
TEST_F(WindowAids, ClearAllCommandsAskFirst) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 60, 2}}));
    importPhotos(makePhotos(3));
    for (QPushButton* button : {main_->suiButton30, main_->suiButton23}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const qsizetype before = catcher_.messages().size();
        catcher_.answers << "取消";
        button->click();
        ASSERT_EQ(catcher_.messages().size(), before + 1);
        EXPECT_EQ(catcher_.messages().last().text, "要删除全部 3 张照片吗? 照片的剪辑也一起删除.");
        EXPECT_EQ(catcher_.messages().last().buttons, QStringList({"删除", "取消"}));
        EXPECT_EQ(state().photos.size(), 3);
        EXPECT_EQ(main_->suiListView1->topLevelItemCount(), 3);
    }
    catcher_.answers << "删除";
    main_->suiButton23->click();
    EXPECT_TRUE(state().photos.isEmpty());

    // Songs: the same question.
    for (const char* name : {"a", "b"})
        state().music.append(album::MusicRow{QString::fromLatin1(name), sources_.filePath(name), "00:03"});
    main_->ShowAlbumTables();
    catcher_.answers << "取消";
    main_->suiButton28->click();
    EXPECT_EQ(catcher_.messages().last().text, "要删除全部 2 首音乐吗? 它们的歌词也一起删除.");
    EXPECT_EQ(state().music.size(), 2);
    catcher_.answers << "删除";
    main_->suiButton28->click();
    EXPECT_TRUE(state().music.isEmpty());
    EXPECT_EQ(main_->suiListView2->topLevelItemCount(), 0);
}
