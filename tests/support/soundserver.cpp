/*
 * Runs a private PulseAudio daemon for tests and records what it plays. PrivateSoundServer starts
 * the daemon in its own temporary folder and waits until pactl gets an answer. MonitorRecording
 * runs parec on the null sink's monitor and decodes its raw output into 16-bit samples.
 * SuiteSoundServer keeps one server for a whole suite and points this process at it. The free
 * functions analyse recordings and write test WAV files through one shared writer.
 */
#include "soundserver.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace testing_support {
namespace {

// Without a client for this long, an orphaned daemon leaves by itself.
constexpr int kIdleExitSeconds = 30;

// The daemon is given this path as its socket, address() prefixes it with "unix:", and
// waitUntilAnswering polls for the file to appear.
QString socketPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("run/native")); }

}  // namespace

// Each failure sets error_ and returns at once, leaving the later steps undone. The destructor
// still stops a daemon that started but never answered.
PrivateSoundServer::PrivateSoundServer() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the sound server");
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        error_ = QStringLiteral(
            "the program 'pulseaudio' is not installed (Debian packages pulseaudio and "
            "pulseaudio-utils, see scripts/install-deps.sh)");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
        error_ = QStringLiteral(
            "the programs 'parec' and 'pactl' are not installed (Debian package "
            "pulseaudio-utils)");
        return;
    }
    // The runtime folder must belong to the user and be private, or the
    // daemon refuses it.
    for (const char* sub : {"run", "home", "config"}) QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(dir_.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Clients of this server never start a daemon of their own.
    QFile clientConf(dir_.filePath(QStringLiteral("client.conf")));
    if (clientConf.open(QIODevice::WriteOnly)) clientConf.write("autospawn = no\n");
    clientConf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The daemon inherits the test's environment except these variables. HOME, XDG_RUNTIME_DIR and
    // XDG_CONFIG_HOME point into the temporary folder, so the folders it uses for its own files
    // lie there.
    for (const char* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    daemon_.setProcessEnvironment(env);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // Standard output and error both go to daemon.log, which is read back only to explain a daemon
    // that never answered.
    daemon_.setStandardOutputFile(dir_.filePath(QStringLiteral("daemon.log")));
    // -n: no start-up script, so nothing of the system's set-up is loaded;
    // only the two modules named here.
    daemon_.start(
        program,
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("--exit-idle-time=%1").arg(kIdleExitSeconds),
         QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1 rate=%2").arg(sinkName()).arg(MonitorRecording::kSampleRate),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socketPath(dir_))});
    // waitForStarted only shows that the program was launched. Whether the daemon serves clients
    // is checked next by polling, and the null sink it loads runs at kSampleRate, 48000 Hz, the
    // same rate parec records at.
    if (!daemon_.waitForStarted(5000)) {
        error_ = QStringLiteral("pulseaudio did not start: %1").arg(daemon_.errorString());
        return;
    }
    // The log's text is appended after "; it said:" only when the log is not empty.
    if (!waitUntilAnswering(10000)) {
        QFile log(dir_.filePath(QStringLiteral("daemon.log")));
        const QString said =
            log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).trimmed() : QString();
        error_ = QStringLiteral("the private pulseaudio daemon did not answer within 10 s%1%2")
                     .arg(said.isEmpty() ? QString() : QStringLiteral("; it said:\n"), said);
    }
}

PrivateSoundServer::~PrivateSoundServer() {
    // A daemon that never started or has already exited is left alone. Otherwise terminate gets 5
    // s before kill.
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
}

// Gives up early once the daemon has exited. Every 50 ms, once the socket file exists, it runs
// "pactl info" with the client environment and succeeds on exit code 0. The budget is checked only
// at the top of each try, and a pactl try may take up to 3 s, so a call can end that much after
// timeoutMs.
bool PrivateSoundServer::waitUntilAnswering(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (daemon_.state() == QProcess::NotRunning) return false;
        if (QFile::exists(socketPath(dir_))) {
            QProcess pactl;
            pactl.setProcessEnvironment(clientEnvironment());
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (pactl.waitForFinished(3000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0)
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}

QString PrivateSoundServer::address() const { return QStringLiteral("unix:") + socketPath(dir_); }

// qputenv changes only this process. Clearing PULSE_SINK leaves output on the server's default
// sink, which is the null sink, the only sink loaded.
void PrivateSoundServer::useForThisProcess() const {
    qputenv("PULSE_SERVER", address().toUtf8());
    qputenv("PULSE_CLIENTCONFIG", dir_.filePath(QStringLiteral("client.conf")).toUtf8());
    qunsetenv("PULSE_SINK");
}

// Carries the same settings as useForThisProcess but for a child program. PULSE_SOURCE is dropped
// as well, so only the arguments given to parec pick the device.
QProcessEnvironment PrivateSoundServer::clientEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), address());
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), dir_.filePath(QStringLiteral("client.conf")));
    env.remove(QStringLiteral("PULSE_SINK"));
    env.remove(QStringLiteral("PULSE_SOURCE"));
    return env;
}

