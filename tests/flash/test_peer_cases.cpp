// The SWF conformance cases: each folder's movie is run through the same code
// as swfrender and its trace log and stage pictures are compared with what
// the reference player produced.

#include "peercase.h"

#include "swf/runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <map>

namespace {

// The two sets of cases: the first (timelines, scripts, shapes, masks, text)
// and the second (filters, blend modes, bitmap caching, the drawing API).
QString casesFolder(int set) {
    // Each set has its own environment variable to point elsewhere; otherwise the folder beside
    // the source tree is used. ALBUM_SOURCE_DIR is joined to the rest by literal concatenation, so
    // it must be a string literal.
    const QString overridden = qEnvironmentVariable(set == 1 ? "ALBUM_PEER_SWF_TESTS" : "ALBUM_PEER_SWF_TESTS_2");
    if (!overridden.isEmpty()) return overridden;
    return set == 1 ? QStringLiteral(ALBUM_SOURCE_DIR "/../shared/peer-swf-tests")
                    : QStringLiteral(ALBUM_SOURCE_DIR "/../shared/peer-swf-tests-2");
}

// Cases we accept to fail, with the reason. Such a case is run; while it
// fails it is reported as skipped with its reason, and once it passes the
// test fails so that the entry is removed.
const std::map<QString, QString>& acceptedFailures(int set) {
    // Keys are case folder names and values the skip message. Both tables are function-local
    // statics, built once on the first call.
    static const std::map<QString, QString> table = {
        {QStringLiteral("shumway-acid-scale"),
         QStringLiteral("low quality, tolerance 0: the reference player steps curves and builds stroke outlines by "
                        "its own fixed-point rules; our pixel-centre rasterisation differs on a few curve-edge "
                        "pixels of the strokes")},
        {QStringLiteral("visual-simple_shapes-masks"),
         QStringLiteral("low quality, tolerance 0: about 80 pixels along the curved fills fall the other way; the "
                        "reference cuts large curves into unevenly spaced chords by rules not recovered from its "
                        "pictures")},
        {QStringLiteral("visual-simple_shapes-heavy_tesselation"),
         QStringLiteral("low quality, 3 outliers allowed: the picture matches but about 550 curve-edge pixels fall "
                        "the other way under the reference's own curve stepping")},
        {QStringLiteral("visual-simple_shapes-strokes-scale"),
         QStringLiteral("high quality, tolerance 5: the reference smooths edges in quarter steps (five grey levels) "
                        "where we average 4 x 4 samples, and its round joins and thin non-scaling lines are drawn "
                        "by its own approximations")},
    };
    static const std::map<QString, QString> table2 = {
        {QStringLiteral("visual-filters-bevel"),
         QStringLiteral("tolerance 3, 6 outliers: about 25,000 values differ, mostly by 4 to 8 levels across the "
                        "bevels' soft bands, whose profile is not quite the reference's; and the labels are drawn with "
                        "our device font rather than the reference's")},
        {QStringLiteral("visual-filters-blur_size_grows"),
         QStringLiteral("tolerance 3: about 15,000 values differ, nearly all in green by 4 to 6 levels across the "
                        "glow's ramps: our red and blue agree with the reference there, so the object over its glow is "
                        "composed differently from the reference's, by rules not recovered from its pictures")},
        {QStringLiteral("visual-filters-drop_shadow"),
         QStringLiteral("tolerance 2: about 2,700 values differ: some 1,500 around the labels, drawn with our device "
                        "font, and the rest single pixels along the curved outlines and thin circles where the "
                        "reference's curve stepping puts an edge pixel one over (and its shadow with it)")},
        {QStringLiteral("visual-filters-drop_shadow_angles"),
         QStringLiteral("tolerance 2: about 2,000 values differ, all single pixels along the curved outlines and thin "
                        "circles where the reference's curve stepping puts an edge pixel one over, and the 5 x 5 "
                        "patches of their shadows; the shadows' places, widths and strength match")},
        {QStringLiteral("visual-filters-glow"),
         QStringLiteral("tolerance 2: about 2,300 values differ: some 1,500 around the labels, drawn with our device "
                        "font, and the rest single pixels along the curved outlines and thin circles where the "
                        "reference's curve stepping puts an edge pixel one over (and its glow with it)")},
    };
    // Any set number other than 1 gets the second table.
    return set == 1 ? table : table2;
}

// Case folders are listed in name order, and a folder without a test.swf is left out.
std::vector<std::string> caseNames(int set) {
    std::vector<std::string> names;
    const QDir dir(casesFolder(set));
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(dir.filePath(entry + QStringLiteral("/test.swf")))) names.push_back(entry.toStdString());
    // With no case found, the single name "missing" keeps the parameterised suites from being
    // empty and lets judgeCase tell that nothing was found.
    if (names.empty()) names.push_back("missing");
    return names;
}

