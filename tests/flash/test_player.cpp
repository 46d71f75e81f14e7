// The player engine headless: loading and refusing movies, scripts and
// their conversions, variable paths, clip properties and events, host files,
// and hostile input.

#include "../../platform/flash/src/player/scriptbudget.h"

#include "swf/hostfiles.h"
#include "swf/movie.h"
#include "swf/player.h"
#include "testmovies.h"

#include "pm/jpegcodec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using swftest::movieFile;
using swftest::script;
using swfw::Actions;
using swfw::Timeline;
namespace code = swf::code;

namespace {

// A sprite placed at `depth` under `name` (none: unnamed).
swfw::PlaceOptions named(const QString& name) {
    swfw::PlaceOptions o;
    // An empty name leaves o.name unset, so the placement carries no name.
    if (!name.isEmpty()) o.name = name;
    return o;
}

// What one run reported through the player's three handlers, in the order they were called.
struct Outcome {
    QStringList trace;
    QStringList warnings;
    QStringList commands;
};

// Plays `frames` frames of a movie with the timeline `root` and collects what it said.
Outcome play(const Timeline& root, int frames = 1, int version = 10, const QString& folder = QString(),
             swf::Player* keep = nullptr) {
    // A local player is used unless keep is given, so callers can look at the render tree or
    // variables afterwards.
    Outcome run;
    swf::Player local;
    swf::Player& player = keep ? *keep : local;
    // The handlers capture run by reference and are cleared before returning, so a kept player
    // never calls into the dead Outcome.
    player.setTraceHandler([&](const QString& t) { run.trace << t; });
    player.setWarningHandler([&](const QString& t) { run.warnings << t; });
    player.setFsCommandHandler([&](const QString& c, const QString& a) { run.commands << c + QLatin1Char('|') + a; });
    // folder is the movie's base folder for host file loads, empty for none. A failed load is only
    // reported through EXPECT, so the ticks still run on an unloaded player.
    const pm::Status status = player.loadBytes(movieFile(root, {.version = version}), folder);
    EXPECT_TRUE(status.ok()) << status.error().toStdString();
    // The first tick plays frame 1 and runs its scripts; each further tick plays one more frame.
    for (int i = 0; i < frames; ++i) player.tick();
    player.setTraceHandler({});
    player.setWarningHandler({});
    player.setFsCommandHandler({});
    return run;
}

QStringList runActions(const Actions& actions, int version = 10) {
    return play(Timeline().doAction(actions).showFrame(), 1, version).trace;
}

// A sprite (id 2) placed at depth 1 as "kid", with three frames that trace
// "kid 1".."kid 3" and stop on the first.
Timeline kidSprite() {
    // The sprite stops in its first frame, so it stays there until a script moves it.
    const Timeline sprite = Timeline()
                                .doAction(script().push("kid 1").trace().stop())
                                .showFrame()
                                .doAction(script().push("kid 2").trace())
                                .showFrame()
                                .doAction(script().push("kid 3").trace())
                                .showFrame();
    return Timeline().tag(swfw::spriteTag(2, sprite)).place(1, 2, named("kid"));
}

// ---- loading -------------------------------------------------------------------

TEST(SwfLoading, RefusesWhatIsNotAPlayableMovie) {
    const QByteArray good = movieFile(Timeline().doAction(script().push("hi").trace()).showFrame());
    QByteArray badCws = good;
    // Byte 0 is the signature letter. 'C' announces zlib compression, but the body is plain tags,
    // so inflating fails.
    badCws[0] = 'C';  // claims compression, holds plain tags
    QByteArray zws = good;
    // 'Z' announces LZMA compression, which the player refuses.
    zws[0] = 'Z';
    QByteArray badLength = good;
    // Bytes 4 to 7 hold the file length, least significant byte first; 2 is below the 8-byte
    // header.
    badLength[4] = 2;  // file length 2
    badLength[5] = badLength[6] = badLength[7] = 0;
    // A DoABC2 tag with the ActionScript 3 attribute: a movie with such code is refused.
    const QByteArray as3 = movieFile(Timeline().tag(code::kDoAbc2, QByteArray(10, '\0')).showFrame(),
                                     {.attributes = code::kAttributeActionScript3});
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}}, {"text", "hello world, not a movie"}, {"header only", good.left(8)}, {"corrupt zlib", badCws},
        {"lzma", zws}, {"length below header", badLength},   {"ActionScript 3", as3},
    };
    // Each case gets a fresh player. A refusal must carry a message and leave the player unloaded.
    for (const auto& c : cases) {
        swf::Player player;
        const pm::Status status = player.loadBytes(c.bytes);
        EXPECT_FALSE(status.ok()) << c.name;
        EXPECT_FALSE(status.error().isEmpty()) << c.name;
        EXPECT_FALSE(player.isLoaded()) << c.name;
    }
}

TEST(SwfLoading, PlaysCompressedMoviesAndIgnoresTrailers) {
    const Timeline root = Timeline().doAction(script().push("hi").trace()).showFrame();
    // The ActionScript 3 flag alone (no ABC code) is an ordinary movie.
    for (const QByteArray& bytes :
         {movieFile(root, {.compressed = true}), movieFile(root, {.attributes = code::kAttributeActionScript3}),
          movieFile(root) + QByteArray("TRAILER: outro settings\x01\x02", 25)}) {
        swf::Player player;
        QStringList trace;
        player.setTraceHandler([&](const QString& t) { trace << t; });
        ASSERT_TRUE(player.loadBytes(bytes).ok());
        player.tick();
        EXPECT_EQ(trace, QStringList{QStringLiteral("hi")});
    }
}

// ---- scripts -------------------------------------------------------------------

