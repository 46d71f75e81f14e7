// The SWF writer: records read back by the engine's reader, AVM1 encoding,
// and every movie of the system accepted by an independent parser.

#include "content.h"
#include "movies.h"
#include "swf/movie.h"
#include "swf/reader.h"
#include "swfwriter/actions.h"
#include "swfwriter/swfwriter.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the SWF writer from three sides. Single records (matrix, color transform, rect, tag
// header) are encoded by swfw and decoded again by the engine's swf::Reader, and a whole movie
// with PlaceObject3 options is read back through swf::parseMovie. The AVM1 action encoder is
// compared byte for byte with fixed encodings. The last test writes the shipped, effects and outro
// movies, plus one movie using each kind of definition, into a temporary directory and hands all
// the paths at once to an external Python parser through independentParserProblems, where an empty
// result means every file passed.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Runs the independent parser over files; its complaints, or "" when all pass.
QString independentParserProblems(const QStringList& files) {
    // The interpreter path and the source directory come from build-time macros; every file is
    // passed as a separate argument in a single run, so one complaint fails the whole batch.
    QProcess p;
    p.start(QStringLiteral(ALBUM_SYSTEM_PYTHON),
            QStringList{QStringLiteral(ALBUM_SOURCE_DIR "/tests/moviemaker/check_swf.py")} + files);
    // The wait is 600000 ms, ten minutes, because the batch includes every shipped movie; a
    // timeout is reported as a problem rather than as a pass.
    if (!p.waitForFinished(600000)) return QStringLiteral("the parser did not finish");
    // A zero exit code is the only success signal; an empty QString is what the caller compares
    // against.
    if (p.exitCode() == 0) return QString();
    return QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
}

}  // namespace

TEST(SwfWriter, RecordsReadBackWithTheEngineReader) {
    const struct {
        const char* name;
        swfw::Matrix matrix;
    } matrices[] = {
        {"identity", {}},
        {"translate", swfw::Matrix::translate(12.5, -3)},
        {"scale", swfw::Matrix::transform(0, 0, 0.25, 3)},
        {"rotate and move", swfw::Matrix::transform(176, 144, 0.54, 0.54, 33)},
        {"tiny scale", {0.001, 0, 0, 0.001, 0, 0}},
    };
    // Each matrix goes through the writer's encoder and straight back through the engine reader,
    // so a mismatch in field order or bit widths shows up as a wrong value or an overflow.
    for (const auto& c : matrices) {
        const QByteArray bytes = swfw::encodeMatrix(c.matrix);
        swf::Reader r(bytes);
        const swf::Matrix m = r.matrix();
        EXPECT_FALSE(r.overflow()) << c.name;
        EXPECT_NEAR(m.a, c.matrix.a, 1e-4) << c.name;
        EXPECT_NEAR(m.b, c.matrix.b, 1e-4) << c.name;
        EXPECT_NEAR(m.c, c.matrix.c, 1e-4) << c.name;
        EXPECT_NEAR(m.d, c.matrix.d, 1e-4) << c.name;
        // The reader returns the translation in twips, 20 per pixel, so 12.5 is expected back as
        // 250; half a twip of rounding is allowed.
        EXPECT_NEAR(m.tx, c.matrix.tx * 20, 0.5) << c.name;
        EXPECT_NEAR(m.ty, c.matrix.ty * 20, 0.5) << c.name;
    }

    const struct {
        const char* name;
        swfw::ColorTransform cx;
    } transforms[] = {
        {"identity", {}},
        {"half alpha", swfw::ColorTransform::alpha(0.5)},
        {"zero alpha", swfw::ColorTransform::alpha(0)},
        {"tint", {1, 0.5, 0.25, 1, 40, -20, 0, 0}},
    };
    for (const auto& c : transforms) {
        const QByteArray bytes = swfw::encodeColorTransform(c.cx);
        swf::Reader r(bytes);
        // The true argument asks the reader for the form that carries alpha, which is the form the
        // writer emits.
        const swf::ColorTransform t = r.colorTransform(true);
        EXPECT_FALSE(r.overflow()) << c.name;
        // Multipliers are kept as 8.8 fixed point, so one step of 1/256 is the tolerance; only
        // alpha and green multipliers and red and green adds are sampled.
        EXPECT_NEAR(t.aMult, c.cx.aMult, 1.0 / 256) << c.name;
        EXPECT_NEAR(t.gMult, c.cx.gMult, 1.0 / 256) << c.name;
        EXPECT_NEAR(t.rAdd, c.cx.rAdd, 0.01) << c.name;
        EXPECT_NEAR(t.gAdd, c.cx.gAdd, 0.01) << c.name;
    }

    // A 352 by 288 pixel stage in twips: 352 × 20 = 7040 and 288 × 20 = 5760, the maxima read back
    // below.
    const QByteArray rectBytes = swfw::encodeRect(0, 352 * 20, 0, 288 * 20);
    swf::Reader rect(rectBytes);
    const swf::Rect stage = rect.rect();
    EXPECT_EQ(stage.xMax, 7040);
    EXPECT_EQ(stage.yMax, 5760);

    // Fixed encodings of the file format.
    EXPECT_EQ(swfw::encodeRect(0, 11000, 0, 8000), hex("7800055f00000fa000"));
    EXPECT_EQ(swfw::tagRecord(1, {}), hex("4000"));                                  // ShowFrame
    // A 63-byte body cannot use the short header, because a short length of 63 is the marker for
    // the long form; left(6) compares only the header.
    EXPECT_EQ(swfw::tagRecord(12, QByteArray(63, 0)).left(6), hex("3f033f000000"));  // long form
}

