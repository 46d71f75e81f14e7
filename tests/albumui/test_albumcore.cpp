// Album logic without windows: album length, page arithmetic, picture
// requests, deletion with renumbering, crop geometry and the photo renderer.

#include "music/synclength.h"
#include "photofixtures.h"
#include "photos/crop.h"
#include "photos/deletion.h"
#include "photos/pages.h"
#include "photos/photoimport.h"
#include "pm/jpegcodec.h"
#include "pm/photorender.h"
#include "shell/filechooser.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templates/dealphotos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace album;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// ---- album length -------------------------------------------------------

TEST(SyncLength, EffectFramesTable) {
    // The second and third values of a row are the group's end frame and its photo count, as the
    // timing test reads them back as endFrame and photoCount. Group 0 ends at frame 100 after 4
    // photos and group 1 at 180 after 3, so one pass of the movie shows 7 photos.
    const QList<GroupRow> two{{0, 100, 4}, {0, 180, 3}};
    const QList<GroupRow> one{{0, 250, 6}};
    struct Case {
        const char* name;
        QList<GroupRow> groups;
        int total;
        int photos;
        int frames;
    } cases[] = {
        {"no photos take group 0", two, 200, 0, 100},
        {"5 photos end in group 1", two, 200, 5, 180},
        {"7 photos are one pass", two, 200, 7, 200},
        {"9 photos: a pass and group 0", two, 200, 9, 300},
        {"14 photos are two passes", two, 200, 14, 400},
        {"one group, 3 photos", one, 260, 3, 250},
        {"one group, 6 photos", one, 260, 6, 260},
        {"one group, 8 photos", one, 260, 8, 510},
        {"no photos in any group: one pass", {{0, 50, 0}}, 120, 5, 120},
        {"no groups: one pass", {}, 120, 5, 120},
        {"a movie without frames, photos in a group", two, 0, 5, 0},
        {"a movie without frames, whole passes", two, 0, 14, 0},
        {"a movie without frames and no photo counts", {{0, 50, 0}}, 0, 5, 0},
    };
    // Each expected value is whole passes plus the end frame of the group where the rest of the
    // photos stop. 9 photos are one pass of 200 plus 2 photos ending in group 0 at 100, so 300.
    // With the one-group table, 8 photos are 260 plus 2 photos ending at 250, so 510. A movie of 0
    // frames gives 0 every time.
    for (const Case& c : cases) EXPECT_EQ(ComputeEffectFrames(c.photos, c.groups, c.total), c.frames) << c.name;
}

TEST(SyncLength, AlbumLengthFollowsTheSyncMode) {
    AlbumState state;
    state.groups = {{0, 100, 4}, {0, 180, 3}};
    state.photos.resize(9);
    state.musicSeconds = 61.5;
    // Before any mode is set, the album lasts one pass: 200 frames at 25 a second make 8 seconds,
    // the same as the template mode gives below.
    EXPECT_EQ(RefreshAlbumLength(state, 200), "00:00:08");
    state.syncMode = SyncPhotoLength;
    // Photo mode needs 300 frames for 9 photos, which is 12 seconds, and keeps that count in
    // effectFrames.
    EXPECT_EQ(RefreshAlbumLength(state, 200), "00:00:12");
    EXPECT_EQ(state.effectFrames, 300);
    state.syncMode = SyncMusicLength;
    // The 61.5 seconds of music are shown as whole seconds.
    EXPECT_EQ(RefreshAlbumLength(state, 200), "00:01:01");
}