TEST(SwfScripts, ConvertValuesAsTheMovieVersionSays) {
    // Each case runs in its own one-frame movie at its own version. Numbers print with 15
    // significant digits, so 0.1 + 0.2 shows "0.3" and 1/3 shows fifteen 3s. Constant{1} is the
    // pool's second entry, kept in register 2 and read back.
    const struct {
        const char* name;
        int version;
        Actions actions;
        QStringList expected;
    } cases[] = {
        {"typed push and Add2",
         10,
         script().push({"a", 1.5}).add2().trace().push({2, 3}).add2().trace(),
         {"a1.5", "5"}},
        {"number text",
         10,
         script()
             .push({0.1, 0.2})
             .add2()
             .trace()
             .push({1e21})
             .trace()
             .push({1.0, 3.0})
             .divide()
             .trace()
             .push({-1e-7})
             .trace(),
         {"0.3", "1e+21", "0.333333333333333", "-1e-7"}},
        {"undefined joins as nothing before 7",
         6,
         script().push({"x", Actions::Undefined{}}).stringAdd().trace(),
         {"x"}},
        {"undefined joins as text from 7",
         7,
         script().push({"x", Actions::Undefined{}}).stringAdd().trace(),
         {"xundefined"}},
        {"trace of undefined", 5, script().push({Actions::Undefined{}}).trace(), {"undefined"}},
        {"SWF 4 text is 0 in sums", 4, script().push({"3", "abc"}).op(code::kAdd).trace(), {"3"}},
        {"SWF 5 text is NaN in sums", 5, script().push({"3", "abc"}).op(code::kAdd).trace(), {"NaN"}},
        {"loose equality",
         6,
         script()
             .push({Actions::Undefined{}, Actions::Null{}})
             .equals2()
             .trace()
             .push({"1", 1})
             .equals2()
             .trace()
             .push({"a", "b"})
             .less2()
             .trace(),
         {"true", "true", "true"}},
        {"booleans from text before and from 7", 6, script().push({"abc"}).logicalNot().trace(), {"true"}},
        {"booleans from text from 7", 7, script().push({"abc"}).logicalNot().trace(), {"false"}},
        {"constant pool and registers",
         10,
         script()
             .constantPool({"first", "second"})
             .push({Actions::Constant{1}})
             .storeRegister(2)
             .pop()
             .push({Actions::Register{2}})
             .trace(),
         {"second"}},
        {"unknown actions are skipped", 10, script().op(0x77 /* no such action */).push({"after"}).trace(), {"after"}},
        {"string methods",
         10,
         script()
             .push({0, "Hello", "toUpperCase"})
             .callMethod()
             .trace()
             .push({3, 1, 2, "Hello", "substr"})
             .callMethod()
             .trace(),
         {"HELLO", "ell"}},
        {"arrays and objects",
         10,
         script()
             .push({"list", 3, 2, 1, 3})
             .op(code::kInitArray)
             .setVariable()  // list = [1,2,3]
             .push({"list"})
             .getVariable()
             .push({"length"})
             .getMember()
             .trace()  // 3
             .push({"o", 0, "Object"})
             .op(code::kNewObject)
             .setVariable()  // o = new Object()
             .push({"o"})
             .getVariable()
             .push({"k", "v"})
             .setMember()  // o.k = "v"
             .push({"o"})
             .getVariable()
             .push({"k"})
             .getMember()
             .trace()  // v
             .push({"list"})
             .getVariable()
             .trace(),  // 1,2,3
         {"3", "v", "1,2,3"}},
    };
    // Arguments are pushed last-first before their count. substr pushes 3 then 1, giving substr(1,
    // 3) = "ell"; InitArray pops 3, then 1, 2, 3 in order, giving [1,2,3].
    for (const auto& c : cases) EXPECT_EQ(runActions(c.actions, c.version), c.expected) << c.name;
}

TEST(SwfScripts, FunctionsTakeArgumentsAndReturn) {
    Actions add = script();
    // add reads its parameters as variables. The call pushes 3 then 2, so a = 2, b = 3 and the
    // count is 2, giving 5.
    add.push({"a"}).getVariable().push({"b"}).getVariable().add2().returnValue();
    Actions twice = script();
    // Register 1 holds x, so twice(21) returns 42.
    twice.push({Actions::Register{1}, 2}).multiply().returnValue();
    Actions recurse = script();  // calls itself for ever
    // deep calls itself with no arguments and never returns normally.
    recurse.push({0, "deep"}).callFunction().returnValue();
    const QStringList trace = runActions(script()
                                             .defineFunction("add", {"a", "b"}, add.body())
                                             .push({3, 2, 2, "add"})
                                             .callFunction()
                                             .trace()
                                             .defineFunction2("twice", {"x"}, 2, 0, twice.body())
                                             .push({21, 1, "twice"})
                                             .callFunction()
                                             .trace()
                                             .defineFunction("deep", {}, recurse.body())
                                             .push({0, "deep"})
                                             .callFunction()
                                             .pop()
                                             .push("still running")
                                             .trace());
    // The endless recursion is cut off without ending the outer script: its result is popped and
    // "still running" is traced.
    EXPECT_EQ(trace, (QStringList{"5", "42", "still running"}));
}

TEST(SwfScripts, ObjectsInUseSurviveTheGarbageOfManyFrames) {
    Actions fn = script();
    fn.push({"fn ok"}).returnValue();
    // keep, with member v, and the function f are reachable only through root variables, which
    // must keep them alive.
    const Actions setup = script()
                              .push({"keep", 0, "Object"})
                              .op(code::kNewObject)
                              .setVariable()
                              .push({"keep"})
                              .getVariable()
                              .push({"v", "kept"})
                              .setMember()
                              .defineFunction("f", {}, fn.body());
    // for (i = 0; i < 10000; i++) new Array();
    Actions loop = script();
    const Actions::Label test = loop.newLabel(), done = loop.newLabel();
    loop.push({"i", 0}).setVariable();
    // Leaves for done once !(i < 10000), so each loop makes exactly 10000 arrays.
    loop.bind(test).push({"i"}).getVariable().push({10000}).less2().logicalNot().ifTrue(done);
    // Each pass makes an Array and drops it at once, leaving it as garbage.
    loop.push({0, "Array"})
        .op(code::kNewObject)
        .pop()
        .push({"i", "i"})
        .getVariable()
        .op(code::kIncrement)
        .setVariable();
    loop.jump(test).bind(done);
    const Actions report = script().push({"keep.v"}).getVariable().trace().push({0, "f"}).callFunction().trace();
    // The three frames have no stop. Twelve ticks play them four times, so report runs four times
    // and gives the eight traces below; setup also reruns on every pass.
    const Timeline root =
        Timeline().doAction(setup).showFrame().doAction(loop).showFrame().doAction(loop).doAction(report).showFrame();
    const Outcome run = play(root, 12);
    // Allocating 20000 arrays a pass must raise no warning.
    EXPECT_TRUE(run.warnings.isEmpty()) << run.warnings.join("\n").toStdString();
    EXPECT_EQ(run.trace, (QStringList{"kept", "fn ok", "kept", "fn ok", "kept", "fn ok", "kept", "fn ok"}));
}

