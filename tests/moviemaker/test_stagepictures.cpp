// Photos as our effects movies show them: imported through the album's own
// import, dealt as the album deals them, played by our SWF engine. Every photo
// is seen whole at rest in every design, large outputs keep the photo's
// detail, and a crop shows exactly the framed area.

#include "content.h"
#include "movies.h"
#include "photos/crop.h"
#include "photos/importphotos.h"
#include "photos/photoimport.h"
#include "photos/stagepicture.h"
#include "pm/jpegcodec.h"
#include "shell/workfiles.h"
#include "swf/player.h"
#include "templates/dealphotos.h"
#include "templates/templateformat.h"
#include "templates/templateimport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace mm = moviemaker;
namespace wf = album::workfiles;

namespace {

// A photo whose every pixel says where it lies: red grows left to right,
// green top to bottom, blue is a constant no backdrop or design colour has.
constexpr int kMarkBlue = 200;
QImage positionPhoto(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(255 * x / (size.width() - 1), 255 * y / (size.height() - 1), kMarkBlue));
    return image;
}

// The stage pictures a design shows, by its stage.
wf::PictureShape shapeOf(const mm::EffectsDesign& design) {
    return album::PictureShapeFor(QSize(design.stageWidth, design.stageHeight));
}
QSize stageOf(const mm::EffectsDesign& design) { return QSize(design.stageWidth, design.stageHeight); }

// A work folder with `photos` imported as the album imports them for a
// template of `shape`, and the album's photo and crop rows.
struct WorkFolder {
    QTemporaryDir dir;
    QString path;
    album::AlbumState state;
    explicit WorkFolder(const std::vector<QImage>& photos, wf::PictureShape shape = wf::PictureShape::Standard) {
        path = dir.path() + u'/';
        state.workDir = path;
        for (const QString& folder : wf::subFolders()) QDir().mkpath(path + folder);
        for (std::size_t i = 0; i < photos.size(); ++i) {
            const QString source = dir.filePath(QStringLiteral("source%1.jpg").arg(i));
            EXPECT_TRUE(pm::writeJpegFile(photos[i], source, 95));
            const album::NormaliseOutcome outcome = album::NormalisePhoto(path, source, int(i + 1), Qt::white, shape);
            EXPECT_TRUE(outcome.decoded && outcome.written.ok()) << outcome.written.error().toStdString();
            state.photos.append(album::PhotoRowFor(source));
            state.crops.append(album::CropRowFor(source));
        }
    }
    QString file(const QString& name) const { return path + name; }
};

// A design played in `work` the way the album plays it: picture files dealt
// at the start and at every request. Each group's deal is recorded: the
// album photo (1-based) behind each picture file.
struct PlayedDesign {
    mm::EffectsMovie movie;
    swf::Player player;
    int cursor = 0;
    std::vector<std::vector<int>> dealt;  // [group][picture - 1]

    PlayedDesign(const mm::EffectsDesign& design, const WorkFolder& work, wf::PictureDetail detail)
        : movie(mm::BuildEffectsMovie(design)) {
        const QString path = work.file(wf::effectsMovieCopy(1));
        EXPECT_TRUE(mm::WriteFileBytes(path, movie.swf));
        const wf::PictureShape shape = shapeOf(design);
        const auto deal = [this, &work, detail, shape](int count) {
            album::DealPhotos(work.path, count, cursor, {}, detail, shape);
            std::vector<int> photos;
            for (int k = 1; k <= count; ++k) {
                const QByteArray picture = readBytes(work.file(wf::stagePictureFile(k)));
                int n = 1;
                while (QFile::exists(work.file(wf::photoFile(n))) &&
                       readBytes(work.file(wf::stagePhotoFile(n, detail, shape))) != picture)
                    ++n;
                photos.push_back(n);
            }
            dealt.push_back(photos);
        };
        deal(movie.groups.first().photoCount);
        EXPECT_TRUE(player.loadFile(path).ok());
        player.setFsCommandHandler([this, deal](const QString& command, const QString&) {
            if (player.currentFrame() > 1 && command.startsWith(mm::PictureRequestPrefix))
                deal(command.mid(mm::PictureRequestPrefix.size()).toInt());
        });
        player.setVariable(QStringLiteral("LRC_geci"), QString());
    }
    static QByteArray readBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// How much of a position photo a picture shows: the spread of the positions
// its marked pixels carry, both ways (the extreme 0.1% left out), and the
// bounding box of those pixels. Pixels on the photo's edges, blurred by the
// JPEG's colour sampling, fall out: the measure reads a few percent low even
// for the whole photo, so a frame is measured against its stage picture.
struct SeenPart {
    double fraction = 0;
    QRect box;
    double across = 0, down = 0;  // the spread each way; fraction is their product
};
SeenPart seenPart(const QImage& frame) {
    std::vector<int> xs, ys;
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            if (std::abs(qBlue(p) - kMarkBlue) > 50) continue;
            xs.push_back(qRed(p));
            ys.push_back(qGreen(p));
            box |= QRect(x, y, 1, 1);
        }
    if (xs.size() < 100) return {};
    const auto spread = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        const std::size_t cut = v.size() / 1000;
        return (v[v.size() - 1 - cut] - v[cut]) / 255.0;
    };
    const double across = spread(xs), down = spread(ys);
    return {across * down, box, across, down};
}