// A pace stretches our design's pass and group table alike; another
// template, and the pace "template", keep the movie's own frames; the music
// mode fits the photos to the music whatever the pace.
TEST(SyncLength, PaceSetsTheRateAndEveryLength) {
    // A pass of 200 frames shows 7 photos: 8/7 s per photo.
    AlbumState state;
    // One state serves every case; each case sets the shape, sync mode and pace before measuring.
    state.groups = {{0, 100, 4}, {0, 180, 3}};
    state.photos.resize(9);
    state.musicSeconds = 61.5;  // 1537 frames
    struct {
        const char* name;
        bool ours;
        QString sync;
        QString pace;
        double rate;
        int pass;
        int group0End;
        int albumFrames;  // the photo part
        double secondsPerPhoto;
    } cases[] = {
        {"own timing", true, SyncPhotoLength, PaceTemplate, 1, 200, 100, 300, 8.0 / 7},
        {"2 s per photo", true, SyncPhotoLength, "2", 4.0 / 7, 350, 175, 525, 2},
        {"medium", true, SyncPhotoLength, PaceMedium, 2.0 / 7, 700, 350, 1050, 4},
        {"slow", true, SyncPhotoLength, PaceSlow, 4.0 / 21, 1050, 525, 1575, 6},
        {"slow, one pass", true, SyncTemplateLength, PaceSlow, 4.0 / 21, 1050, 525, 1050, 6},
        {"another template keeps its timing", false, SyncPhotoLength, PaceSlow, 1, 200, 100, 300, 8.0 / 7},
        // The 9 photos take 300 movie frames; they fill the music's 1537.
        {"music, whatever the pace", true, SyncMusicLength, PaceFast, 300.0 / 1537, 1025, 512, 1537, 1025 * 0.04 / 7},
        {"music, another template", false, SyncMusicLength, PaceFast, 1, 200, 100, 1537, 8.0 / 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 704 x 576 picture shape marks one of our designs; an empty shape marks another
        // template, whose frames no pace changes.
        state.templatePictureShape = c.ours ? QSize(704, 576) : QSize();
        state.syncMode = c.sync;
        state.pace = c.pace;
        // For the "2" pace, 7 photos at 2 s each take 14 s, which is 350 frames, so the 200-frame
        // pass is stretched to 350 and the rate is 200/350 = 4/7. Group 0's end of 100 becomes
        // 175, and the 9 photos' 300 frames become 525.
        const EffectsTiming timing = EffectsTimingOf(state, 200);
        EXPECT_NEAR(timing.rate, c.rate, 1e-9);
        EXPECT_EQ(timing.passFrames, c.pass);
        EXPECT_EQ(timing.groups.at(0).endFrame, c.group0End);
        EXPECT_EQ(timing.groups.at(1).photoCount, 3);
        RefreshAlbumLength(state, 200);
        // Slow pace in template mode keeps a single pass of 1050 frames, instead of the photo
        // mode's 1.5 passes of 1575.
        EXPECT_EQ(AlbumFrames(state, 200), c.albumFrames);
        // The music mode's photos end with the music: the paced table agrees.
        if (c.sync == SyncMusicLength && c.ours)
            EXPECT_EQ(ComputeEffectFrames(9, timing.groups, timing.passFrames), c.albumFrames);
        // In music mode the rate is 300/1537, so the pass is 200 × 1537/300 ≈ 1024.7, which is
        // expected as 1025. A photo then lasts 1025 frames × 0.04 s, divided by 7.
        EXPECT_NEAR(SecondsPerPhoto(state, 200).value_or(-1), c.secondsPerPhoto, 1e-9);
    }
}

TEST(SyncLength, PaceNames) {
    struct {
        const char* name;
        std::optional<QString> pace;
    } cases[] = {
        {"template", PaceTemplate}, {"fast", PaceFast},      {"medium", PaceMedium},  {"slow", PaceSlow},
        {"5", QString("5")},        {"3.5", QString("3.5")}, {"0.5", QString("0.5")}, {"60", QString("60")},
        {"0.4", std::nullopt},      {"61", std::nullopt},    {"-3", std::nullopt},    {"nan", std::nullopt},
        {"", std::nullopt},         {"man", std::nullopt},   {"Slow", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbers from 0.5 to 60 seconds are accepted as written, while 0.4 and 61 are not. Names
        // compare with letter case, so "Slow" is refused.
        EXPECT_EQ(PaceFromName(c.name), c.pace);
        // Each accepted name comes back unchanged from PaceName, so names and paces convert both
        // ways.
        if (c.pace) EXPECT_EQ(PaceName(*c.pace), QString(c.name));
    }
    // The fast pace is 2.5 seconds per photo; the template pace has no fixed seconds.
    EXPECT_EQ(PaceSeconds(PaceFast), 2.5);
    EXPECT_EQ(PaceSeconds(PaceTemplate), std::nullopt);
}

TEST(SyncLength, ChoosingAModeInTheDialog) {
    AlbumState state;
    state.groups = {{0, 100, 4}, {0, 180, 3}};
    state.photos.resize(9);
    state.musicSeconds = 61.5;
    struct {
        const char* name;
        bool songs;
        QString mode;
        bool applied;
        const char* albumLength;
        const char* message;
        QString modeAfter;
    } cases[] = {
        {"music mode without songs is refused", false, SyncMusicLength, false, "", "没有导入音乐,不能设置此项功能.",
         SyncPhotoLength},
        {"an unknown mode is refused", true, "yinyue", false, "", "", SyncPhotoLength},
        {"template mode", false, SyncTemplateLength, true, "00:00:08", "", SyncTemplateLength},
        {"photo mode computes EffectFrames", false, SyncPhotoLength, true, "00:00:12", "", SyncPhotoLength},
        {"music mode with songs", true, SyncMusicLength, true, "00:01:01", "", SyncMusicLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the state, so each starts again in photo mode with no frames and no
        // songs. A refused choice must leave photo mode in place.
        state.syncMode = SyncPhotoLength;
        state.effectFrames = 0;
        state.music.clear();
        // Only the song list decides whether music mode is allowed; musicSeconds is set in every
        // case.
        if (c.songs) state.music.append(MusicRow{"a", "/a.mp3"});
        const SyncModeChoice choice = ApplySyncMode(state, c.mode, 200);
        EXPECT_EQ(choice.applied, c.applied);
        EXPECT_EQ(choice.albumLength, c.albumLength);
        EXPECT_EQ(choice.message, c.message);
        EXPECT_EQ(state.syncMode, c.modeAfter);
        // Only the photo mode writes effectFrames (300 for 9 photos); other modes and refusals
        // leave it 0.
        EXPECT_EQ(state.effectFrames, c.mode == SyncPhotoLength ? 300 : 0);
    }
}

// ---- page arithmetic ----------------------------------------------------

TEST(Pages, PageTurnsAndEffectivePage) {
    // Each row: photos, page before, the command, page after, message.
    struct Case {
        const char* name;
        int photos;
        int page;
        bool next;
        int after;
        const char* message;
    } cases[] = {
        {"3 photos: next is past the last page", 3, 0, true, 1, "最后一页."},
        {"3 photos: back from past the end", 3, 1, false, 0, "第一页."},
        {"10 photos: next shows page 1", 10, 0, true, 1, ""},
        {"10 photos: next again", 10, 1, true, 2, "最后一页."},
        {"10 photos: back from past the end shows page 0", 10, 2, false, 0, ""},
        {"14 photos: from page 1", 14, 1, true, 3, "最后一页."},
        {"14 photos: back from 3 shows page 1", 14, 3, false, 1, ""},
        {"14 photos: back from 1 shows page 0", 14, 1, false, 0, ""},
        {"7 photos: next", 7, 0, true, 2, "最后一页."},
        {"7 photos: back", 7, 2, false, 0, "第一页."},
    };
    // Going next from the page with the last photo moves past it and gives the last-page message.
    // The move is one page, or two when the photos fill that page exactly (7 or 14 photos). Going
    // back shows the first-page message only when every photo fits on page 0 (3 or 7 photos).
    for (const Case& c : cases) {
        const PageTurn turn = c.next ? NextPage(c.photos, c.page) : PreviousPage(c.photos, c.page);
        EXPECT_EQ(turn.pageIndex, c.after) << c.name;
        EXPECT_EQ(turn.message, QString::fromUtf8(c.message)) << c.name;
        // A turn refreshes the strip exactly when it brings no message.
        EXPECT_EQ(turn.refresh, turn.message.isEmpty()) << c.name;
    }
    struct Effective {
        int photos, page, effective;
    } pages[] = {{10, 2, 1}, {10, 1, 1}, {14, 3, 1}, {7, 2, 0}, {3, 1, 0}, {3, 0, 0}};
    // EffectivePage maps an index past the end to the page actually shown: 10 photos at index 2
    // show page 1, and 7 photos at index 2 show page 0.
    for (const Effective& e : pages)
        EXPECT_EQ(EffectivePage(e.photos, e.page), e.effective) << e.photos << " photos, page " << e.page;
}

class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const QString& sub : workfiles::subFolders()) QDir().mkpath(dir_.filePath(sub));
        // workDir ends in "/" because work file names are added to it directly.
        state_.workDir = dir_.path() + u'/';
    }
    QString work(const QString& name) const { return state_.workDir + name; }
    // Photo n's work file holds the text "photo <tag>".
    void addPhotos(int count) {
        for (int n = 1; n <= count; ++n) {
            writeFile(work(workfiles::photoFile(n)), "photo " + QByteArray::number(n));
            const QString source = QStringLiteral("/photos/p%1.jpg").arg(n);
            // Each photo gets a photo row and a crop row from the same source, so the two lists
            // stay the same length, as expectAligned requires.
            state_.photos.append(PhotoRowFor(source));
            state_.crops.append(CropRowFor(source));
        }
    }
    QTemporaryDir dir_;
    AlbumState state_;
};