// Keeps a reference to the server, which must outlive the recording.
MonitorRecording::MonitorRecording(const PrivateSoundServer& server) : server_(server) {}

MonitorRecording::~MonitorRecording() { stop(); }

bool MonitorRecording::start(int timeoutMs) {
    parec_.setProcessEnvironment(server_.clientEnvironment());
    // Raw signed 16-bit little-endian mono at kSampleRate is exactly the layout takeIn decodes.
    // The recording asks for 10 ms of latency.
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("--device=%1").arg(PrivateSoundServer::monitorName()), QStringLiteral("--raw"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kSampleRate),
                  QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    if (!parec_.waitForStarted(5000)) {
        error_ = QStringLiteral("parec did not start: %1").arg(parec_.errorString());
        return false;
    }
    // The monitor of a null sink gives silence at the sample rate as soon as
    // the recording runs.
    QElapsedTimer waited;
    waited.start();
    // Waits for a tenth of a second of samples, 4800 at 48000 Hz, as proof that data flows. On
    // timeout or parec's exit, the error includes what parec wrote to standard error.
    while (samples_.size() < kSampleRate / 10) {
        if (waited.elapsed() > timeoutMs || parec_.state() == QProcess::NotRunning) {
            error_ = QStringLiteral("parec delivered no sound from %1 within %2 ms: %3")
                         .arg(PrivateSoundServer::monitorName())
                         .arg(timeoutMs)
                         .arg(QString::fromLocal8Bit(parec_.readAllStandardError()).trimmed());
            return false;
        }
        parec_.waitForReadyRead(20);
        takeIn();
    }
    return true;
}

// Bytes arrive in chunks of any size, so an odd trailing byte stays in pending_ until its partner
// comes; for example, 5 bytes yield 2 samples and keep 1. Each sample is the low byte plus the
// high byte shifted left by 8, cast to qint16, so the bytes 0xFF 0xFF read as -1.
void MonitorRecording::takeIn() {
    pending_.append(parec_.readAllStandardOutput());
    const qsizetype whole = pending_.size() / 2;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pending_.constData());
    samples_.reserve(samples_.size() + whole);
    for (qsizetype i = 0; i < whole; ++i) samples_.append(qint16(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    pending_.remove(0, whole * 2);
}

// waitForReadyRead(0) lets output that has already arrived be read without blocking, so the count
// covers what parec has delivered by now.
qint64 MonitorRecording::mark() {
    parec_.waitForReadyRead(0);
    takeIn();
    return samples_.size();
}

// Runs the event loop in 5 ms slices so the code under test keeps running, and drains parec on
// every pass.
void MonitorRecording::record(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        parec_.waitForReadyRead(2);
        takeIn();
    }
}

// Takes in what is already readable before stopping parec; data arriving after that is not added
// to samples_.
void MonitorRecording::stop() {
    if (parec_.state() == QProcess::NotRunning) return;
    takeIn();
    parec_.terminate();
    if (!parec_.waitForFinished(3000)) {
        parec_.kill();
        parec_.waitForFinished(2000);
    }
}

// Null until start() and again after stop(). server() dereferences it without a check, so it may
// only be called in between.
PrivateSoundServer* SuiteSoundServer::server_ = nullptr;

void SuiteSoundServer::start() {
    server_ = new PrivateSoundServer;
    // A failed server is kept rather than deleted, so problem() can report its error. The process
    // environment is changed only for a working server.
    if (server_->ok()) server_->useForThisProcess();
}

void SuiteSoundServer::stop() {
    delete server_;
    server_ = nullptr;
}

QString SuiteSoundServer::problem() {
    if (!server_) return QStringLiteral("the suite's sound server was never started");
    if (!server_->ok()) return QStringLiteral("no sound server for this test: ") + server_->error();
    // Also requires Qt to report a default audio output, besides a running daemon.
    if (QMediaDevices::defaultAudioOutput().isNull())
        return QStringLiteral("the sound server runs, but Qt's sound output does not see it at ") + server_->address();
    return {};
}

// A negative from counts as 0. For example, levels {0.1, 0.6, 0.2, 0.7} with heard 0.5 give
// firstHeard(from 2) = 3 and lastHeard = 3.
qsizetype firstHeard(const QVector<double>& levels, qsizetype from, double heard) {
    for (qsizetype i = std::max<qsizetype>(from, 0); i < levels.size(); ++i)
        if (levels[i] >= heard) return i;
    return -1;
}

qsizetype lastHeard(const QVector<double>& levels, double heard) {
    for (qsizetype i = levels.size() - 1; i >= 0; --i)
        if (levels[i] >= heard) return i;
    return -1;
}