TEST(SwfScripts, VariablePathsAndClipProperties) {
    // "/kid:v" in slash syntax, "_root.kid.v" and "kid.v" name the same variable. _x and _visible
    // are set through setProperty; _xscale is set as a member. The kid traced as a value reads
    // "_level0.kid" and its _target "/kid"; kid.gotoAndStop(3) puts it on frame 3.
    const Actions root = script()
                             .push({"/kid:v", "deep"})
                             .setVariable()
                             .push({"_root.kid.v"})
                             .getVariable()
                             .trace()
                             .push({"kid.v"})
                             .getVariable()
                             .trace()
                             .push({"kid", code::kPropertyX, 12.5})
                             .setProperty()
                             .push({"kid", code::kPropertyX})
                             .getProperty()
                             .trace()
                             .push({"kid"})
                             .getVariable()
                             .push({"_xscale", 50})
                             .setMember()
                             .push({"kid"})
                             .getVariable()
                             .push({"_xscale"})
                             .getMember()
                             .trace()
                             .push({"kid"})
                             .getVariable()
                             .push({"_name"})
                             .getMember()
                             .trace()
                             .push({"kid"})
                             .getVariable()
                             .push({"_totalframes"})
                             .getMember()
                             .trace()
                             .push({"kid", code::kPropertyVisible, false})
                             .setProperty()
                             .push({"kid", code::kPropertyVisible})
                             .getProperty()
                             .trace()
                             .push({"kid"})
                             .getVariable()
                             .trace()
                             .push({"/kid", code::kPropertyTarget})
                             .getProperty()
                             .trace()
                             // kid.gotoAndStop(3)
                             .push({3, 1, "kid"})
                             .getVariable()
                             .push({"gotoAndStop"})
                             .callMethod()
                             .pop()
                             .push({"kid", code::kPropertyCurrentFrame})
                             .getProperty()
                             .trace();
    const Outcome run = play(kidSprite().doAction(root).showFrame());
    // "kid 1" comes first because the kid's frame script runs before the root's in frame 1. "kid
    // 3" comes last: the kid's frame 3 script runs after the root's script ends, yet _currentframe
    // already reads 3 inside that script.
    EXPECT_EQ(run.trace, (QStringList{"kid 1", "deep", "deep", "12.5", "50", "kid", "3", "false", "_level0.kid", "/kid",
                                      "3", "kid 3"}));
}

TEST(SwfScripts, TellTargetAndParentPaths) {
    // The kid reads a variable of its parent and drives the root's timeline.
    const Timeline sprite =
        Timeline()
            .doAction(
                script().push({"_parent.word"}).getVariable().trace().setTarget("_root").gotoFrame(2).setTarget(""))
            .showFrame();
    // The root sets word in frame 1, and in that same frame the kid's trace shows it. The kid's
    // gotoFrame(2) counts from zero, so the root goes to its third frame and frame 2's script
    // never runs.
    const Timeline root = Timeline()
                              .doAction(script().push({"word", "from root"}).setVariable())
                              .tag(swfw::spriteTag(2, sprite))
                              .place(1, 2, named("kid"))
                              .showFrame()
                              .doAction(script().push("root 2").trace())
                              .showFrame()
                              .doAction(script().push("root 3").trace())
                              .showFrame();
    EXPECT_EQ(play(root, 2).trace, (QStringList{"from root", "root 3"}));
}

TEST(SwfScripts, ClipEventsRunOnLoadEachFrameAndOnRemoval) {
    swfw::PlaceOptions place;
    place.clipActions = {{code::kEventLoad, script().push("load").trace().finish()},
                         {code::kEventEnterFrame, script().push("enter").trace().finish()},
                         {code::kEventUnload, script().push("unload").trace().finish()}};
    // The sprite is placed in frame 1 and removed in frame 3; frame 4 stops, so the movie does not
    // loop and place it again. The expected trace holds a single enter between load and unload.
    const Timeline root = Timeline()
                              .tag(swfw::spriteTag(2, Timeline().showFrame()))
                              .place(1, 2, place)
                              .showFrame()
                              .showFrame()
                              .remove(1)
                              .showFrame()
                              .doAction(script().stop())
                              .showFrame();
    EXPECT_EQ(play(root, 4).trace, (QStringList{"load", "enter", "unload"}));
}

TEST(SwfScripts, FsCommandsReachTheHostInAnyLetterCase) {
    // The prefix is matched in any letter case and stripped. getUrl2 takes its URL and target from
    // the stack. The http URL is not a command and reaches no handler, so three commands arrive.
    const Outcome run = play(Timeline()
                                 .doAction(script()
                                               .getUrl("FSCommand:tupian=3", "x")
                                               .getUrl("fscommand:wan_cheng", "")
                                               .push({"FsCommand:lin_shi", "arg"})
                                               .getUrl2(false, false)
                                               .getUrl("http://example.com/", "_blank"))
                                 .showFrame());
    EXPECT_EQ(run.commands, (QStringList{"tupian=3|x", "wan_cheng|", "lin_shi|arg"}));
}

// ---- host files ------------------------------------------------------------------

