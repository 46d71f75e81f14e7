#pragma once
// A private sound server for tests that must hear what the program plays: a
// PulseAudio daemon of its own (Debian's `pulseaudio`), with a null sink named
// "test" and nothing of the system's or the user's configuration, in a
// temporary folder that also serves as its HOME and XDG_RUNTIME_DIR. It works
// as root too (the daemon then warns, and runs per user all the same). The
// daemon is stopped when the object goes; should the test process die first,
// the daemon leaves by itself once no client has been connected for a while.
//
// What the sink plays is recorded from its monitor with `parec`
// (`pulseaudio-utils`) by MonitorRecording.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <functional>
#include <memory>

namespace testing_support {

class PrivateSoundServer {
public:
    // Starts the daemon and waits until it answers. Check ok(); error() says
    // why not (no pulseaudio program, the daemon failed, no answer).
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // "unix:" + the daemon's socket: the PULSE_SERVER value of its clients.
    QString address() const;
    static QString sinkName() { return QStringLiteral("test"); }
    static QString monitorName() { return QStringLiteral("test.monitor"); }

    // Points this process's sound output at the server (PULSE_SERVER and the
    // client's HOME-independent settings). Must run before the process first
    // opens a sound device: the sound system reads it once.
    void useForThisProcess() const;
    // The environment for a client program (parec, pactl).
    QProcessEnvironment clientEnvironment() const;

private:
    bool waitUntilAnswering(int timeoutMs);

    QTemporaryDir dir_;
    QProcess daemon_;
    QString error_;
};

// One private sound server for a whole test suite: started by
// SetUpTestSuite before anything in the process opens a sound device, ended
// by TearDownTestSuite.
class SuiteSoundServer {
public:
    static void start();
    static void stop();
    static const PrivateSoundServer& server() { return *server_; }
    // Empty when the server runs and Qt's sound output sees it; otherwise
    // why the suite cannot hear anything.
    static QString problem();

private:
    static PrivateSoundServer* server_;
};

// Records the server's null sink from its monitor as 16-bit mono samples.
class MonitorRecording {
public:
    static constexpr int kSampleRate = 48000;

    explicit MonitorRecording(const PrivateSoundServer& server);
    ~MonitorRecording();

    // Starts parec and waits until sound (silence, at first) flows. Returns
    // false with the reason in error().
    bool start(int timeoutMs = 5000);
    const QString& error() const { return error_; }

    // Takes in what parec has delivered so far and returns the number of
    // samples recorded: a mark on the recording's time line, a few
    // milliseconds behind the moment of the call.
    qint64 mark();
    // Keeps taking in samples for `ms` milliseconds while the event loop runs.
    void record(int ms);
    void stop();

    const QVector<qint16>& samples() const { return samples_; }
    static double samplesToMs(qint64 samples) { return samples * 1000.0 / kSampleRate; }

private:
    void takeIn();

    const PrivateSoundServer& server_;
    QProcess parec_;
    QByteArray pending_;
    QVector<qint16> samples_;
    QString error_;
};

// The level of a `frequency` tone in windows of `windowSamples` samples:
// per window the tone's amplitude (0 ... 1 of full scale) by the Goertzel
// filter.
QVector<double> toneLevels(const QVector<qint16>& samples, double frequency, int sampleRate, int windowSamples);

// The first window at or after `from` whose level reaches `heard`, and the
// last such window; -1 when there is none.
qsizetype firstHeard(const QVector<double>& levels, qsizetype from, double heard);
qsizetype lastHeard(const QVector<double>& levels, double heard);

// Writes a mono 16-bit WAV file of silence with a `beepSeconds` beep of a
// sine tone at every whole second from the first on: marks to find in a
// recording.
bool writeBeepWav(const QString& path, double frequency, double seconds, double beepSeconds, double amplitude,
                  int sampleRate = 44100);

// Writes a mono 16-bit WAV file of a sine tone.
bool writeToneWav(const QString& path, double frequency, double seconds, double amplitude, int sampleRate = 44100);

// Writes a mono 16-bit WAV file of `seconds` whose sample at time t (seconds
// from the file's start) is `sample(t)`, in -1 ... 1.
bool writeWav(const QString& path, double seconds, const std::function<double(double t)>& sample,
              int sampleRate = 44100);

// A stretch of a recording where nothing was heard.
struct Silence {
    qint64 start = 0;   // first sample
    qint64 length = 0;  // samples
};

// The silences in samples [from, to) of a recording of sound that never
// falls silent by itself (a steady tone or noise): every run of at least
// `minSamples` samples that all stay below `quiet` in size. A tone's own zero
// crossings last a fraction of a millisecond, far below any such run.
QVector<Silence> findSilences(const QVector<qint16>& samples, qint64 from, qint64 to, int quiet, qint64 minSamples);

}  // namespace testing_support
