#include "music/playermeasure.h"

#include "media/mediaplayer.h"
#include "media/mediaprobe.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

namespace album {

SongMeasure MeasureWithPlayer(TWindowsMediaPlayer& player, std::function<void()> pump, int timeoutMs) {
    QPointer<TWindowsMediaPlayer> guarded(&player);
    return [guarded, pump = std::move(pump), timeoutMs](const QString& path) -> pm::Result<SongLength> {
        const QString name = QFileInfo(path).fileName();
        if (!guarded) return pm::makeError(QStringLiteral("%1: 音乐播放器已经关闭, 无法测量.").arg(name));
        QString error;
        // The error may come inside setURL or later, while the wait pumps.
        const QMetaObject::Connection watch =
            QObject::connect(guarded.data(), &TWindowsMediaPlayer::MediaError, guarded.data(),
                             [&error](const QString& reason) { error = reason; });
        // Muted before opening: with autoStart the song starts at once, and
        // not a moment of it may be heard.
        guarded->setMute(true);
        guarded->setURL(path);
        QElapsedTimer waited;
        waited.start();
        double seconds = 0;
        for (;;) {
            if (!guarded) return pm::makeError(QStringLiteral("%1: 音乐播放器已经关闭, 无法测量.").arg(name));
            seconds = guarded->currentMedia().duration;
            if (error.isEmpty()) error = guarded->errorString();
            if (seconds > 0 || !error.isEmpty() || waited.elapsed() >= timeoutMs) break;
            if (pump) pump();
        }
        QObject::disconnect(watch);
        if (!error.isEmpty()) return pm::makeError(error);
        if (!(seconds > 0))
            return pm::makeError(QStringLiteral("%1: %2 秒内没有得到它的长度.").arg(name).arg(timeoutMs / 1000));
        // The player gives a length to anything it can open, a picture
        // named like a song included; a song must have sound.
        if (auto probed = media::probeMedia(path); probed && !probed->hasAudio)
            return pm::makeError(QStringLiteral("%1: 文件里没有声音.").arg(name));
        return SongLength{seconds, guarded->currentMedia().durationString, guarded->currentMedia().statedDuration};
    };
}

}  // namespace album
