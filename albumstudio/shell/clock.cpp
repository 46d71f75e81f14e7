/*
 * Turns frame counts and seconds into hour, minute and second texts, reads "MM:SS" texts back into
 * seconds, and formats a moment in Chinese; frames count at 25 per second and fractions of a
 * second are dropped.
 */
#include "shell/clock.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace album {
namespace {

QString twoDigits(long long value) {
    return value <= 9 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

// Example: 3725 seconds give m = 62, r = 5, h = 1, then m = 2, so "01", "02", "05"; hours are not
// capped.
ClockText fromWholeSeconds(long long s) {
    long long m = s / 60;
    const long long r = s - 60 * m;
    const long long h = m / 60;
    m %= 60;
    return {twoDigits(h), twoDigits(m), twoDigits(r)};
}

}  // namespace

ClockText FramesToClock(long long frames) {
    // frames * 0.04 in integer arithmetic: exact, so 25 frames are 1 second
    // and 24 frames are 0.
    return fromWholeSeconds(frames * 4 / 100);
}

ClockText SecondsToClock(double seconds) { return fromWholeSeconds(static_cast<long long>(std::trunc(seconds))); }

double MinutesClockSeconds(const QString& text) {
    const QStringList parts = text.split(u':');
    // Anything but two whole non-negative numbers gives 0: "3:05" gives 185, "1:2:3" gives 0, and
    // "1:75" gives 135.
    if (parts.size() != 2) return 0;
    bool minutesOk = false, secondsOk = false;
    const int minutes = parts[0].toInt(&minutesOk);
    const int seconds = parts[1].toInt(&secondsOk);
    if (!minutesOk || !secondsOk || minutes < 0 || seconds < 0) return 0;
    return minutes * 60.0 + seconds;
}

QString ChineseDateTime(const QDateTime& moment) {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return chinese.toString(moment, QStringLiteral("yyyy年M月d日 dddd HH:mm"));
}

}  // namespace album