TEST_F(WorkFolderTest, StripShowsPhotosOfThePageAndEmptySlots) {
    addPhotos(10);
    // With 7 slots to a page, page 1 starts at photo 8. With 10 photos, slots 0 to 2 show photos 8
    // to 10 and the other four show the empty-slot movie.
    const QList<SlotMovie> page1 = StripMovies(state_.workDir, 1);
    ASSERT_EQ(page1.size(), 7);
    EXPECT_EQ(page1[0].path, work("zpyjj/zpyjj8.jpg"));
    EXPECT_EQ(page1[2].path, work("zpyjj/zpyjj10.jpg"));
    for (int k = 3; k < 7; ++k) EXPECT_EQ(page1[k].path, work("xtsz/wzpyl.swf"));
    // The reload file holds photo 1's bytes.
    EXPECT_EQ(readFile(PrepareStripReload(state_.workDir)), "photo 1");
    FinishStripReload(state_.workDir);
    // After FinishStripReload, no zpyjj/lin_shi.jpg is left.
    EXPECT_FALSE(QFileInfo::exists(work("zpyjj/lin_shi.jpg")));
}

TEST_F(WorkFolderTest, BrowseAlternatesCopiesAndKeepsTheLastPictureForAMissingPhoto) {
    addPhotos(10);
    // Browsing photo 9 copies its file to llzp/zpjj.jpg and names browse movie copy 2; the next
    // call names copy 1.
    EXPECT_EQ(PrepareBrowse(state_, 9), work("llzp/zpjj2.swf"));
    EXPECT_EQ(readFile(work("llzp/zpjj.jpg")), "photo 9");
    // Only 10 photos exist, so photo 12 has no file. The movie copy still alternates, and zpjj.jpg
    // keeps photo 9.
    EXPECT_EQ(PrepareBrowse(state_, 12), work("llzp/zpjj1.swf"));
    EXPECT_EQ(readFile(work("llzp/zpjj.jpg")), "photo 9");
}