double laplacianSpread(const QImage& image, const QRect& area) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = area.top() + 1; y < area.bottom(); ++y)
        for (int x = area.left() + 1; x < area.right(); ++x) {
            const auto at = [&grey](int px, int py) { return double(grey.constScanLine(py)[px]); };
            const double l = 4 * at(x, y) - at(x - 1, y) - at(x + 1, y) - at(x, y - 1) - at(x, y + 1);
            sum += l;
            squares += l * l;
            ++n;
        }
    const double mean = sum / n;
    return std::sqrt(squares / n - mean * mean);
}

double meanDifference(const QImage& a, const QImage& b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * a.width() * a.height());
}

const mm::EffectsDesign& designNamed(const QString& name) {
    static const std::vector<mm::EffectsDesign> designs = mm::StandardDesigns();
    for (const mm::EffectsDesign& d : designs)
        if (d.name == name) return d;
    ADD_FAILURE() << "no design " << name.toStdString();
    return designs.front();
}

// Whether the picture of `show` is seen whole in `frame` (within its box at
// rest): at least 95% of the photo each way, measured against its stage
// picture (`whole`; a gentle zoom may take a few percent off both ways of a
// photo of the stage's own shape), and no row or column across it a white band.
void expectWhole(const QImage& frame, const mm::PhotoShow& show, const SeenPart& whole, const std::string& what) {
    const QRect box = show.box.toAlignedRect().intersected(frame.rect());
    const SeenPart seen = seenPart(frame.copy(box));
    EXPECT_GE(seen.across / whole.across, 0.95) << what;
    EXPECT_GE(seen.down / whole.down, 0.95) << what;
    const auto white = [&frame, &box](int x, int y) {
        const QRgb p = frame.pixel(box.left() + x, box.top() + y);
        return std::min({qRed(p), qGreen(p), qBlue(p)}) >= 240;
    };
    int whiteRows = 0, whiteColumns = 0;
    for (int y = seen.box.top(); y <= seen.box.bottom(); ++y) {
        int n = 0;
        for (int x = seen.box.left(); x <= seen.box.right(); ++x) n += white(x, y);
        whiteRows += n * 2 > seen.box.width();
    }
    for (int x = seen.box.left(); x <= seen.box.right(); ++x) {
        int n = 0;
        for (int y = seen.box.top(); y <= seen.box.bottom(); ++y) n += white(x, y);
        whiteColumns += n * 2 > seen.box.height();
    }
    EXPECT_EQ(whiteRows + whiteColumns, 0) << what << ": white bands";
}

}  // namespace