TEST(SwfHostFiles, OnlyFilesBesideTheMovieAreRead) {
    // The base need not exist; these cases resolve by the text alone. Backslashes become slashes
    // and a query string is dropped. Empty URLs, steps above the base, absolute and UNC paths,
    // drive letters, file: and http URLs are all refused.
    const QString base = QStringLiteral("/movies/album");
    const struct {
        const char* url;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"pic.jpg", "/movies/album/pic.jpg"},
        {"sub/pic.jpg", "/movies/album/sub/pic.jpg"},
        {"sub\\pic.jpg", "/movies/album/sub/pic.jpg"},
        {"vars.txt?nocache=1", "/movies/album/vars.txt"},
        {"", nullptr},
        {"../secret.txt", nullptr},
        {"sub/../../secret.txt", nullptr},
        {"..\\secret.txt", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share\\x.jpg", nullptr},
        {"C:\\photos\\x.jpg", nullptr},
        {"file:///etc/passwd", nullptr},
        {"http://example.com/x.jpg", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = swf::resolveMovieFile(base, QString::fromUtf8(c.url));
        if (c.expected) {
            ASSERT_TRUE(path.ok()) << c.url;
            EXPECT_EQ(path.value(), QString::fromUtf8(c.expected)) << c.url;
        } else {
            EXPECT_FALSE(path.ok()) << c.url;
        }
    }
    // Without a base folder nothing resolves.
    EXPECT_FALSE(swf::resolveMovieFile(QString(), QStringLiteral("pic.jpg")).ok());
}

// Links inside the movie's folder are followed: one that leads outside (to a
// file or a folder), or nowhere, is refused; one that stays inside works.
TEST(SwfHostFiles, LinksLeadingOutsideTheFolderAreRefused) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir top(root.path());
    // movie/sub/vars.txt lies inside the base and outside/secret.txt beside it. The links point to
    // an outside file, to the outside folder by absolute and by relative path, to nothing, and to
    // two places inside.
    ASSERT_TRUE(top.mkpath("movie/sub") && top.mkpath("outside"));
    auto write = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x=1") == 3;
    };
    ASSERT_TRUE(write(top.filePath("outside/secret.txt")) && write(top.filePath("movie/sub/vars.txt")));
    const QString base = top.filePath("movie");
    ASSERT_TRUE(QFile::link(top.filePath("outside/secret.txt"), top.filePath("movie/secret.txt")));
    ASSERT_TRUE(QFile::link(top.filePath("outside"), top.filePath("movie/out")));
    ASSERT_TRUE(QFile::link("../outside", top.filePath("movie/relout")));
    ASSERT_TRUE(QFile::link(top.filePath("nothing/here.txt"), top.filePath("movie/dangling.txt")));
    ASSERT_TRUE(QFile::link("sub/vars.txt", top.filePath("movie/near.txt")));
    ASSERT_TRUE(QFile::link(top.filePath("movie/sub"), top.filePath("movie/alias")));
    // A file reached through a link resolves to the real file's canonical path. A file that does
    // not exist under a real inside folder resolves to the plain joined path.
    const QString canonicalVars = QFileInfo(top.filePath("movie/sub/vars.txt")).canonicalFilePath();
    const struct {
        const char* url;
        QString expected;  // empty: refused
    } cases[] = {
        {"secret.txt", {}},
        {"out/secret.txt", {}},
        {"relout/secret.txt", {}},
        {"out/missing.txt", {}},
        {"dangling.txt", {}},
        {"dangling.txt/x", {}},
        {"near.txt", canonicalVars},
        {"alias/vars.txt", canonicalVars},
        {"sub/vars.txt", canonicalVars},
        {"sub/missing.txt", base + "/sub/missing.txt"},
    };
    for (const auto& c : cases) {
        const auto path = swf::resolveMovieFile(base, QString::fromUtf8(c.url));
        if (c.expected.isEmpty()) {
            // On an unexpected success the message also shows where the path led.
            EXPECT_FALSE(path.ok()) << c.url << " -> " << (path.ok() ? path.value() : QString()).toStdString();
        } else {
            ASSERT_TRUE(path.ok()) << c.url << ": " << path.error().toStdString();
            EXPECT_EQ(path.value(), c.expected) << c.url;
        }
    }
}

TEST(SwfHostFiles, UrlVariablesAreDecoded) {
    // The second argument is the SWF version; at 8 the escaped bytes decode as UTF-8. '+' becomes
    // a space, an empty pair between "&&" is skipped, and a name without '=' gets an empty value.
    const auto vars = swf::parseUrlVariables("txt1=Hello%20world+again&empty=&&flag&txt2=%E4%BD%A0%E5%A5%BD\r\n", 8);
    ASSERT_EQ(vars.size(), 4u);
    EXPECT_EQ(vars[0], (std::pair<QString, QString>{"txt1", "Hello world again"}));
    EXPECT_EQ(vars[1], (std::pair<QString, QString>{"empty", ""}));
    EXPECT_EQ(vars[2], (std::pair<QString, QString>{"flag", ""}));
    // The trailing CR LF is not stripped; it stays in the last value.
    EXPECT_EQ(vars[3], (std::pair<QString, QString>{"txt2", QStringLiteral("你好\r\n")}));
    // Before SWF 6 the bytes are the local code page.
    EXPECT_EQ(swf::parseUrlVariables("a=%C4%E3%BA%C3", 5).at(0).second, QStringLiteral("你好"));
}

class SwfLoads : public ::testing::Test {
protected:
    void SetUp() override {
        // The picture and vars.txt lie in dir, which the load tests pass to play as the movie's
        // base folder.
        ASSERT_TRUE(dir.isValid());
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(pm::writeJpegFile(picture, dir.filePath("pic.jpg")).ok());
        QFile vars(dir.filePath("vars.txt"));
        ASSERT_TRUE(vars.open(QIODevice::WriteOnly));
        vars.write("txt1=first%20line&txt2=two");
    }

    // A movie with an empty sprite "holder" whose first frame asks for `url`:
    // a movie into a clip, or variables.
    Timeline loader(const QString& url, bool loadVariables, const QString& target) {
        // The empty sprite is placed as holder before the frame script, so the target exists when
        // the load is asked for. The flags given to getUrl2 choose between a movie load and a
        // variables load.
        return Timeline()
            .tag(swfw::spriteTag(2, Timeline().showFrame()))
            .place(1, 2, named("holder"))
            .doAction(script().push({url, target}).getUrl2(true, loadVariables))
            .showFrame();
    }

    QTemporaryDir dir;
};

TEST_F(SwfLoads, LoadMoviePutsAPictureIntoTheTargetClip) {
    swf::Player player;
    // One tick is enough for the loaded picture to be in place.
    play(loader("pic.jpg", false, "holder"), 1, 10, dir.path(), &player);
    const swf::RenderNode tree = player.renderTree();
    ASSERT_EQ(tree.children.size(), 1u);
    const swf::CharacterDef* picture = tree.children[0].character;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind(), swf::CharacterKind::Bitmap);
    // Bounds are in twips, 20 to a pixel, so the 30-pixel-wide picture ends at 600.
    EXPECT_EQ(picture->bounds().xMax, 30 * 20);
}

