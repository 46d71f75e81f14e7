// Figures for the media player: how long opening a file takes (the GUI
// thread waits for it), and how closely playback keeps time. Makes its test
// files with the ffmpeg command line in a temporary folder.
//
// Usage: bench_media [minutes of the long MP3, default 30]

#include "media/mediaplayer.h"
#include "media/mediaprobe.h"

#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Runs ffmpeg with "-v error -y" before the given arguments and the output path after them, so
// only errors are printed and an old file is overwritten. It waits up to 600000 ms (ten minutes)
// and gives false on a timeout, a failed start or a non-zero exit code.
bool make(const QString& out, QStringList args) {
    args = QStringList{"-v", "error", "-y"} + args + QStringList{out};
    QProcess p;
    p.start("ffmpeg", args);
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// Only the probeMedia call is timed. A failed probe prints a length of 0 and "(failed)".
void timeProbe(const char* label, const QString& path) {
    QElapsedTimer t;
    t.start();
    auto r = media::probeMedia(path);
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("open %-28s %8.1f ms  length %9.2f s%s\n", label, ms, r ? r->duration : 0.0, r ? "" : "  (failed)");
}

// Keeps the event loop turning while waiting, so the player's signals and timers are delivered.
// Each pass handles events for at most 5 ms, then sleeps 1 ms so the loop does not spin.
void waitMs(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// `blockAtMs` >= 0: the GUI thread is kept busy for a second at that time,
// as the album windows do while they render photos.
void timePlayback(const char* label, const QString& path, int blockAtMs = -1) {
    TWindowsMediaPlayer player;
    player.setMute(true);
    bool ended = false;
    QObject::connect(&player, &TWindowsMediaPlayer::PlayStateChange, [&](int s) {
        if (s == TWindowsMediaPlayer::MediaEnded) ended = true;
    });
    QElapsedTimer t;
    t.start();
    player.setURL(path);
    double worst = 0;
    double firstMove = -1;
    int blocked = -1;
    // Stops when MediaEnded is reported, or after 30 s if it never is.
    while (!ended && t.elapsed() < 30000) {
        waitMs(5);
        // The block happens only once. Setting `blocked` also stops drift sampling for the rest of
        // the run, so a busy GUI shows up only in the end figure.
        if (blocked < 0 && blockAtMs >= 0 && t.elapsed() >= blockAtMs) {
            QThread::msleep(1000);
            blocked = 1;
        }
        const double wall = t.elapsed() / 1000.0;
        const double pos = player.currentPosition();
        // The wall time of the first position above zero is the start latency, and the zero point
        // for the drift.
        if (firstMove < 0 && pos > 0) firstMove = wall;
        // Drift is the wall time since the first move less the position. For example, wall 2.00 s,
        // first move 0.30 s and position 1.65 s give 50 ms. The last 0.1 s of the media is left
        // out.
        if (firstMove >= 0 && blocked < 0 && pos < player.currentMedia().duration - 0.1)
            worst = std::max(worst, std::abs((wall - firstMove) - pos));
    }
    // The time between the first move and the moment the end was seen, less the media length. It
    // includes up to one loop pass of about 5 ms.
    const double late = t.elapsed() / 1000.0 - firstMove - player.currentMedia().duration;
    std::printf("play %-24s start %5.0f ms  worst drift %5.0f ms  end %+5.0f ms after the length\n", label,
                firstMove * 1000, worst * 1000, late * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least one minute; a non-numeric argument gives 0 from atoi and so becomes 1.
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    QTemporaryDir dir;
    const QString longNoHeader = dir.filePath("long.mp3");
    const QString longMpg = dir.filePath("long.mpg");
    const QString wav = dir.filePath("tone.wav");
    const QString mpg = dir.filePath("clip.mpg");
    const QString d = QString::number(minutes * 60);
    // The MP3 is written with no Xing frame and no ID3v2 tag. The MPEG file lasts minutes × 6 s, a
    // tenth as long, which matches the minutes / 10 in its label.
    if (!make(longNoHeader, {"-f", "lavfi", "-i", "anoisesrc=r=44100:d=" + d, "-c:a", "libmp3lame", "-q:a", "4",
                             "-write_xing", "0", "-id3v2_version", "0"}) ||
        !make(longMpg, {"-f", "lavfi", "-i", "testsrc=s=352x288:r=25:d=" + QString::number(minutes * 6), "-f", "lavfi",
                        "-i", "sine=d=" + QString::number(minutes * 6), "-c:v", "mpeg1video", "-b:v", "1150k", "-c:a",
                        "mp2", "-f", "mpeg"}) ||
        !make(wav, {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "pcm_s16le"}) ||
        !make(mpg, {"-f", "lavfi", "-i", "testsrc=s=352x288:r=25:d=3", "-f", "lavfi", "-i", "sine=d=3", "-c:v",
                    "mpeg1video", "-c:a", "mp2", "-f", "mpeg"})) {
        std::fprintf(stderr, "ffmpeg failed to make the test files\n");
        return 1;
    }
    // With no output device, playback presumably runs on the wall clock, as the printed label
    // says.
    std::printf("sound device: %s\n",
                QMediaDevices::defaultAudioOutput().isNull() ? "none (silent, wall clock)" : "yes (sound clock)");
    timeProbe(qPrintable(QString("MP3 without header, %1 min").arg(minutes)), longNoHeader);
    timeProbe(qPrintable(QString("MPEG-1 video, %1 min").arg(minutes / 10.0)), longMpg);
    timeProbe("WAV 3 s", wav);
    timePlayback("WAV 3 s", wav);
    timePlayback("MPEG-1 video 3 s", mpg);
    timePlayback("WAV 3 s, GUI busy 1 s", wav, 1000);
    return 0;
}