// Landscape, portrait, square and panorama photos, each at rest in every
// design, the wide ones too: at least 95% of the photo is on the stage, and
// no row or column across it is a white band. In a collage, every photo of
// the group already laid stays whole beside the one just come.
TEST(StagePictures, EveryDesignShowsEveryPhotoWholeAtRest) {
    const std::vector<QSize> shapes = {{1200, 900}, {1200, 800}, {1280, 720}, {900, 900}, {900, 1200}, {1800, 600}};
    std::vector<QImage> photos;
    for (const QSize& s : shapes) photos.push_back(positionPhoto(s));
    std::map<wf::PictureShape, std::unique_ptr<WorkFolder>> works;
    for (const wf::PictureShape shape : {wf::PictureShape::Standard, wf::PictureShape::Wide})
        works[shape] = std::make_unique<WorkFolder>(photos, shape);
    for (const mm::EffectsDesign& design : mm::InstalledDesigns()) {
        SCOPED_TRACE(design.name.toStdString());
        const WorkFolder& work = *works[shapeOf(design)];
        // What the measure gives for each whole photo, in its stage picture.
        std::map<int, SeenPart> whole;
        for (std::size_t n = 1; n <= photos.size(); ++n)
            whole[int(n)] =
                seenPart(QImage(work.file(wf::stagePhotoFile(int(n), wf::PictureDetail::Standard, shapeOf(design)))));
        PlayedDesign played(design, work, wf::PictureDetail::Standard);
        std::map<int, const mm::PhotoShow*> showAt;
        std::map<std::pair<int, int>, const mm::PhotoShow*> showOf;  // (group, picture)
        for (const mm::PhotoShow& s : played.movie.shows) {
            showAt[s.frame] = &s;
            showOf[{s.group, s.picture}] = &s;
        }
        for (int f = 0; f < design.totalFrames; ++f) {
            played.player.gotoFrame(f + 1);
            if (!showAt.count(f)) continue;
            const mm::PhotoShow& show = *showAt[f];
            ASSERT_LT(std::size_t(show.group - 1), played.dealt.size());
            ASSERT_GE(show.together, 1);
            ASSERT_LE(show.together, show.picture);
            const QImage frame = played.player.renderImage(stageOf(design), swf::Quality::High);
            for (int picture = show.picture - show.together + 1; picture <= show.picture; ++picture) {
                const int photo = played.dealt[std::size_t(show.group - 1)][std::size_t(picture - 1)];
                ASSERT_TRUE(whole.count(photo)) << "frame " << f << " shows a photo of the album";
                expectWhole(frame, *showOf.at({show.group, picture}), whole[photo],
                            "frame " + std::to_string(f) + ", picture " + std::to_string(picture) + ", photo " +
                                std::to_string(photo));
            }
        }
    }
}

// The collages on the standard and the wide stage, each with stage pictures
// of its stage's shape: every group's photos come to lie together, two to
// four at once, each whole in a place of its own, none over another.
TEST(StagePictures, CollagesShowTwoToFourPhotosAtOnceEachWhole) {
    const std::vector<QSize> shapes = {{1200, 900}, {800, 1200}, {1280, 720}, {900, 900}, {1800, 600}};
    std::vector<QImage> photos;
    for (const QSize& s : shapes) photos.push_back(positionPhoto(s));
    std::map<wf::PictureShape, std::unique_ptr<WorkFolder>> works;
    for (const wf::PictureShape shape : {wf::PictureShape::Standard, wf::PictureShape::Wide})
        works[shape] = std::make_unique<WorkFolder>(photos, shape);
    int collages = 0;
    for (const mm::EffectsDesign& design : mm::InstalledDesigns()) {
        if (!mm::IsCollage(design.style)) continue;
        SCOPED_TRACE(design.name.toStdString());
        ++collages;
        const WorkFolder& work = *works[shapeOf(design)];
        const QSize stage = stageOf(design);
        std::map<int, SeenPart> whole;
        for (std::size_t n = 1; n <= photos.size(); ++n)
            whole[int(n)] =
                seenPart(QImage(work.file(wf::stagePhotoFile(int(n), wf::PictureDetail::Standard, shapeOf(design)))));
        PlayedDesign played(design, work, wf::PictureDetail::Standard);
        // The frame where each group lies complete: its last photo's rest.
        std::map<int, std::vector<const mm::PhotoShow*>> groups;
        for (const mm::PhotoShow& s : played.movie.shows) groups[s.group].push_back(&s);
        std::map<int, int> completeAt;  // frame: group
        for (const auto& [group, shows] : groups) {
            EXPECT_EQ(shows.back()->together, int(shows.size()));
            EXPECT_GE(shows.size(), 2u);
            EXPECT_LE(shows.size(), 4u);
            completeAt[shows.back()->frame] = group;
        }
        for (int f = 0; f < design.totalFrames; ++f) {
            played.player.gotoFrame(f + 1);
            if (!completeAt.count(f)) continue;
            const int group = completeAt[f];
            const QImage frame = played.player.renderImage(stage, swf::Quality::High);
            const std::vector<const mm::PhotoShow*>& shows = groups[group];
            for (std::size_t k = 0; k < shows.size(); ++k) {
                const int photo = played.dealt[std::size_t(group - 1)][std::size_t(shows[k]->picture - 1)];
                expectWhole(frame, *shows[k], whole[photo],
                            "frame " + std::to_string(f) + ", picture " + std::to_string(k + 1));
                EXPECT_TRUE(QRectF(0, 0, stage.width(), stage.height()).contains(shows[k]->box));
                for (std::size_t other = 0; other < k; ++other)
                    EXPECT_FALSE(shows[k]->box.intersects(shows[other]->box))
                        << "pictures " << other + 1 << " and " << k + 1 << " of group " << group;
            }
        }
    }
    EXPECT_GE(collages, 4) << "two collage designs or more, on both stages";
}

