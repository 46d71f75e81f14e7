#pragma once
// Clock texts for frames (0.04 s each) and seconds.

#include <QDateTime>
#include <QString>

namespace album {

// Hours, minutes and seconds as decimal texts: two digits with a leading "0"
// for values up to 9, larger values as they are (hours may have three digits).
struct ClockText {
    QString hours;
    QString minutes;
    QString seconds;

    // "HH:MM:SS".
    QString joined() const { return hours + u':' + minutes + u':' + seconds; }
};

// Whole seconds of `frames` at 25 frames a second, truncated toward zero.
ClockText FramesToClock(long long frames);

// Whole seconds of `seconds`, truncated toward zero.
ClockText SecondsToClock(double seconds);

// The whole seconds of a song's length text "MM:SS" (minutes may count past
// 59); 0 for any other text.
double MinutesClockSeconds(const QString& text);

// The date and time the Chinese way, to the minute:
// "2026年12月16日 星期三 18:02".
QString ChineseDateTime(const QDateTime& moment);

}  // namespace album