// Filters, blend modes and bitmap caching written by the maker are what the
// engine reads from PlaceObject3.
TEST(SwfWriter, PlaceObject3ReadsBackWithTheEngineReader) {
    swfw::Movie movie(100, 100, 25);
    swfw::ShapeBuilder s;
    s.rect(0, 0, 10, 10, s.addFill(swfw::FillStyle::solid({255, 0, 0, 255})));
    const uint16_t shape = movie.defineShape(s);
    swfw::PlaceOptions o;
    o.filters =
        std::vector<swfw::Filter>{swfw::Filter::dropShadow({0, 0, 0, 128}, 6, 90, 8, 0.75, 3),
                                  swfw::Filter::blur(2.5, 12, 1), swfw::Filter::glow({255, 240, 200, 255}, 10, 2)};
    // Only the last filter, the glow, is made inner, so the read-back can tell the flag belongs to
    // that filter and not to the drop shadow.
    o.filters->back().inner = true;
    o.blendMode = swfw::BlendMode::Screen;
    o.cacheAsBitmap = true;
    movie.root().place(1, shape, o);
    swfw::PlaceOptions plain;
    plain.blendMode = swfw::BlendMode::Normal;
    // The move carries a blend mode but no filters, which the second tag's check below relies on.
    movie.root().move(1, plain);
    movie.root().showFrame();
    // false selects the uncompressed form.
    auto parsed = swf::parseMovie(movie.finish(false));
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const auto& tags = (*parsed)->root.frames.at(0).tags;
    // Frame 0 is expected to hold exactly the place and the move; the ShowFrame does not appear
    // among these tags.
    ASSERT_EQ(tags.size(), 2u);
    const swf::PlaceRecord& place = tags[0].place;
    ASSERT_TRUE(place.filters.has_value());
    ASSERT_EQ(place.filters->size(), 3u);
    const swf::Filter& shadow = place.filters->at(0);
    EXPECT_EQ(shadow.type, swf::Filter::Type::DropShadow);
    EXPECT_EQ(shadow.color, (swf::Rgba{0, 0, 0, 128}));
    EXPECT_NEAR(shadow.distance, 6, 1e-4);
    // The 90 passed to dropShadow is in degrees and comes back in radians, π/2.
    EXPECT_NEAR(shadow.angle, 3.14159265 / 2, 1e-4);
    EXPECT_NEAR(shadow.blurX, 8, 1e-4);
    EXPECT_NEAR(shadow.strength, 0.75, 1.0 / 256);
    EXPECT_EQ(shadow.passes, 3);
    EXPECT_FALSE(shadow.inner || shadow.knockout || shadow.hideObject);
    const swf::Filter& blur = place.filters->at(1);
    EXPECT_EQ(blur.type, swf::Filter::Type::Blur);
    EXPECT_NEAR(blur.blurX, 2.5, 1e-4);
    EXPECT_NEAR(blur.blurY, 12, 1e-4);
    EXPECT_EQ(blur.passes, 1);
    const swf::Filter& glow = place.filters->at(2);
    EXPECT_EQ(glow.type, swf::Filter::Type::Glow);
    EXPECT_TRUE(glow.inner);
    EXPECT_EQ(glow.distance, 0);
    EXPECT_EQ(place.blendMode, swf::BlendMode::Screen);
    EXPECT_EQ(place.cacheAsBitmap, true);
    EXPECT_EQ(tags[1].place.blendMode, swf::BlendMode::Normal);
    // An absent filter list in a move means the object keeps its filters, so the writer must not
    // emit an empty list there.
    EXPECT_FALSE(tags[1].place.filters.has_value()) << "a move without filters keeps them";
}

TEST(SwfWriter, ActionsEncodeStackCodeAndBranches) {
    swfw::Actions a;
    // An FSCommand is carried as a URL string with the FSCommand: prefix, followed by the
    // terminators and the end-of-actions byte.
    a.fscommand("tupian=5");
    EXPECT_EQ(a.finish(), hex("831400") + QByteArray("FSCommand:tupian=5") + hex("0000") + hex("00"));

    // A pushed string goes through the constant pool; a forward jump skips
    // exactly the actions between it and its label.
    swfw::Actions b;
    // The label is created before it is bound; jump(skip) refers to a position that is not known
    // yet, and the offset is filled in when bind runs.
    const auto skip = b.newLabel();
    b.push("x");
    b.jump(skip);
    b.stop();
    // Binding here, after stop, makes the jump skip just the one-byte Stop, hence the offset of 1.
    b.bind(skip);
    b.play();
    EXPECT_EQ(b.finish(), hex("880400"
                              "0100"
                              "7800") +  // ConstantPool ["x"]
                              hex("96020008"
                                  "00") +  // Push constant 0
                              hex("99020001"
                                  "00") +  // Jump +1
                              hex("07"
                                  "06"
                                  "00"));  // Stop, Play, End

    // A backward branch.
    swfw::Actions c;
    // Binding before the branch makes the offset negative: it is counted from the end of the If
    // action, so it spans both the Push and the If itself.
    const auto top = c.newLabel();
    c.bind(top);
    c.push(true);
    c.ifTrue(top);
    EXPECT_EQ(c.finish(), hex("9602000501"
                              "9d0200f6ff"
                              "00"));
}