QString readText(const QString& path) {
    QFile file(path);
    // An unreadable file gives empty text, so a missing output.txt expects an empty trace log.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Outliers: R, G, B or A values that differ by more than the tolerance.
long countOutliers(const QImage& actual, const QImage& expected, int tolerance) {
    // Both images are RGBA8888 here, four bytes a pixel, so a row holds width * 4 values. Rows and
    // widths come from expected, so the caller must have checked the sizes match. Example: one
    // pixel off by 6 in red and blue counts 2 at tolerance 5 and 0 at tolerance 6.
    long outliers = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* e = expected.constScanLine(y);
        for (int i = 0; i < expected.width() * 4; ++i)
            if (std::abs(int(a[i]) - int(e[i])) > tolerance) ++outliers;
    }
    return outliers;
}

// Every problem found, one a line; empty when the case passes.
QString runCase(const QString& folder) {
    const QDir dir(folder);
    // A parse error in test.toml ends the case with that error as its only problem.
    auto settings = peer::parseCaseSettings(readText(dir.filePath(QStringLiteral("test.toml"))));
    if (!settings) return QStringLiteral("test.toml: ") + settings.error();

    swf::RunOptions options;
    options.moviePath = dir.filePath(QStringLiteral("test.swf"));
    options.frames = settings->frames;
    options.quality = settings->quality;
    options.logWarnings = settings->logWarnings;
    options.size = settings->viewport;
    // Each comparison asks for a capture at its trigger frame, or at the last frame when the
    // trigger is not positive; the parser gives -1 when trigger is absent.
    for (const auto& image : settings->images)
        options.captureFrames.push_back(image.trigger > 0 ? image.trigger : settings->frames);
    auto result = swf::runMovie(options);
    if (!result) return QStringLiteral("movie refused: ") + result.error();

    QString problems;
    QString expectedLog = readText(dir.filePath(QStringLiteral("output.txt")));
    // Windows line ends in the expected log become \n before the exact comparison with the trace.
    expectedLog.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (result->trace != expectedLog)
        problems += QStringLiteral("trace log differs\n--- expected\n%1--- actual\n%2").arg(expectedLog, result->trace);

    for (const auto& comparison : settings->images) {
        // The frame is chosen by the same rule as when the captures were requested, so it names
        // one of the captured frames.
        const int frame = comparison.trigger > 0 ? comparison.trigger : settings->frames;
        const QImage expected = QImage(dir.filePath(comparison.name + QStringLiteral(".expected.png")))
                                    .convertToFormat(QImage::Format_RGBA8888);
        // A missing or unreadable expected picture loads as a null image. It is reported and that
        // image's checks are skipped.
        if (expected.isNull()) {
            problems += QStringLiteral("image %1: no expected picture\n").arg(comparison.name);
            continue;
        }
        const QImage actual = result->captures[frame].convertToFormat(QImage::Format_RGBA8888);
        // A size mismatch is reported and the pixels are not compared, since countOutliers walks
        // both images by the expected size.
        if (actual.size() != expected.size()) {
            problems += QStringLiteral("image %1: size %2x%3, expected %4x%5\n")
                            .arg(comparison.name)
                            .arg(actual.width())
                            .arg(actual.height())
                            .arg(expected.width())
                            .arg(expected.height());
            continue;
        }
        // Every check must hold. For example, checks (tolerance 0, 30000 outliers) and (tolerance
        // 20, 21000 outliers) allow many small differences but fewer large ones.
        for (const auto& check : comparison.checks) {
            const long outliers = countOutliers(actual, expected, check.tolerance);
            if (outliers > check.maxOutliers) {
                problems += QStringLiteral("image %1: %2 values differ by more than %3 (at most %4 allowed)\n")
                                .arg(comparison.name)
                                .arg(outliers)
                                .arg(check.tolerance)
                                .arg(check.maxOutliers);
                // When ALBUM_PEER_SWF_ACTUAL names a folder, the actual picture of a failed check
                // is saved there as <case>-<image>.png. Two failing checks on one image write the
                // same file twice.
                const QString keep = qEnvironmentVariable("ALBUM_PEER_SWF_ACTUAL");
                if (!keep.isEmpty())
                    actual.save(QDir(keep).filePath(dir.dirName() + QLatin1Char('-') + comparison.name +
                                                    QStringLiteral(".png")));
            }
        }
    }
    return problems;
}