TEST_F(WorkFolderTest, PictureRequestsAreParsedStrictly) {
    struct {
        const char* command;
        std::optional<int> count;
    } commands[] = {{"tupian=1", 1},   {"tupian=15", 15}, {"tupian=0", {}}, {"tupian=16", {}},
                    {"tupian=3 ", {}}, {"tupian=03", {}}, {"wan_cheng", {}}};
    // Only "tupian=" followed by 1 to 15, written with no leading zero and no trailing blank, is a
    // request; anything else yields nothing.
    for (const auto& c : commands) EXPECT_EQ(PictureRequest(c.command), c.count) << c.command;

    addPhotos(3);
    // Dealing 5 pictures from 3 photos wraps around to the start. photoCursor keeps the position,
    // so the next deal of 2 goes on with photo 3, then photo 1.
    DealPhotos(state_.workDir, 5, state_.photoCursor);
    QStringList dealt;
    for (int i = 1; i <= 5; ++i) dealt << QString::fromUtf8(readFile(work(workfiles::pictureFile(i))));
    EXPECT_EQ(dealt.join(u','), "photo 1,photo 2,photo 3,photo 1,photo 2");
    DealPhotos(state_.workDir, 2, state_.photoCursor);
    EXPECT_EQ(readFile(work(workfiles::pictureFile(1))), "photo 3");
    EXPECT_EQ(readFile(work(workfiles::pictureFile(2))), "photo 1");
}

// ---- deletion -----------------------------------------------------------