// A picture loaded into a clip is smoothed when scaled only if the clip asks
// for it (forceSmoothing) or at the best quality; otherwise its pixels are
// blown up as they are.
TEST_F(SwfLoads, LoadedPicturesAreSmoothedOnlyWhenAsked) {
    // Black left half, white right half: a single sharp edge between columns 7 and 8.
    QImage halves(16, 16, QImage::Format_RGB32);
    halves.fill(Qt::black);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) halves.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_TRUE(pm::writeJpegFile(halves, dir.filePath("halves.jpg")).ok());
    // The greatest step between neighbouring pixels of a row across the edge.
    auto largestStep = [&](bool force, swf::Quality quality) {
        swfw::PlaceOptions place = named("holder");
        // Scaled by 6, the picture spans 96 pixels, and its edge falls near x = 48, inside the
        // columns 30 to 66 scanned below.
        place.matrix = swfw::Matrix{6, 0, 0, 6, 0, 0};
        // forceSmoothing is set in frame 2, after frame 1 has loaded the picture into holder; the
        // two ticks run both frames.
        const Actions smooth = script().push({"holder"}).getVariable().push({"forceSmoothing", force}).setMember();
        swf::Player player;
        play(Timeline()
                 .tag(swfw::spriteTag(2, Timeline().showFrame()))
                 .place(1, 2, place)
                 .doAction(script().push({"halves.jpg", "holder"}).getUrl2(true, false))
                 .showFrame()
                 .doAction(smooth)
                 .showFrame(),
             2, 10, dir.path(), &player);
        const QImage image = player.renderImage(QSize(100, 100), quality);
        int step = 0;
        // The largest jump in red between neighbours along row 40. An unblown edge jumps by about
        // 255 at once; a smoothed one spreads the change over several smaller steps.
        for (int x = 30; x < 66; ++x)
            step = std::max(step, std::abs(qRed(image.pixel(x + 1, 40)) - qRed(image.pixel(x, 40))));
        return step;
    };
    EXPECT_GT(largestStep(false, swf::Quality::High), 120) << "pixels blown up";
    EXPECT_LT(largestStep(true, swf::Quality::High), 80) << "forceSmoothing";
    EXPECT_LT(largestStep(false, swf::Quality::Best), 80) << "best quality";
}

TEST_F(SwfLoads, RefusedPathsLoadNothing) {
    const QString outside = QDir(dir.path()).filePath("pic.jpg");
    for (const QString& url : {QStringLiteral("../pic.jpg"), outside, QStringLiteral("file://") + outside,
                               QStringLiteral("http://example.com/pic.jpg"), QStringLiteral("missing.jpg")}) {
        // A fresh base inside dir for each URL, so "../pic.jpg" and the absolute path would reach
        // dir's real pic.jpg if they were not refused.
        QTemporaryDir inner(dir.filePath("inner-XXXXXX"));
        swf::Player player;
        const Outcome run = play(loader(url, false, "holder"), 2, 10, inner.path(), &player);
        const swf::RenderNode tree = player.renderTree();
        ASSERT_EQ(tree.children.size(), 1u);
        // holder is still empty, and each refusal also gives a warning.
        EXPECT_EQ(tree.children[0].character, nullptr) << url.toStdString();
        EXPECT_FALSE(run.warnings.isEmpty()) << url.toStdString();
    }
}

TEST_F(SwfLoads, LoadVariablesSetsDecodedTextOnTheTarget) {
    swf::Player player;
    // The variables land on _root with "%20" decoded; "/:txt2" reads the same root by slash path.
    play(loader("vars.txt", true, "_root"), 1, 10, dir.path(), &player);
    EXPECT_EQ(player.getVariable("txt1"), QStringLiteral("first line"));
    EXPECT_EQ(player.getVariable("/:txt2"), QStringLiteral("two"));
    swf::Player refused;
    // The base is dir/sub, never created. "../vars.txt" would reach dir/vars.txt, but it leaves
    // the base, so txt1 stays unset.
    play(loader("../vars.txt", true, "_root"), 1, 10, QDir(dir.path()).filePath("sub"), &refused);
    EXPECT_EQ(refused.getVariable("txt1"), QString());
}

// ---- Flash 8 display ---------------------------------------------------------------

