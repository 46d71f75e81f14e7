// Damaged media files: every variant of a few good files with bytes changed
// or cut off either fails to open with a reason, or decodes to its end
// without crashing or hanging. Runs the decoder directly, as fast as it goes.

#include "media/mediaprobe.h"
#include "session.h"

#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

using media::detail::Session;
using media::detail::VideoFrame;

namespace {

QString make(const QTemporaryDir& dir, const QString& name, QStringList args) {
    const QString out = dir.filePath(name);
    args = QStringList{"-v", "error", "-y"} + args + QStringList{out};
    QProcess p;
    p.start("ffmpeg", args);
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << name.toStdString();
    return out;
}

// Decodes the whole file, taking pictures and sound as soon as they come.
// Returns false when the run did not finish within `limitMs`.
bool decodeToEnd(const QString& path, const media::MediaInfo& info, int limitMs) {
    Session::Options o;
    o.path = path;
    o.startTime = info.startTime;
    o.decodeSound = info.hasAudio;
    Session session(o);
    QElapsedTimer t;
    t.start();
    std::vector<char> sink(1 << 16);
    VideoFrame frame;
    while (t.elapsed() < limitMs) {
        session.takeFrame(1e12, &frame);
        session.readSound(sink.data(), qint64(sink.size()));
        if (session.finished() && !session.hasQueuedFrames() && session.queuedSound() == 0) return true;
        QThread::usleep(200);
    }
    return false;
}

TEST(DamagedFiles, OpenWithAReasonOrDecodeToTheEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList good{
        make(dir, "a.mpg",
             {"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=1", "-f", "lavfi", "-i", "sine=d=1", "-c:v", "mpeg1video",
              "-c:a", "mp2", "-f", "mpeg"}),
        make(dir, "b.mp3", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "libmp3lame", "-write_xing", "0"}),
        make(dir, "c.avi",
             {"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=1", "-f", "lavfi", "-i", "sine=d=1", "-c:v", "mpeg4",
              "-c:a", "libmp3lame"}),
        make(dir, "d.wav", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "pcm_s16le"}),
    };
    QRandomGenerator rng(20261216);  // fixed: the same variants every run
    int opened = 0;
    int refused = 0;
    for (const QString& source : good) {
        const QByteArray bytes = testing_support::readFile(source);
        ASSERT_FALSE(bytes.isEmpty());
        for (int variant = 0; variant < 12; ++variant) {
            QByteArray damaged = bytes;
            if (variant % 4 == 3) {
                damaged.truncate(qsizetype(rng.bounded(int(damaged.size()))));
            } else {
                // Runs of noise; variant 0 also hits the header.
                const int runs = 1 + variant;
                for (int r = 0; r < runs; ++r) {
                    const int at = variant == 0 && r == 0 ? 0 : int(rng.bounded(int(damaged.size())));
                    const int len = 1 + int(rng.bounded(64));
                    for (int i = at; i < std::min<int>(at + len, int(damaged.size())); ++i)
                        damaged[i] = char(rng.bounded(256));
                }
            }
            const QString path = dir.filePath(QStringLiteral("damaged-%1").arg(variant) + source.right(4));
            testing_support::writeFile(path, damaged);
            const std::string label = (source.right(5) + " variant " + QString::number(variant)).toStdString();
            const auto info = media::probeMedia(path);
            if (!info) {
                EXPECT_FALSE(info.error().isEmpty()) << label;
                ++refused;
                continue;
            }
            ++opened;
            EXPECT_GT(info->duration, 0.0) << label;
            EXPECT_TRUE(decodeToEnd(path, *info, 20000)) << label;
        }
    }
    // The variants are meant to exercise both paths.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