// A 16:9 photo at rest in a wide design fills the photo's place there: the
// frame shows as many of its pixels as of a picture of the mark colour all
// over, dealt in its place.
TEST(StagePictures, A16To9PhotoFillsAWideDesignsFrameAtRest) {
    const WorkFolder work({positionPhoto({1920, 1080})}, wf::PictureShape::Wide);
    const WorkFolder marked({positionPhoto({1920, 1080})}, wf::PictureShape::Wide);
    QImage mark(album::kWidePictureSize, QImage::Format_RGB32);
    mark.fill(qRgb(128, 128, kMarkBlue));
    ASSERT_TRUE(pm::writeJpegFile(
        mark, marked.file(wf::stagePhotoFile(1, wf::PictureDetail::Standard, wf::PictureShape::Wide)), 95));
    const auto markedPixels = [](const QImage& frame) {
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) n += std::abs(qBlue(frame.pixel(x, y)) - kMarkBlue) <= 50;
        return n;
    };
    for (const mm::EffectsDesign& standard : mm::StandardDesigns()) {
        const mm::EffectsDesign design = mm::WideDesign(standard);
        SCOPED_TRACE(design.name.toStdString());
        ASSERT_EQ(stageOf(design), album::kWideStageShape);
        PlayedDesign photo(design, work, wf::PictureDetail::Standard);
        PlayedDesign reference(design, marked, wf::PictureDetail::Standard);
        std::map<int, QRectF> rests;  // frame: the place of the photo at rest
        for (const mm::PhotoShow& show : photo.movie.shows) rests[show.frame] = show.box;
        for (int f = 0; f < design.totalFrames; ++f) {
            photo.player.gotoFrame(f + 1);
            reference.player.gotoFrame(f + 1);
            if (!rests.count(f)) continue;
            const int shown = markedPixels(photo.player.renderImage(album::kWideStageShape, swf::Quality::High));
            const int place = markedPixels(reference.player.renderImage(album::kWideStageShape, swf::Quality::High));
            EXPECT_GE(shown, 0.97 * place) << "frame " << f;
            // The place is the photo's own (a collage's print is a part of the stage).
            const QRectF box = rests[f].intersected(QRectF(QPointF(0, 0), QSizeF(album::kWideStageShape)));
            EXPECT_GE(place, 0.5 * box.width() * box.height()) << "frame " << f;
        }
    }
}