// A script makes an empty clip, draws a square into it, gives it a drop
// shadow from flash.filters and a blend mode, and reads them back; the clip
// is drawn with what the script gave it.
TEST(SwfDisplay, ScriptsDrawAndSetFiltersAndBlendModes) {
    auto call = [](Actions& a, const char* target, const char* method,
                   std::initializer_list<Actions::Value> reversedArgs, int count) {
        // Calls target.method: the arguments are given last-first, then the count, the object and
        // the method name, and the return value is popped.
        a.push(reversedArgs).push({count}).push({target}).getVariable().push({method}).callMethod().pop();
    };
    Actions a = script();
    // _root.createEmptyMovieClip("box", 5): 5 is pushed before "box", with a count of 2.
    a.push({5, "box", 2}).push({"_root"}).getVariable().push({"createEmptyMovieClip"}).callMethod().pop();
    // beginFill(0xFF0000, 100), then a closed square from (10, 10) to (30, 30).
    call(a, "box", "beginFill", {100, 0xFF0000}, 2);
    call(a, "box", "moveTo", {10, 10}, 2);
    call(a, "box", "lineTo", {10, 30}, 2);
    call(a, "box", "lineTo", {30, 30}, 2);
    call(a, "box", "lineTo", {30, 10}, 2);
    call(a, "box", "endFill", {}, 0);
    // box.filters = [new flash.filters.DropShadowFilter(8, 0)]
    a.push({"box"}).getVariable().push({"filters"});
    // new flash.filters.DropShadowFilter(8, 0): 0 is pushed before 8, with a count of 2. NewMethod
    // finds the constructor as a member of flash.filters.
    a.push({0, 8, 2})
        .push({"flash"})
        .getVariable()
        .push({"filters"})
        .getMember()
        .push({"DropShadowFilter"})
        .op(code::kNewMethod);
    // Wraps the filter in a one-element array and stores it as box.filters, using the object and
    // name pushed before.
    a.push({1}).op(code::kInitArray).setMember();
    // box.blendMode = "multiply"; box.forceSmoothing = true
    a.push({"box"}).getVariable().push({"blendMode", "multiply"}).setMember();
    a.push({"box"}).getVariable().push({"forceSmoothing", true}).setMember();
    // Reads back box.filters[0].distance.
    a.push({"box"})
        .getVariable()
        .push({"filters"})
        .getMember()
        .push({0})
        .getMember()
        .push({"distance"})
        .getMember()
        .trace();
    a.push({"box"}).getVariable().push({"blendMode"}).getMember().trace();
    a.push({"box"}).getVariable().push({"forceSmoothing"}).getMember().trace();
    swf::Player player;
    const Outcome run = play(Timeline().doAction(a).showFrame(), 1, 10, QString(), &player);
    EXPECT_EQ(run.trace, (QStringList{"8", "multiply", "true"}));
    const swf::RenderNode tree = player.renderTree();
    ASSERT_EQ(tree.children.size(), 1u);
    const swf::RenderNode& box = tree.children[0];
    ASSERT_NE(box.drawing, nullptr);
    // The drawing's bounds are in twips: 10 to 30 pixels is 200 to 600.
    EXPECT_EQ(box.drawing->bounds().xMin, 200);
    EXPECT_EQ(box.drawing->bounds().xMax, 600);
    ASSERT_EQ(box.filters.size(), 1u);
    EXPECT_EQ(box.filters[0].type, swf::Filter::Type::DropShadow);
    EXPECT_EQ(box.filters[0].distance, 8);
    EXPECT_EQ(box.blendMode, swf::BlendMode::Multiply);
    EXPECT_TRUE(box.forceSmoothing);
    // Multiplied over the white stage the red square stays red.
    const QImage image = player.renderImage(QSize(100, 100), swf::Quality::Low);
    // Multiplying over white keeps the square's own colour; (5, 5) lies outside the square.
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

// A sprite faded to half with a soft shadow or glow is faded as one picture
// with its shadow at every quality: where its two opaque squares overlap,
// only the upper one shows (half blue over the white stage), never the lower
// one through it. High quality works the soft shadow out at a reduced size;
// the sprite itself still fades as a whole, as at low quality.
TEST(SwfDisplay, FadedSpriteWithSoftFilterIsFadedAsOnePicture) {
    swfw::ShapeBuilder red, blue;
    // With x, y, width and height, the red square covers 20 to 60 and the blue one 40 to 80, so
    // they overlap on 40 to 60.
    red.rect(20, 20, 40, 40, red.addFill(swfw::FillStyle::solid({255, 0, 0})));
    blue.rect(40, 40, 40, 40, blue.addFill(swfw::FillStyle::solid({0, 0, 255})));
    const std::vector<swfw::Filter> filters[] = {
        {swfw::Filter::dropShadow({0, 0, 0, 255}, 4, 45, 10)},
        {swfw::Filter::glow({255, 255, 0, 255}, 16)},
    };
    for (const std::vector<swfw::Filter>& filter : filters) {
        swfw::PlaceOptions faded;
        // The alpha multiplier of 0.5 applies to the sprite as a whole, not to each square.
        faded.colorTransform = swfw::ColorTransform::alpha(0.5);
        faded.filters = filter;
        swfw::Movie movie(100, 100, 25, 10);
        movie.root()
            .tag(swfw::shapeTag(1, red))
            .tag(swfw::shapeTag(2, blue))
            .tag(swfw::spriteTag(3, Timeline().place(1, 1).place(2, 2).showFrame()))
            .place(1, 3, faded)
            .showFrame();
        swf::Player player;
        ASSERT_TRUE(player.loadBytes(movie.finish(false), QString()).ok());
        player.tick();
        // Twice the stage's size: the blur covers 20 and 32 device pixels.
        const QSize size(200, 200);
        const QImage low = player.renderImage(size, swf::Quality::Low).convertToFormat(QImage::Format_RGB32);
        const QImage high = player.renderImage(size, swf::Quality::High).convertToFormat(QImage::Format_RGB32);
        const char* kind = filter[0].kind == swfw::Filter::Kind::Glow ? "glow" : "shadow";
        for (const QImage& image : {low, high}) {
            const QRgb overlap = image.pixel(100, 100);
            // Half blue over white gives about (128, 128, 255); half red gives about (255, 128,
            // 128). Any lower red showing through would raise or lower these.
            EXPECT_NEAR(qRed(overlap), 128, 3) << kind;
            EXPECT_NEAR(qGreen(overlap), 128, 3) << kind;
            EXPECT_NEAR(qBlue(overlap), 255, 3) << kind;
            const QRgb redOnly = image.pixel(60, 60);
            EXPECT_NEAR(qRed(redOnly), 255, 3) << kind;
            EXPECT_NEAR(qGreen(redOnly), 128, 3) << kind;
        }
        // High quality differs from low only in the shadow's soft ramps.
        double difference = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = low.pixel(x, y), b = high.pixel(x, y);
                difference +=
                    std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        // The mean difference per channel and pixel must stay under 1.5 levels.
        EXPECT_LT(difference / (3.0 * size.width() * size.height()), 1.5) << kind;
    }
}

// ---- hostile input --------------------------------------------------------------

// A tag that cannot be read is skipped with a warning that says where in the
// file it starts.
TEST(SwfHostile, AWarningNamesTheBytePositionOfItsTag) {
    // A PlaceObject2 body that sets the has-character flag and then ends, so reading it runs out
    // of bytes.
    const swfw::Tag bad{code::kPlaceObject2, QByteArray(1, char(code::kPlaceHasCharacter))};  // without its depth
    const QByteArray file = movieFile(Timeline().showFrame().tag(bad).showFrame());
    // Finds where the bad tag's record starts, searching past the 8-byte header. The warning must
    // name this offset.
    const qsizetype at = file.indexOf(swfw::tagRecord(bad.code, bad.body), 8);
    ASSERT_GT(at, 8);
    // The movie still parses; the bad tag yields exactly one warning.
    const auto parsed = swf::parseMovie(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const std::vector<QString>& warnings = parsed.value()->warnings;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("tag at byte %1: ").arg(at))) << warnings[0].toStdString();
}