// Runs the Goertzel recurrence once per window, with samples scaled by 1/32768 into -1 … 1. A
// trailing partial window is dropped, so 1000 samples in windows of 480 give 2 levels. At 48000 Hz
// and 1000 Hz the coefficient is 2·cos(2π/48) ≈ 1.983.
QVector<double> toneLevels(const QVector<qint16>& samples, double frequency, int sampleRate, int windowSamples) {
    QVector<double> levels;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    for (qsizetype start = 0; start + windowSamples <= samples.size(); start += windowSamples) {
        double s1 = 0, s2 = 0;
        for (int i = 0; i < windowSamples; ++i) {
            const double s0 = samples[start + i] / 32768.0 + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // This is the squared magnitude at the target frequency. It is clamped at 0 before the
        // square root, since rounding can make it slightly negative.
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        // A full-scale sine at the filter's frequency gives a power of
        // (N / 2)^2.
        levels.append(std::sqrt(std::max(power, 0.0)) / (windowSamples / 2.0));
    }
    return levels;
}

namespace {

// Writes `count` mono 16-bit samples, sample i being `sample(i)` in -1 ... 1.
template <typename Sample>
bool writeMonoWav(const QString& path, qint32 count, int sampleRate, Sample sample) {
    QByteArray data;
    data.reserve(count * 2);
    for (qint32 i = 0; i < count; ++i) {
        const qint16 v = qint16(std::lround(32767.0 * sample(i)));
        data.append(char(v & 0xff));
        data.append(char((v >> 8) & 0xff));
    }
    auto le32 = [](qint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    auto le16 = [](qint16 v) { return QByteArray(1, char(v & 0xff)) + QByteArray(1, char((v >> 8) & 0xff)); };
    // Builds the 44-byte PCM header. The RIFF size is 36 plus the data size, the fmt chunk is 16
    // bytes with format 1 and one channel, the byte rate is sampleRate × 2, and the block align is
    // 2. One second at 44100 Hz has 88200 data bytes and a RIFF size of 88236.
    QByteArray wav = "RIFF" + le32(36 + qint32(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                     le32(sampleRate) + le32(sampleRate * 2) + le16(2) + le16(16) + "data" + le32(qint32(data.size())) +
                     data;
    QFile file(path);
    // Succeeds only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

}  // namespace

// Sample i is asked for at t = i / sampleRate, and the count is seconds × rate, rounded; 0.5 s at
// 44100 Hz gives 22050 samples.
bool writeWav(const QString& path, double seconds, const std::function<double(double t)>& sample, int sampleRate) {
    return writeMonoWav(path, qint32(std::lround(seconds * sampleRate)), sampleRate,
                        [&](qint32 i) { return sample(double(i) / sampleRate); });
}

// The loop walks one step past the end, where i == to counts as non-silent, so a quiet run
// reaching `to` is still closed and measured; `to` is first clamped to the recording's size. With
// quiet 100, minSamples 3 and samples {500, 0, 0, 0, 500, 0} from 0 to 6, the result is one
// silence at 1 of length 3, and the final lone 0 is too short.
QVector<Silence> findSilences(const QVector<qint16>& samples, qint64 from, qint64 to, int quiet, qint64 minSamples) {
    QVector<Silence> found;
    to = std::min<qint64>(to, samples.size());
    qint64 runStart = -1;
    for (qint64 i = std::max<qint64>(from, 0); i <= to; ++i) {
        const bool silent = i < to && std::abs(int(samples[i])) < quiet;
        if (silent && runStart < 0) runStart = i;
        if (!silent && runStart >= 0) {
            if (i - runStart >= minSamples) found.append(Silence{runStart, i - runStart});
            runStart = -1;
        }
    }
    return found;
}

// The tone starts at phase 0, with amplitude 1 meaning full scale.
bool writeToneWav(const QString& path, double frequency, double seconds, double amplitude, int sampleRate) {
    return writeMonoWav(path, qint32(std::lround(seconds * sampleRate)), sampleRate,
                        [&](qint32 i) { return amplitude * std::sin(2.0 * M_PI * frequency * i / sampleRate); });
}

// The first whole second stays silent. Each later second starts with beepSamples of tone whose
// phase restarts at 0. At 44100 Hz with beepSeconds 0.1, samples 44100 … 48509 and 88200 … 92609
// carry beeps.
bool writeBeepWav(const QString& path, double frequency, double seconds, double beepSeconds, double amplitude,
                  int sampleRate) {
    const qint32 beepSamples = qint32(std::lround(beepSeconds * sampleRate));
    return writeMonoWav(path, qint32(std::lround(seconds * sampleRate)), sampleRate, [&](qint32 i) {
        const qint32 inSecond = i % sampleRate;
        if (i < sampleRate || inSecond >= beepSamples) return 0.0;
        return amplitude * std::sin(2.0 * M_PI * frequency * inSecond / sampleRate);
    });
}

}  // namespace testing_support