// The album with a wide template: loading it makes every photo's wide
// picture from the photo, the deal gives the movie those under the one name
// it loads, and photos imported while it is loaded get only the wide one.
TEST(StagePictures, AWideTemplateIsDealtWidePictures) {
    const QImage landscape = positionPhoto({1600, 1200});
    WorkFolder work({landscape, positionPhoto({900, 1200})});
    album::AlbumState& state = work.state;
    const auto file = [&work](int n, wf::PictureShape shape) {
        return work.file(wf::stagePhotoFile(n, wf::PictureDetail::Standard, shape));
    };
    ASSERT_TRUE(QFile::exists(file(1, wf::PictureShape::Standard)));
    ASSERT_FALSE(QFile::exists(file(1, wf::PictureShape::Wide))) << "import makes only the loaded shape's";

    const mm::EffectsMovie movie = mm::BuildEffectsMovie(mm::WideDesign(mm::StandardDesigns().front()));
    const QByteArray video(4096, 'v');
    auto trailer = album::templateformat::BuildTemplateTrailer(video.size(), movie.swf.size(), movie.groups);
    ASSERT_TRUE(trailer.ok());
    const QString templatePath = work.dir.filePath(QStringLiteral("wide.avi"));
    ASSERT_TRUE(mm::WriteFileBytes(templatePath, video + movie.swf + *trailer));
    const album::TemplateImportOutcome outcome = album::ImportTemplate(state, templatePath);
    ASSERT_TRUE(outcome.installed) << outcome.message.toStdString();
    EXPECT_EQ(state.templatePictureShape, album::kWideStageShape);

    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QImage wide(file(n, wf::PictureShape::Wide));
        EXPECT_EQ(wide.size(), album::kWidePictureSize);
        // The whole photo, fitted on the wide picture.
        EXPECT_GE(seenPart(wide).fraction, 0.95);
        // Photos 1 and 2 went to picture files 1 and 2 (and again 3 and 4).
        EXPECT_EQ(PlayedDesign::readBytes(work.file(wf::stagePictureFile(n))),
                  PlayedDesign::readBytes(file(n, wf::PictureShape::Wide)));
    }
    // The 4:3 photo spans the wide picture's height, in the middle.
    const QRect box = seenPart(QImage(file(1, wf::PictureShape::Wide))).box;
    EXPECT_NEAR(box.height(), album::kWidePictureSize.height(), 4);
    EXPECT_NEAR(box.center().x(), album::kWidePictureSize.width() / 2, 3);

    // A photo imported now gets the wide picture, not the standard one.
    const QString third = work.dir.filePath(QStringLiteral("third.jpg"));
    ASSERT_TRUE(pm::writeJpegFile(landscape, third, 95));
    const album::ImportProblems problems = album::ImportPhotos(state, {third}, work.dir.path(), Qt::white);
    EXPECT_TRUE(problems.message().isEmpty()) << problems.message().toStdString();
    EXPECT_TRUE(QFile::exists(file(3, wf::PictureShape::Wide)));
    EXPECT_FALSE(QFile::exists(file(3, wf::PictureShape::Standard)));
}