// The rows and files must stay aligned: row i names source p<k> and file i + 1
// holds "photo <k>".
void expectAligned(const AlbumState& state, const QList<int>& sources) {
    // The sizes are checked fatally first, so the loop below only indexes rows that exist.
    ASSERT_EQ(state.photos.size(), sources.size());
    ASSERT_EQ(state.crops.size(), sources.size());
    for (int i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(state.photos[i].name, QStringLiteral("p%1").arg(sources[i])) << "row " << i;
        EXPECT_EQ(state.crops[i].name, state.photos[i].name) << "row " << i;
        EXPECT_EQ(readFile(state.workDir + workfiles::photoFile(i + 1)), "photo " + QByteArray::number(sources[i]))
            << "file " << i + 1;
    }
    // The file one place after the last row must be gone; otherwise a renumbering left a copy at
    // the end.
    EXPECT_FALSE(QFileInfo::exists(state.workDir + workfiles::photoFile(int(sources.size()) + 1)));
}

TEST_F(WorkFolderTest, DeletingRenumbersTheFollowingPhotos) {
    addPhotos(5);
    QList<int> positions;
    // Deleting row 2 of 5 moves p4 and p5 down one place. The callback reports positions 1, 3 and
    // 4, as this test expects.
    EXPECT_TRUE(DeletePhotoAt(state_, 2, [&](int p) { positions << p; }));
    expectAligned(state_, {1, 2, 4, 5});
    EXPECT_EQ(positions, (QList<int>{1, 3, 4}));
    EXPECT_TRUE(DeletePhotoAt(state_, 3));  // the last one: nothing to rename
    expectAligned(state_, {1, 2, 4});
    EXPECT_FALSE(DeletePhotoAt(state_, 3)) << "an empty slot deletes nothing";
    expectAligned(state_, {1, 2, 4});
}

TEST_F(WorkFolderTest, DeletingRenumbersTheStagePicturesOfEveryShapeAndSize) {
    addPhotos(3);
    using workfiles::PictureDetail;
    using workfiles::PictureShape;
    const std::pair<PictureDetail, PictureShape> kinds[] = {{PictureDetail::Standard, PictureShape::Standard},
                                                            {PictureDetail::High, PictureShape::Standard},
                                                            {PictureDetail::Standard, PictureShape::Wide},
                                                            {PictureDetail::High, PictureShape::Wide}};
    // Each stage picture holds its own file name as content, so after the deletion its content
    // tells which file it came from.
    for (int n = 1; n <= 3; ++n)
        for (const auto& [detail, shape] : kinds)
            writeFile(work(workfiles::stagePhotoFile(n, detail, shape)),
                      workfiles::stagePhotoFile(n, detail, shape).toUtf8());
    EXPECT_TRUE(DeletePhotoAt(state_, 0));
    expectAligned(state_, {2, 3});
    // Deleting row 0 moves every kind down one place: slot 1 holds slot 2's old file, slot 2 holds
    // slot 3's, and slot 3 is gone.
    for (const auto& [detail, shape] : kinds) {
        EXPECT_EQ(readFile(work(workfiles::stagePhotoFile(1, detail, shape))),
                  workfiles::stagePhotoFile(2, detail, shape).toUtf8());
        EXPECT_EQ(readFile(work(workfiles::stagePhotoFile(2, detail, shape))),
                  workfiles::stagePhotoFile(3, detail, shape).toUtf8());
        EXPECT_FALSE(QFileInfo::exists(work(workfiles::stagePhotoFile(3, detail, shape))));
    }
    // In the name, the shape comes before the detail: "_wide_hd".
    EXPECT_EQ(workfiles::stagePhotoFile(1, PictureDetail::High, PictureShape::Wide), "zpyjj/zpyjj1_wide_hd.jpg");
    // Deleting every photo counts the photos, not their stage pictures.
    EXPECT_EQ(DeleteAllPhotoFiles(state_.workDir), 2);
}

TEST_F(WorkFolderTest, DeletingAPhotoWhoseFileIsMissingKeepsRowsAndFilesAligned) {
    addPhotos(4);
    // Photo 2's file is removed beforehand. Deleting row 1 still drops the row and moves files 3
    // and 4 down to 2 and 3.
    QFile::remove(work(workfiles::photoFile(2)));
    EXPECT_TRUE(DeletePhotoAt(state_, 1));
    expectAligned(state_, {1, 3, 4});
}