TEST(SwfWriter, EveryMovieOfTheSystemPassesTheIndependentParser) {
    QTemporaryDir dir;
    // Writes the shipped set and expects it to produce exactly 8 .swf files anywhere under the
    // directory, subdirectories included.
    ASSERT_TRUE(moviemaker::WriteShippedMovies(dir.path()));
    QStringList files;
    QDirIterator it(dir.path(), {QStringLiteral("*.swf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    EXPECT_EQ(files.size(), 8);

    // Effects and outro movies from the standard designs are written as well, so they are checked
    // alongside the shipped files and not only those.
    for (const moviemaker::EffectsDesign& d : moviemaker::StandardDesigns()) {
        const QString path = dir.filePath(d.name + ".swf");
        ASSERT_TRUE(moviemaker::WriteFileBytes(path, moviemaker::BuildEffectsMovie(d).swf));
        files << path;
    }
    for (const moviemaker::OutroDesign& d : moviemaker::StandardOutros()) {
        const QString path = dir.filePath(d.name + ".swf");
        ASSERT_TRUE(moviemaker::WriteFileBytes(path, moviemaker::BuildOutroMovie(d)));
        files << path;
    }

    // A movie with every kind of definition the writer has, bitmaps included.
    swfw::Movie m(100, 80, 25);
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    const uint16_t lossless = m.defineLossless(picture);
    QByteArray jpeg;
    {
        QImage rgb(16, 16, QImage::Format_RGB32);
        rgb.fill(Qt::red);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        rgb.save(&buffer, "JPG");
    }
    const uint16_t photo = m.defineJpeg(jpeg);
    swfw::ShapeBuilder s;
    // The lossless bitmap fills the rectangle with an identity matrix; the JPEG fill is scaled by
    // 2 and its last argument is false, and the ellipse also gets a two-pixel black outline.
    s.rect(0, 0, 8, 6, s.addFill(swfw::FillStyle::bitmap(lossless, {})));
    s.ellipse(50, 40, 20, 10, s.addFill(swfw::FillStyle::bitmap(photo, swfw::Matrix::transform(30, 30, 2), false)),
              s.addLine({2, {0, 0, 0, 255}}));
    s.roundRect(10, 10, 30, 20, 5,
                s.addFill(swfw::FillStyle::radial(25, 20, 15, {{0, {255, 0, 0}}, {255, {0, 0, 255}}})));
    const uint16_t shape = m.defineShape(s);
    swfw::Timeline sprite;
    swfw::PlaceOptions inner;
    inner.matrix = swfw::Matrix::translate(1, 1);
    inner.colorTransform = swfw::ColorTransform::alpha(0.5);
    inner.name = QStringLiteral("inner");
    sprite.place(1, shape, inner);
    sprite.showFrame();
    // The sprite has two frames, one with the shape placed and one after its removal, so the
    // removal tag is exercised too.
    sprite.remove(1);
    sprite.showFrame();
    const uint16_t clip = m.defineSprite(sprite);
    swfw::PlaceOptions mask;
    // Placed at depth 1 with clip depth 2, the shape is used as a mask over the sprite placed at
    // depth 2.
    mask.clipDepth = uint16_t(2);
    m.root().place(1, shape, mask);
    m.root().place(2, clip);
    m.root().label(QStringLiteral("start"));
    m.root().showFrame();
    const QString path = dir.filePath("kinds.swf");
    ASSERT_TRUE(moviemaker::WriteFileBytes(path, m.finish()));
    files << path;
    const QString compressed = dir.filePath("kinds_compressed.swf");
    // The same movie is written again through finish(true), so the compressed form is parsed too.
    ASSERT_TRUE(moviemaker::WriteFileBytes(compressed, m.finish(true)));
    files << compressed;

    // All the collected files go to the parser in one run; any output at all on failure fails the
    // test.
    EXPECT_EQ(independentParserProblems(files), QString());

    // The parser is not lenient: a movie cut short or with a wrong frame
    // count is refused.
    QByteArray broken = m.finish();
    // The byte five from the end is overwritten and then the last three bytes are dropped, so the
    // file is both altered and short; the parser must return some complaint.
    broken[broken.size() - 5] = '\x7f';
    const QString bad = dir.filePath("bad.swf");
    ASSERT_TRUE(moviemaker::WriteFileBytes(bad, broken.left(broken.size() - 3)));
    EXPECT_NE(independentParserProblems({bad}), QString());
}
