#pragma once
// The sound device side of playback: a QAudioSink in push mode fed from a
// session's sound queue on the GUI thread, and the sound clock read from it.

#include "session.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QElapsedTimer>

#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;

namespace media::detail {

class SoundOutput {
public:
    // An output for a source of `sampleRate` and `channels`, or null when
    // there is no sound device (no sound server, a null default device) or
    // no usable format. The device starts with the first feed that has a
    // little sound to give; a device that refuses to start reports failed().
    static std::unique_ptr<SoundOutput> open(int sampleRate, int channels);
    ~SoundOutput();

    // The format the session must deliver.
    const SoundFormat& format() const { return format_; }

    // Moves as much queued sound into the device as it takes. A device that
    // ran dry (the GUI thread was busy) is started afresh: what it still held
    // is skipped and the clock moves past it.
    void feed(Session& session);
    // Starts the device ahead of its sound, held (as by suspend) and empty:
    // the connection to the sound server is made now, so that after resume
    // the first feed is heard at once. False when the device would not start.
    bool prime();
    // Queued sound the device waits for before it starts playing (bytes).
    qint64 startBytes() const { return bufferBytes_; }
    // Seconds of sound played (or skipped) since the output was opened.
    double playedSeconds() const;
    // The device would not start, stopped with an error, or has not played
    // anything for a few seconds while holding sound: the sound clock cannot
    // be trusted.
    bool failed() const;

    void suspend();
    void resume();
    // Linear gain 0..1.
    void setVolume(double gain);

private:
    SoundOutput() = default;
    void makeSink();
    bool startSink();  // false, with startFailed_, when the device would not start

    QAudioDevice device_;
    QAudioFormat qtFormat_;
    SoundFormat format_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;  // null until the sink is started
    qint64 bufferBytes_ = 0;   // the device buffer
    bool startFailed_ = false;
    double gain_ = 1.0;
    double playedBefore_ = 0;  // seconds passed on earlier sinks
    qint64 written_ = 0;       // bytes fed to the current sink
    mutable qint64 lastPlayedUs_ = -1;
    mutable QElapsedTimer stall_;        // since the played count last moved
    mutable QElapsedTimer sinceUpdate_;  // since the device last reported a new count
    mutable double lastReported_ = 0;    // seconds on the current sink, last reported
    bool suspended_ = false;
    std::vector<char> buf_;
};

}  // namespace media::detail