TEST(SwfHostile, EndlessLoopsAndRecursionAreStopped) {
    // frame 1: a jump to itself; frame 2 still runs.
    Actions endless = script();
    const Actions::Label again = endless.newLabel();
    // The jump targets itself, so the script never ends on its own; the player stops it with a
    // warning and then plays frame 2.
    endless.push("frame 1").trace().bind(again).jump(again);
    const Outcome run =
        play(Timeline().doAction(endless).showFrame().doAction(script().push("frame 2").trace().stop()).showFrame(), 2);
    EXPECT_EQ(run.trace, (QStringList{"frame 1", "frame 2"}));
    EXPECT_FALSE(run.warnings.isEmpty());
}

TEST(SwfHostile, ScriptsCannotBuildUnboundedData) {
    Actions greedy = script();
    greedy.push({"s", "xy"}).setVariable();
    // Doubling "xy" 40 times would reach 2^41 characters. The traced length shows the growth
    // stopped between 1 Mi and 4 Mi characters, with the script still running to the length trace.
    for (int i = 0; i < 40; ++i) greedy.push({"s", "s"}).getVariable().push({"s"}).getVariable().add2().setVariable();
    greedy.push({"s"}).getVariable().push({"length"}).getMember().trace();
    // 64 arrays of length 1000000. Somewhere here the script is stopped, before "never" is traced,
    // while frame 2 still runs.
    for (int i = 0; i < 64; ++i)
        greedy.push({"a", 0, "Array"})
            .op(code::kNewObject)
            .setVariable()
            .push({"a"})
            .getVariable()
            .push({"length", 1000000})
            .setMember();
    greedy.push("never").trace();
    const Outcome run =
        play(Timeline().doAction(greedy).showFrame().doAction(script().push("frame 2").trace().stop()).showFrame(), 2);
    ASSERT_EQ(run.trace.size(), 2);
    EXPECT_LE(run.trace[0].toInt(), 4 * 1024 * 1024);  // the text stopped growing
    EXPECT_GT(run.trace[0].toInt(), 1024 * 1024);
    EXPECT_EQ(run.trace[1], QStringLiteral("frame 2"));
    EXPECT_FALSE(run.warnings.isEmpty());
}

