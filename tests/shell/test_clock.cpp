/*
 * Checks the clock texts. Frame counts at 25 frames a second and plain seconds both become hours,
 * minutes and seconds, cut down to whole seconds rather than rounded. Each field has two digits,
 * and hours widen past 99. A date-time becomes a Chinese date, weekday and hour:minute text.
 */
#include "shell/clock.h"

#include <gtest/gtest.h>

using album::ClockText;

namespace {

struct FramesCase {
    const char* name;
    long long frames;
    const char* expected;
};

TEST(FramesToClock, Table) {
    // 1499 frames are 59 seconds and 24 frames; the spare frames are dropped, so the text stays at
    // 00:00:59.
    const FramesCase cases[] = {
        {"zero", 0, "00:00:00"},
        {"24 frames are under a second", 24, "00:00:00"},
        {"25 frames are one second", 25, "00:00:01"},
        {"nine seconds keep a leading zero", 225, "00:00:09"},
        {"ten seconds", 250, "00:00:10"},
        {"59 seconds 24 frames", 1499, "00:00:59"},
        {"one minute", 1500, "00:01:00"},
        {"one hour", 90000, "01:00:00"},
        {"just under an hour", 89999, "00:59:59"},
        {"hundred hours have three digits", 9000000, "100:00:00"},
    };
    // joined() puts the three fields together with colons, and streaming the case name makes a
    // failure say which row broke.
    for (const auto& c : cases) EXPECT_EQ(album::FramesToClock(c.frames).joined().toStdString(), c.expected) << c.name;
}

TEST(SecondsToClock, Table) {
    const struct {
        const char* name;
        double seconds;
        const char* expected;
    } cases[] = {
        {"zero", 0.0, "00:00:00"},
        {"truncated, not rounded", 59.99, "00:00:59"},
        {"just under an hour", 3599.9, "00:59:59"},
        {"one hour", 3600.0, "01:00:00"},
        {"360000 seconds", 360000.0, "100:00:00"},
        {"minutes and seconds", 754.5, "00:12:34"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(album::SecondsToClock(c.seconds).joined().toStdString(), c.expected) << c.name;
}

TEST(FramesToClock, GivesThreeSeparateTexts) {
    // 25 * 3723 = 93075 frames, which is exactly 1 hour 2 minutes 3 seconds.
    const ClockText t = album::FramesToClock(25 * (3600 + 2 * 60 + 3));
    EXPECT_EQ(t.hours, "01");
    EXPECT_EQ(t.minutes, "02");
    EXPECT_EQ(t.seconds, "03");
}

}  // namespace

// Seconds are dropped, so 18:02:59 shows 18:02; month and day carry no leading zero while hours
// and minutes do.
TEST(ChineseDateTime, DateWeekdayAndMinutes) {
    EXPECT_EQ(album::ChineseDateTime(QDateTime(QDate(2026, 12, 16), QTime(18, 2, 59))),
              QStringLiteral("2026年12月16日 星期三 18:02"));
    EXPECT_EQ(album::ChineseDateTime(QDateTime(QDate(2027, 1, 3), QTime(7, 5))),
              QStringLiteral("2027年1月3日 星期日 07:05"));
}
