#include "soundoutput.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>

namespace media::detail {

namespace {

AVSampleFormat toAv(QAudioFormat::SampleFormat f) {
    switch (f) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

constexpr double kDeviceBufferSeconds = 0.5;
// The device starts on a full buffer, which the decoder always reaches (its
// low mark in Session is above the largest buffer). The wait is bounded: a
// file whose sound is stored far behind its pictures must not hold the clock.
constexpr qint64 kStartWaitMs = 1000;
constexpr qint64 kStallMs = 2500;
// The longest the position moves on by the wall clock between two reports of
// the device.
constexpr qint64 kInterpolateMs = 150;

}  // namespace

std::unique_ptr<SoundOutput> SoundOutput::open(int sampleRate, int channels) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;

    QAudioFormat fmt;
    fmt.setSampleRate(sampleRate);
    fmt.setChannelCount(std::clamp(channels, 1, 2));
    fmt.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(fmt)) {
        fmt = device.preferredFormat();
        if (fmt.channelCount() > 2 && device.maximumChannelCount() >= 2) fmt.setChannelCount(2);
    }
    if (!fmt.isValid() || toAv(fmt.sampleFormat()) == AV_SAMPLE_FMT_NONE) return nullptr;

    std::unique_ptr<SoundOutput> out(new SoundOutput);
    out->device_ = device;
    out->qtFormat_ = fmt;
    out->format_.sampleRate = fmt.sampleRate();
    out->format_.channels = fmt.channelCount();
    out->format_.sampleFormat = toAv(fmt.sampleFormat());
    out->makeSink();
    return out;
}

void SoundOutput::makeSink() {
    if (sink_) sink_->stop();
    sink_ = std::make_unique<QAudioSink>(device_, qtFormat_);
    const qint64 bytes = qint64(format_.bytesPerSecond() * kDeviceBufferSeconds);
    sink_->setBufferSize(bytes - bytes % format_.bytesPerFrame());
    sink_->setVolume(gain_);
    bufferBytes_ = sink_->bufferSize();
    io_ = nullptr;
    written_ = 0;
    lastPlayedUs_ = -1;
    lastReported_ = 0;
    stall_.start();
    sinceUpdate_.start();
}

SoundOutput::~SoundOutput() {
    if (sink_) sink_->stop();
}

void SoundOutput::feed(Session& session) {
    if (suspended_ || startFailed_) return;
    if (io_ && written_ > 0 && sink_->state() == QAudio::IdleState && session.queuedSound() > 0) {
        // Ran dry while sound was waiting. Some servers stop asking for data
        // after that, so a fresh sink takes over.
        playedBefore_ += written_ / format_.bytesPerSecond();
        makeSink();
    }
    if (!io_ || written_ == 0) {
        if (session.queuedSound() < bufferBytes_ && !session.finished() && stall_.elapsed() < kStartWaitMs) return;
        if (!io_ && !startSink()) return;
    }
    const qint64 room = sink_->bytesFree();
    if (room <= 0) return;
    buf_.resize(size_t(room));
    const qint64 n = session.readSound(buf_.data(), room);
    if (n <= 0) return;
    const qint64 w = io_->write(buf_.data(), n);
    if (w > 0) written_ += w;
}

bool SoundOutput::startSink() {
    io_ = sink_->start();
    if (!io_ || sink_->error() == QAudio::OpenError || sink_->error() == QAudio::FatalError) {
        io_ = nullptr;
        startFailed_ = true;
        return false;
    }
    stall_.restart();
    return true;
}

bool SoundOutput::prime() {
    if (io_) return true;
    if (startFailed_ || !startSink()) return false;
    sink_->suspend();
    suspended_ = true;
    return true;
}

double SoundOutput::playedSeconds() const {
    if (!io_) return playedBefore_;
    const qint64 us = sink_->processedUSecs();
    if (us != lastPlayedUs_) {
        lastPlayedUs_ = us;
        stall_.restart();
        sinceUpdate_.restart();
    }
    // The device reports its position in steps (a tenth of a second apart on
    // a server with long buffers); between them the position moves on with
    // the wall clock, for a bounded time and never backwards. Nothing moves
    // before the device has played its first sound or while it is held.
    double played = us / 1e6;
    if (us > 0 && !suspended_) played += std::min<qint64>(sinceUpdate_.elapsed(), kInterpolateMs) / 1000.0;
    played = std::min(std::max(played, lastReported_), written_ / format_.bytesPerSecond());
    lastReported_ = played;
    return playedBefore_ + played;
}

bool SoundOutput::failed() const {
    if (startFailed_) return true;
    if (!io_) return false;
    const QAudio::Error e = sink_->error();
    if (e == QAudio::OpenError || e == QAudio::FatalError) return true;
    playedSeconds();  // refreshes the stall timer
    const bool holding = sink_->bytesFree() < sink_->bufferSize();
    return !suspended_ && holding && written_ > 0 && stall_.elapsed() > kStallMs;
}

void SoundOutput::suspend() {
    playedSeconds();  // the position where it is held
    suspended_ = true;
    if (io_) sink_->suspend();
}

void SoundOutput::resume() {
    suspended_ = false;
    if (io_) sink_->resume();
    stall_.restart();
    sinceUpdate_.restart();
}

void SoundOutput::setVolume(double gain) {
    gain_ = std::clamp(gain, 0.0, 1.0);
    sink_->setVolume(gain_);
}

}  // namespace media::detail