TEST_F(WorkFolderTest, DeleteAllRemovesOnlyJpegFiles) {
    addPhotos(3);
    writeFile(work("zpyjj/keep.txt"), "x");
    // Only the three .jpg photos are counted and removed; the text file in the same folder stays.
    EXPECT_EQ(DeleteAllPhotoFiles(state_.workDir), 3);
    EXPECT_TRUE(QFileInfo::exists(work("zpyjj/keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(work(workfiles::photoFile(1))));
}

// ---- crop geometry ------------------------------------------------------

TEST(Crop, SliderRangesZoomAndMovieCopies) {
    // The moves keep the photo under the frame's centre; zooming keeps the
    // point under the centre where it is.
    const QRect frame(100, 50, 400, 300);  // centre (299, 199)
    // The horizontal slider runs from the centre minus the photo's width up to the centre, so any
    // column of the 800-wide photo can be brought under the frame's centre. The vertical slider
    // does the same with the height of 900.
    const CropSliderRanges ranges = CropSliders(frame, QRect(0, 0, 800, 900));
    EXPECT_EQ(ranges.horizontal.minimum, 299 - 800);
    EXPECT_EQ(ranges.horizontal.maximum, 299);
    EXPECT_EQ(ranges.vertical.minimum, 199 - 900);
    EXPECT_EQ(ranges.vertical.maximum, 199);
    EXPECT_EQ(ranges.zoom.minimum, 133);
    EXPECT_EQ(ranges.zoom.maximum, 2400);
    // The 200 x 200 rect at (199, 99) has (299, 199) 100 pixels in. At 400 x 400 that point lies
    // 200 pixels in, so the left is 299 - 200 = 99 and the top is 199 - 200 = -1.
    const QRect zoomed = ZoomAbout(QRect(199, 99, 200, 200), QSize(400, 400), frame.center());
    EXPECT_EQ(zoomed, QRect(99, -1, 400, 400)) << "the centre was the control's centre and stays it";
    EXPECT_EQ(FlipCropMovieName("zpjj1"), "zpjj2");
    EXPECT_EQ(FlipCropMovieName("zpjj2"), "zpjj1");
    // The copy number toggles between 1 and 2; an empty name starts at copy 1.
    EXPECT_EQ(FlipCropMovieName(""), "zpjj1");
}

// ---- the photo renderer -------------------------------------------------

TEST(PhotoRender, ExifOrientationIsReadInBothByteOrders) {
    const QByteArray plain = albumtest::twoColourJpeg({64, 32}, Qt::red, Qt::blue);
    // A JPEG without an Exif segment reads as orientation 1.
    EXPECT_EQ(pm::exifOrientation(plain), 1);
    for (int o = 1; o <= 8; ++o) {
        EXPECT_EQ(pm::exifOrientation(albumtest::withExifOrientation(plain, o, true)), o);
        EXPECT_EQ(pm::exifOrientation(albumtest::withExifOrientation(plain, o, false)), o);
    }
    // Cut to 30 bytes, the segment is incomplete. Incomplete or non-JPEG input gives 1 instead of
    // an error.
    QByteArray truncated = albumtest::withExifOrientation(plain, 6).left(30);
    EXPECT_EQ(pm::exifOrientation(truncated), 1);
    EXPECT_EQ(pm::exifOrientation("garbage"), 1);
}

TEST(PhotoRender, FitsTheBoxKeepingAspectAndTurnsUpright) {
    // 4000 x 3000 fits 708 x 771 as 708 x 531.
    const QByteArray wide = albumtest::twoColourJpeg({4000, 3000}, Qt::red, Qt::blue);
    auto image = pm::renderPhotoBytes(wide, {708, 771});
    ASSERT_TRUE(image.ok());
    // Scaling by 708/4000 makes the width the limit: 3000 × 708/4000 = 531 rows, which fits within
    // 771.
    EXPECT_EQ(image->image.size(), QSize(708, 531));
    // Stored sideways with orientation 6 (turn 90 degrees clockwise): the left
    // (red) half ends up on top.
    auto upright = pm::renderPhotoBytes(albumtest::withExifOrientation(wide, 6), {708, 771});
    ASSERT_TRUE(upright.ok());
    // Upright, the photo is 3000 x 4000, so the height is the limit: 3000 × 771/4000 = 578.25,
    // kept as 578 columns.
    EXPECT_EQ(upright->image.size(), QSize(578, 771));
    // Column 289 is the middle; rows 100 and 670 lie in the top and bottom halves.
    EXPECT_GT(QColor(upright->image.pixel(289, 100)).red(), 200);
    EXPECT_GT(QColor(upright->image.pixel(289, 670)).blue(), 200);
    EXPECT_FALSE(pm::renderPhotoBytes("not a jpeg at all", {708, 771}).ok());
}

TEST_F(WorkFolderTest, NormalisedPhotoIsTheCentreOfTheImageBox) {
    // A 708 x 283 picture centred in the 708 x 771 box at (-120, -120): on the
    // 468 x 531 canvas it covers rows 124 ... 406 and every column.
    const QString path = albumtest::writePhoto(dir_.filePath("照片.jpg"), {1416, 566}, Qt::red, Qt::blue);
    const NormaliseOutcome outcome = NormalisePhoto(state_.workDir, path, 4, Qt::white);
    EXPECT_TRUE(outcome.decoded);
    ASSERT_TRUE(outcome.written.ok());
    auto stored = pm::decodeJpegFile(work("zpyjj/zpyjj4.jpg"));
    ASSERT_TRUE(stored.ok());
    // 468 x 531 is the 708 x 771 box with 120 pixels cut from each side. The picture's top row,
    // (771 - 283)/2 = 244, lands at 244 - 120 = 124.
    EXPECT_EQ(stored->size(), QSize(468, 531));
    EXPECT_GT(QColor(stored->pixel(5, 200)).red(), 200);
    EXPECT_GT(QColor(stored->pixel(460, 200)).blue(), 200);
    EXPECT_GT(QColor(stored->pixel(234, 100)).lightness(), 250) << "background above the picture";
    EXPECT_GT(QColor(stored->pixel(234, 420)).lightness(), 250) << "background below the picture";

    // The file starts with JPEG's opening markers but holds no image, so decoding fails.
    writeFile(dir_.filePath("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 this is no photo", 22));
    const NormaliseOutcome broken = NormalisePhoto(state_.workDir, dir_.filePath("broken.jpg"), 5, Qt::white);
    EXPECT_FALSE(broken.decoded);
    EXPECT_FALSE(broken.decodeError.isEmpty());
    EXPECT_TRUE(broken.written.ok()) << "the generic picture is stored";
    // The stored fallback picture is itself a JPEG that decodes.
    EXPECT_TRUE(pm::decodeJpegFile(work("zpyjj/zpyjj5.jpg")).ok());
}

TEST(PhotoImport, RowsAndRootCopies) {
    const CropRow crop = CropRowFor("/media/照片.jpg");
    EXPECT_EQ(crop.name, QStringLiteral("照片"));
    // A new crop row has an empty state and the default crop -120, -120, 708, 771, the same box
    // and offset the renderer test uses.
    EXPECT_EQ(QStringList({crop.state, crop.x, crop.y, crop.width, crop.height}).join(u','), ",-120,-120,708,771");
    EXPECT_TRUE(LiesInRootFolder("/photo.jpg"));
    // A file directly in "/" lies in the root folder; one in a sub-folder of the temporary folder
    // does not.
    EXPECT_FALSE(LiesInRootFolder(QDir::tempPath() + "/album-test-folder/photo.jpg"));

    QTemporaryDir program;
    QDir().mkpath(program.filePath("Photo"));
    writeFile(program.filePath("Photo/1.jpg"), "taken");
    writeFile(program.filePath("source.jpg"), "new photo");
    // Photo/1.jpg is taken, so the copy becomes Photo/2.jpg and holds the source's bytes.
    EXPECT_EQ(RootPhotoCopy(program.path(), program.filePath("source.jpg")), program.filePath("Photo/2.jpg"));
    EXPECT_EQ(readFile(program.filePath("Photo/2.jpg")), "new photo");
    QTemporaryDir noPhotoFolder;
    EXPECT_EQ(RootPhotoCopy(noPhotoFolder.path(), program.filePath("source.jpg")), program.filePath("source.jpg"))
        << "a copy that cannot be made keeps the original path";
}

TEST(FileChooser, FiltersBecomeDesktopFilters) {
    // The patterns after "|" lose their trailing ";", and several patterns separated by ";" become
    // one list separated by blanks.
    EXPECT_EQ(DesktopFilter("选择照片(jpg)|*.jpg;"), "选择照片(jpg) (*.jpg)");
    EXPECT_EQ(DesktopFilter("选择音乐(mp3,wav)|*.mp3;*.wav"), "选择音乐(mp3,wav) (*.mp3 *.wav)");
    // A filter without "|" matches every file.
    EXPECT_EQ(DesktopFilter("保存位置"), "保存位置 (*)");
}

}  // namespace