// At 1408 x 1152 a photo is drawn from its large stage picture: the fine
// detail of a photo resized to that size is kept.
TEST(StagePictures, TheLargestOutputKeepsThePhotosDetail) {
    QImage source(2400, 1800, QImage::Format_RGB32);
    source.fill(QColor(120, 110, 100));
    {
        QPainter painter(&source);
        painter.setRenderHint(QPainter::Antialiasing);
        QRandomGenerator random(7);
        for (int i = 0; i < 900; ++i) {
            painter.setPen(QPen(QColor::fromRgb(random.generate() | 0xFF000000), 1 + random.bounded(3)));
            painter.drawLine(random.bounded(2400), random.bounded(1800), random.bounded(2400), random.bounded(1800));
        }
    }
    const WorkFolder work({source});
    // Import makes the standard picture; the large one is made from the
    // photo when a large output first needs it.
    EXPECT_FALSE(QFile::exists(work.file(wf::stagePhotoFile(1, wf::PictureDetail::High))));
    EXPECT_EQ(album::EnsureStagePictures(work.state, wf::PictureDetail::High), 1);
    EXPECT_EQ(QImage(work.file(wf::stagePhotoFile(1, wf::PictureDetail::High))).size(), album::kStagePictureHdSize);
    // The sliding design rests with the photo at the stage's size: a 4:3
    // photo spans the frame's width, centred.
    PlayedDesign played(designNamed(QStringLiteral("推拉画卷")), work, wf::PictureDetail::High);
    const int rest = played.movie.shows.front().frame;
    for (int f = 0; f <= rest; ++f) played.player.gotoFrame(f + 1);
    const QImage frame = played.player.renderImage({1408, 1152}, swf::Quality::High);
    const QImage reference = source.scaled(1408, 1056, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect area(200, 200, 1000, 700);  // on the reference; the frame's is 48 rows lower
    const double ours = laplacianSpread(frame, area.translated(0, 48));
    const double resized = laplacianSpread(reference, area);
    EXPECT_GE(ours, 0.6 * resized) << "ours " << ours << ", the photo resized " << resized;
    // Where it belongs: alike once both are reduced far enough for a pixel's
    // resampling not to matter.
    const auto reduced = [](const QImage& image) {
        return image.scaled(image.width() / 10, image.height() / 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    EXPECT_LT(meanDifference(reduced(frame.copy(area.translated(0, 48))), reduced(reference.copy(area))), 4)
        << "the frame shows the photo where it belongs";
}

// A crop framed on the stage's shape shows exactly the framed area, in the
// stage picture and so in the video.
TEST(StagePictures, ACropShowsExactlyTheFramedArea) {
    const QImage source = positionPhoto({1600, 1200});
    WorkFolder work({source});
    album::AlbumState& state = work.state;
    // The photo twice the frame's width, its top-left corner 200 x 150 frame
    // units beyond the frame's (1.76 frame units a photo pixel): the frame
    // shows photo pixels (113.6, 85.2) to (913.6, 739.8).
    const album::CropPlacement placement{{-200, -150}, {2816, 2112}, album::kStageFrameSpace};
    ASSERT_TRUE(album::SaveCrop(state, 0, source, placement, Qt::white));
    EXPECT_EQ(album::PlacementOf(state, 0), placement);
    const QImage expected =
        source.copy(QRect(114, 85, 800, 655))
            .scaled(mm::kStageWidth, mm::kStageHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    PlayedDesign played(designNamed(QStringLiteral("推拉画卷")), work, wf::PictureDetail::Standard);
    const int rest = played.movie.shows.front().frame;
    for (int f = 0; f <= rest; ++f) played.player.gotoFrame(f + 1);
    const QImage frame = played.player.renderImage({mm::kStageWidth, mm::kStageHeight}, swf::Quality::High);
    EXPECT_LT(meanDifference(frame, expected), 3.0);

    // The album picture shows the same area, fitted.
    const QImage albumPicture(work.file(wf::photoFile(1)));
    ASSERT_EQ(albumPicture.size(), album::kPhotoCanvas);
    const QSize shown = QSize(mm::kStageWidth, mm::kStageHeight).scaled(album::kPhotoCanvas, Qt::KeepAspectRatio);
    const QRect onCanvas(QPoint(0, (album::kPhotoCanvas.height() - shown.height()) / 2), shown);
    EXPECT_LT(meanDifference(albumPicture.copy(onCanvas.adjusted(2, 2, -2, -2)),
                             expected.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .copy(QRect(QPoint(2, 2), shown - QSize(4, 4)))),
              4.0);

    // Cleared, the stage picture shows the whole photo again.
    ASSERT_TRUE(album::SaveCrop(state, 0, source, album::kImportPlacement, Qt::white));
    int cursor = 0;
    album::DealPhotos(work.path, 1, cursor);
    EXPECT_NEAR(seenPart(QImage(work.file(wf::stagePictureFile(1)))).fraction, 1.0, 0.02);
}

// A crop saved for the standard stage is shown on the wide one as the crop
// editor shows it there: the same rows of the photo, wider across; a crop
// saved for the wide stage then leaves no standard picture of the old crop.
TEST(StagePictures, ACropMadeForOneShapeIsShownInTheOther) {
    const QImage source = positionPhoto({1600, 1200});
    WorkFolder work({source});
    album::AlbumState& state = work.state;
    state.templatePictureShape = album::kStageShape;
    const album::CropPlacement placement{{-200, -150}, {2816, 2112}, album::kStageFrameSpace};
    ASSERT_TRUE(album::SaveCrop(state, 0, source, placement, Qt::white));
    const auto file = [&work](wf::PictureDetail detail, wf::PictureShape shape) {
        return work.file(wf::stagePhotoFile(1, detail, shape));
    };
    ASSERT_TRUE(QFile::exists(file(wf::PictureDetail::High, wf::PictureShape::Standard)));
    EXPECT_FALSE(QFile::exists(file(wf::PictureDetail::Standard, wf::PictureShape::Wide)));

    state.templatePictureShape = album::kWideStageShape;
    EXPECT_EQ(album::EnsureStagePictures(state, wf::PictureDetail::Standard), 1);
    const QImage wide(file(wf::PictureDetail::Standard, wf::PictureShape::Wide));
    ASSERT_EQ(wide.size(), album::kWidePictureSize);
    const album::CropPlacement inWide =
        album::PlacementInSpace(placement, source.size(), album::StageFrameSpace(album::kWideStageShape));
    EXPECT_LT(meanDifference(
                  wide, album::ComposeStagePicture(source, album::StageFramingOf(inWide), album::kWidePictureSize)),
              3.0);
    const SeenPart standard = seenPart(QImage(file(wf::PictureDetail::Standard, wf::PictureShape::Standard)));
    const SeenPart widened = seenPart(wide);
    EXPECT_NEAR(widened.down, standard.down, 0.02) << "the same rows";
    EXPECT_GT(widened.across, standard.across * 1.2) << "wider across";

    // Saved again with the wide template: the standard stage's pictures of
    // the earlier crop go.
    ASSERT_TRUE(album::SaveCrop(state, 0, source, inWide, Qt::white));
    EXPECT_TRUE(QFile::exists(file(wf::PictureDetail::High, wf::PictureShape::Wide)));
    EXPECT_FALSE(QFile::exists(file(wf::PictureDetail::Standard, wf::PictureShape::Standard)));
    EXPECT_FALSE(QFile::exists(file(wf::PictureDetail::High, wf::PictureShape::Standard)));
}

// The pan and zoom: while a photo stands alone it moves (a pan or a zoom of
// many pixels between the start and the end of its stay), whole at both ends,
// landscape and portrait alike; no photo moves as the one before it did.
TEST(StagePictures, ThePanAndZoomDriftsEachPhotoItsOwnWayAndKeepsItWhole) {
    const std::vector<QSize> shapes = {{1200, 800}, {800, 1200}, {1280, 720}, {900, 1200}, {1200, 900}};
    std::vector<QImage> photos;
    for (const QSize& s : shapes) photos.push_back(positionPhoto(s));
    const WorkFolder work(photos);
    std::map<int, double> whole;
    for (std::size_t n = 1; n <= photos.size(); ++n)
        whole[int(n)] = seenPart(QImage(work.file(wf::stagePhotoFile(int(n), wf::PictureDetail::Standard)))).fraction;
    const std::vector<mm::EffectsDesign> designs = mm::StandardDesigns();
    const mm::EffectsDesign* design = nullptr;
    for (const mm::EffectsDesign& d : designs)
        if (d.style == mm::EffectStyle::DriftPanZoom && !design) design = &d;
    ASSERT_TRUE(design) << "a design of ours pans and zooms";
    PlayedDesign played(*design, work, wf::PictureDetail::Standard);
    // Frames a little after the photo stands alone and a little before the
    // next comes: 18 frames either side of its rest.
    constexpr int kAside = 18;
    std::map<int, std::pair<const mm::PhotoShow*, int>> looks;  // frame: show, -1 before its rest or +1 after
    for (const mm::PhotoShow& s : played.movie.shows)
        for (const int side : {-1, 1}) looks[s.frame + side * kAside] = {&s, side};
    std::map<const mm::PhotoShow*, std::map<int, QRect>> boxes;
    for (int f = 0; f < design->totalFrames; ++f) {
        played.player.gotoFrame(f + 1);
        if (!looks.count(f)) continue;
        const auto& [show, side] = looks[f];
        const int photo = played.dealt[std::size_t(show->group - 1)][std::size_t(show->picture - 1)];
        const SeenPart seen =
            seenPart(played.player.renderImage({mm::kStageWidth, mm::kStageHeight}, swf::Quality::High));
        EXPECT_GE(seen.fraction / whole[photo], 0.95) << "frame " << f << ", photo " << photo;
        boxes[show][side] = seen.box;
    }
    // How a photo moves: its centre right or left, down or up, and its size
    // growing or shrinking, each by more than 6 pixels or not at all.
    std::vector<std::tuple<int, int, int>> moves;
    for (const mm::PhotoShow& s : played.movie.shows) {
        const QRect from = boxes[&s][-1], to = boxes[&s][1];
        const QPoint shift = to.center() - from.center();
        const int growth = to.width() - from.width();
        EXPECT_GT(std::max({std::abs(shift.x()), std::abs(shift.y()), std::abs(growth)}), 12)
            << "photo at frame " << s.frame << " moves";
        const auto sign = [](int v) { return v > 6 ? 1 : v < -6 ? -1 : 0; };
        moves.emplace_back(sign(shift.x()), sign(shift.y()), sign(growth));
    }
    for (std::size_t i = 1; i < moves.size(); ++i) EXPECT_NE(moves[i], moves[i - 1]) << "photo " << i;
}