// A frame script that redefines a large constant pool in a loop (the jump
// back reaches 32 KB at most) and counts its passes in "n"; frame 3 traces
// the count. An action counts once for every 16 bytes of its body, so the
// loop stops after a bounded number of passes whatever one action holds.
TEST(SwfHostile, LongActionsCountByTheirLength) {
    struct Case {
        const char* name;
        int entries;
        int entryLength;
    };
    const Case cases[] = {{"many short entries", 1000, 1}, {"few long entries", 10, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList pool;
        for (int i = 0; i < c.entries; ++i) pool.append(QString(c.entryLength, QChar('a' + i % 26)));
        // A ConstantPool body is a 2-byte count plus each entry and its terminating zero. 1000
        // one-letter entries give 2002 bytes; 10 entries of 3000 letters give 30012.
        const int poolSize = 2 + c.entries * (c.entryLength + 1);  // the action's body
        // If each action weighs one unit per 16 bytes of body, the passes cannot exceed this
        // bound. Requiring more than half of it also shows that short actions are not overcounted.
        const int maxPasses = swf::ScriptBudget::kMaxActionsPerFrame * 16 / poolSize;
        Actions loop = script();
        const Actions::Label top = loop.newLabel();
        // Each pass redefines the pool, adds 1 to n and jumps back; the loop has no other way out.
        loop.bind(top).constantPool(pool).push({"n", "n"}).getVariable().push({1}).add2().setVariable().jump(top);
        const Timeline root = Timeline()
                                  .doAction(script().push({"n", 0}).setVariable())
                                  .showFrame()
                                  .doAction(loop)
                                  .showFrame()
                                  .doAction(script().push({"n"}).getVariable().trace().stop())
                                  .showFrame();
        const Outcome run = play(root, 3);
        ASSERT_EQ(run.trace.size(), 1);
        EXPECT_GT(run.trace[0].toInt(), maxPasses / 2);
        EXPECT_LE(run.trace[0].toInt(), maxPasses);
        // Exactly this one warning: the loop is stopped once, and frame 3's trace runs normally.
        EXPECT_EQ(run.warnings, QStringList{QStringLiteral("A script ran too long and was stopped.")});
    }
}

// Each frame builds a text of a million characters and keeps it, under a new
// variable name when `newNames`, else always under the same one.
Outcome keepBigTexts(bool newNames, int frames) {
    Actions body = script();
    body.push({"s", "x"}).setVariable();
    // Twenty doublings of "x" give 2^20 = 1048576 characters.
    for (int i = 0; i < 20; ++i) body.push({"s", "s"}).getVariable().push({"s"}).getVariable().add2().setVariable();
    // With newNames the name is "v" joined with n (v0, v1, ...); otherwise it is always "v". The
    // value kept is the text joined with n.
    if (newNames) body.push({"v"}).push({"n"}).getVariable().add2();
    else body.push({"v"});
    body.push({"s"}).getVariable().push({"n"}).getVariable().add2().setVariable();
    body.push({"n", "n"}).getVariable().push({1}).add2().setVariable().push({"n"}).getVariable().trace();
    // Frame 1 sets n to 0. Frame 3 goes back to frame 2, counted from zero as 1, and plays. In the
    // runs below every tick after the first runs the body once.
    return play(Timeline()
                    .doAction(script().push({"n", 0}).setVariable())
                    .showFrame()
                    .doAction(body)
                    .showFrame()
                    .doAction(script().gotoFrame(1).play())
                    .showFrame(),
                frames);
}

TEST(SwfHostile, DataKeptAcrossFramesIsBounded) {
    // Texts kept under ever new names: the scripts are stopped after a while.
    const Outcome greedy = keepBigTexts(true, 240);
    ASSERT_FALSE(greedy.warnings.isEmpty());
    EXPECT_GT(greedy.trace.size(), 10);
    EXPECT_LT(greedy.trace.size(), 60);
    // The same amount built but only the newest kept: the movie runs on.
    const Outcome modest = keepBigTexts(false, 240);
    EXPECT_TRUE(modest.warnings.isEmpty()) << modest.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(modest.trace.size(), 239);  // every frame after the first runs the body
}

TEST(SwfHostile, SelfNestingSpritesAreCapped) {
    // Sprite 2 places itself inside itself; each copy would do the same.
    const Timeline root =
        Timeline().tag(swfw::spriteTag(2, Timeline().place(1, 2).showFrame())).place(1, 2).showFrame();
    swf::Player player;
    const Outcome run = play(root, 3, 10, QString(), &player);
    EXPECT_FALSE(run.warnings.isEmpty());
    int depth = 0;
    const swf::RenderNode tree = player.renderTree();
    // Follows the first child downward to measure the nesting. It must be capped between 11 and 65
    // levels, with a warning.
    for (const swf::RenderNode* node = &tree; !node->children.empty(); node = &node->children[0]) ++depth;
    EXPECT_GT(depth, 10);
    EXPECT_LE(depth, 65);
}

// A movie using most of what the player reads: shapes, texts, sprites,
// placements with every field, clip actions, labels, functions.
QByteArray richMovie(bool compressed = false) {
    // A matrix, a colour transform with every multiplier and offset, a name and a clip action, so
    // that each PlaceObject2 field is written.
    swfw::PlaceOptions clip = named("kid");
    clip.matrix = swfw::Matrix{2, 0, 0, 0.5, 5, -2};
    clip.colorTransform = swfw::ColorTransform{1, 0.5, 0.25, 200 / 256.0, 10, -20, 30, 0};
    clip.clipActions = {{code::kEventEnterFrame, script().push("enter").trace().finish()}};
    swfw::ShapeBuilder rect;
    rect.rect(0, 0, 10, 5, rect.addFill(swfw::FillStyle::solid({255, 0, 0})));
    swfw::EditTextOptions text;
    text.width = 20, text.height = 10, text.variable = "lyric", text.initialText = "hi";
    text.selectable = true, text.leading = 0;
    Actions fn = script();
    fn.push({"x"}).getVariable().returnValue();
    swfw::Movie movie(100, 100, 25, 10);
    movie.setBackground({1, 2, 3});
    // Frame 1 defines a shape, a text and a sprite, places the sprite and the text, labels the
    // frame "start" and calls f(1) after a constant pool. Frame 2 removes depth 1 and goes back by
    // label.
    movie.root()
        .tag(swfw::shapeTag(1, rect))
        .tag(swfw::editTextTag(3, text))
        .tag(swfw::spriteTag(2, Timeline().place(1, 1).showFrame().doAction(script().push("kid").trace()).showFrame()))
        .place(1, 2, clip)
        .place(3, 3)
        .label("start")
        .doAction(script()
                      .constantPool({"a", "b"})
                      .defineFunction("f", {"x"}, fn.body())
                      .push({1, 1, "f"})
                      .callFunction()
                      .trace())
        .showFrame()
        .remove(1)
        .doAction(script().gotoLabel("start").play())
        .showFrame();
    return movie.finish(compressed);
}

// Not a check: writes small movies as fuzzing seeds into the folder named by
// ALBUM_SWF_SEED_DIR (run with --gtest_also_run_disabled_tests).
TEST(SwfHostile, DISABLED_WriteFuzzSeeds) {
    const QString folder = qEnvironmentVariable("ALBUM_SWF_SEED_DIR");
    // Without a folder it does nothing, even when disabled tests are run.
    if (folder.isEmpty()) GTEST_SKIP() << "ALBUM_SWF_SEED_DIR is not set";
    // An ASSERT inside the lambda returns only from the lambda, so the later writes still run.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("own-rich.swf", richMovie());
    write("own-rich-cws.swf", richMovie(true));
    write(
        "own-kid-paths.swf",
        movieFile(
            kidSprite()
                .doAction(
                    script().push({"/kid:v", "deep"}).setVariable().push({"kid", code::kPropertyX, 12.5}).setProperty())
                .showFrame()));
    swfw::PlaceOptions events;
    events.clipActions = {{code::kEventLoad, script().push("load").trace().finish()},
                          {code::kEventUnload, script().push("unload").trace().finish()}};
    write("own-clip-events.swf", movieFile(Timeline()
                                               .tag(swfw::spriteTag(2, Timeline().showFrame()))
                                               .place(1, 2, events)
                                               .showFrame()
                                               .remove(1)
                                               .showFrame(),
                                           {.version = 6}));
    write("own-fscommand.swf",
          movieFile(
              Timeline()
                  .doAction(script().getUrl("FSCommand:tupian=3", "").push({"pic.jpg", "_root"}).getUrl2(true, true))
                  .showFrame()));
}

TEST(SwfHostile, TruncatedAndCorruptMoviesNeverCrash) {
    const QByteArray whole = richMovie();
    // A movie that is refused says why; one that loads plays and draws.
    auto exercise = [](const QByteArray& bytes) {
        swf::Player player;
        const pm::Status loaded = player.loadBytes(bytes);
        if (!loaded.ok()) {
            EXPECT_FALSE(loaded.error().isEmpty());
            EXPECT_FALSE(player.isLoaded());
            return false;
        }
        for (int i = 0; i < 6; ++i) player.tick();
        player.gotoFrame(1);
        (void)player.renderImage(QSize(20, 20), swf::Quality::Low);
        return true;
    };
    // Less than a header is refused; the whole movie loads.
    for (qsizetype cut = 0; cut < 8; ++cut) EXPECT_FALSE(exercise(whole.left(cut))) << cut;
    // Longer prefixes may load or be refused; either way exercise checks that a refusal has a
    // message.
    for (qsizetype cut = 8; cut < whole.size(); ++cut) exercise(whole.left(cut));
    EXPECT_TRUE(exercise(whole));
    for (qsizetype at = 8; at < whole.size(); ++at) {
        QByteArray bent = whole;
        // Sets each byte after the header to 0xFF in turn, one at a time.
        bent[at] = static_cast<char>(0xFF);
        exercise(bent);
    }
    // A compressed header that promises 4 GB: the movie is read as far as
    // its data goes, without reserving what the header promises.
    QByteArray huge = richMovie(true);
    // Sets the stated length to 0xFFFFFFFF. The movie must still load and play from the data
    // actually present.
    huge[4] = huge[5] = huge[6] = huge[7] = static_cast<char>(0xFF);
    EXPECT_TRUE(exercise(huge));
}

}  // namespace