void judgeCase(int set, const std::string& caseName) {
    const QString name = QString::fromStdString(caseName);
    // "missing" is the placeholder from caseNames, not a case folder.
    if (name == QLatin1String("missing")) {
        // A continuous-integration run on a machine that has the shared
        // folder must find the cases in it: there a missing case folder is a
        // failure, not a pass by default.
        if (qEnvironmentVariable("CI") == QLatin1String("true") &&
            QDir(QStringLiteral(ALBUM_SOURCE_DIR "/../shared")).exists())
            FAIL() << "no conformance cases found in " << casesFolder(set).toStdString();
        GTEST_SKIP() << "no conformance cases found in " << casesFolder(set).toStdString();
    }
    // Accepted failures are still run, so that one which starts passing is noticed.
    const QString problems = runCase(QDir(casesFolder(set)).filePath(name));
    const auto accepted = acceptedFailures(set).find(name);
    if (accepted != acceptedFailures(set).end()) {
        // An accepted case that now passes fails the test until its table entry is removed.
        if (problems.isEmpty()) FAIL() << "now passes: remove it from the accepted failures";
        GTEST_SKIP() << "accepted failure: " << accepted->second.toStdString() << "\n" << problems.toStdString();
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

// Two fixture classes keep the two sets in separate suites with their own names.
class PeerCase : public ::testing::TestWithParam<std::string> {};
class PeerCaseFlash8 : public ::testing::TestWithParam<std::string> {};

TEST_P(PeerCase, MatchesReferencePlayer) { judgeCase(1, GetParam()); }
TEST_P(PeerCaseFlash8, MatchesReferencePlayer) { judgeCase(2, GetParam()); }

// gtest test names take only letters, digits and underscores, so every other character becomes
// '_', e.g. "visual-filters-glow" becomes "visual_filters_glow".
std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The case lists are read while the test binary starts, so folders and environment variables must
// be in place before it runs.
INSTANTIATE_TEST_SUITE_P(Swf, PeerCase, ::testing::ValuesIn(caseNames(1)), testName);
INSTANTIATE_TEST_SUITE_P(Swf, PeerCaseFlash8, ::testing::ValuesIn(caseNames(2)), testName);

TEST(PeerCaseSettings, ReadsTheFieldsTheCasesUse) {
    // A sample holding every field the cases use, with a trailing comment and a compilers table
    // that must be accepted without being used.
    auto settings = peer::parseCaseSettings(
        QStringLiteral("num_ticks = 4 # a comment\n"
                       "log_warnings = false\n"
                       "[image_comparisons.\"output.05\"]\n"
                       "trigger = 5\n"
                       "[[image_comparisons.\"output.05\".checks]]\n"
                       "tolerance = 0\nmax_outliers = 30000\n"
                       "[[image_comparisons.\"output.05\".checks]]\n"
                       "tolerance = 20\nmax_outliers = 21000\n"
                       "[image_comparisons.output]\ntolerance = 3\n"
                       "[player_options]\nwith_renderer = { optional = false, quality = \"low\" }\n"
                       "viewport_dimensions = { width = 400, height = 300, scale_factor = 1.0 }\n"
                       "[[compilers]]\ntype = \"x\"\n"));
    ASSERT_TRUE(settings.ok()) << settings.error().toStdString();
    // num_ticks is read as the number of frames to run.
    EXPECT_EQ(settings->frames, 4);
    EXPECT_FALSE(settings->logWarnings);
    EXPECT_EQ(settings->quality, swf::Quality::Low);
    EXPECT_EQ(settings->viewport, QSize(400, 300));
    // The comparisons keep file order: "output.05" with its two checks, then "output".
    ASSERT_EQ(settings->images.size(), 2u);
    EXPECT_EQ(settings->images[0].name, QStringLiteral("output.05"));
    EXPECT_EQ(settings->images[0].trigger, 5);
    ASSERT_EQ(settings->images[0].checks.size(), 2u);
    EXPECT_EQ(settings->images[0].checks[1].tolerance, 20);
    EXPECT_EQ(settings->images[0].checks[1].maxOutliers, 21000);
    // Without a trigger the value is -1. A tolerance written on the comparison table itself
    // becomes its single check.
    EXPECT_EQ(settings->images[1].trigger, -1);
    EXPECT_EQ(settings->images[1].checks.at(0).tolerance, 3);
    // An unclosed table header and a bare word as a value are both refused.
    EXPECT_FALSE(peer::parseCaseSettings(QStringLiteral("[image_comparisons\n")).ok());
    EXPECT_FALSE(peer::parseCaseSettings(QStringLiteral("num_frames = many\n")).ok());
}

}  // namespace
