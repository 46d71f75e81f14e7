#pragma once
// The sound device side of playback: a QAudioSink in push mode fed from a
// session's sound queue on the GUI thread, and the sound clock read from it.

#include "session.h"

#include <QElapsedTimer>

#include <memory>

class QAudioSink;
class QIODevice;

namespace media::detail {

class SoundOutput {
public:
    // An output for a source of `sampleRate` and `channels`, or null when
    // there is no sound device (no sound server, a null default device) or
    // no usable format. The device starts with the first feed that can fill
    // its buffer; a device that refuses to start reports failed().
    static std::unique_ptr<SoundOutput> open(int sampleRate, int channels);
    ~SoundOutput();

    // The format the session must deliver.
    const SoundFormat& format() const { return format_; }

    // Moves as much queued sound into the device as it takes.
    void feed(Session& session);
    // Seconds of sound the device has played since it started.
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

    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    SoundFormat format_;
    qint64 bufferBytes_ = 0;       // the device buffer
    bool startFailed_ = false;
    qint64 written_ = 0;           // bytes fed since start
    mutable qint64 lastPlayedUs_ = -1;
    mutable QElapsedTimer stall_;  // since the played count last moved
    bool suspended_ = false;
    std::vector<char> buf_;
};

}  // namespace media::detail
