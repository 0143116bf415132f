#include <Calendar.h>
#include <MarketClock.h>

#include <gtest/gtest.h>

#include <ostream>

namespace perennia {
namespace {

DateTime Utc(const char *aText)
{
    const auto moment = ParseIsoDateTime(aText);
    EXPECT_TRUE(moment.has_value()) << aText;
    return moment.value_or(DateTime{});
}

TEST(MarketClock, WeekdaysOfTheDayScale)
{
    EXPECT_EQ(DayOfWeek(DateFromCivil(1970, 1, 1)), 3); // Thursday
    EXPECT_EQ(DayOfWeek(DateFromCivil(2025, 9, 15)), 0);
    EXPECT_EQ(DayOfWeek(DateFromCivil(2025, 9, 21)), 6);
}

// One moment in UTC and what the Eastern display, the label and the countdown show then.
struct ClockCase
{
    const char *utc;
    const char *eastern;
    const char *label;
    const char *countdown;
};

void PrintTo(const ClockCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.utc << " UTC";
}

class MarketClockCases : public testing::TestWithParam<ClockCase>
{};

TEST_P(MarketClockCases, ShowsEasternTimeLabelAndCountdown)
{
    const ClockCase &c = GetParam();
    const ClockReading reading = ReadMarketClock(Utc(c.utc), Utc("2025-01-01T12:34:56"));
    EXPECT_EQ(reading.local, "12:34");
    EXPECT_EQ(reading.eastern, c.eastern);
    EXPECT_EQ(reading.label, c.label);
    EXPECT_EQ(reading.countdown, c.countdown);
}

constexpr const char *kStart = "Trading will start in";
constexpr const char *kEnd = "Trading will end in";

INSTANTIATE_TEST_SUITE_P(Table, MarketClockCases,
                         testing::Values(
                             // Summer (UTC−4), Monday 2025-09-15: both edges of the session.
                             ClockCase{"2025-09-15T13:29:30", "09:29", kStart, "00:01"},
                             ClockCase{"2025-09-15T13:30:00", "09:30", kEnd, "06:31"},
                             ClockCase{"2025-09-15T19:59:30", "15:59", kEnd, "00:01"},
                             ClockCase{"2025-09-15T20:00:00", "16:00", kStart, "17:31"},
                             // Friday after the close waits for Monday; Saturday and Sunday too.
                             ClockCase{"2025-09-19T21:00:00", "17:00", kStart, "64:31"},
                             ClockCase{"2025-09-19T13:00:00", "09:00", kStart, "00:31"},
                             ClockCase{"2025-09-20T16:00:00", "12:00", kStart, "45:31"},
                             ClockCase{"2025-09-21T14:00:00", "10:00", kStart, "23:31"},
                             // Winter (UTC−5): the same wall-clock edges five hours after UTC.
                             ClockCase{"2025-12-15T14:29:00", "09:29", kStart, "00:02"},
                             ClockCase{"2025-12-15T14:30:00", "09:30", kEnd, "06:31"},
                             ClockCase{"2025-12-17T21:00:00", "16:00", kStart, "17:31"},
                             ClockCase{"2025-12-31T23:00:00", "18:00", kStart, "15:31"},
                             // Daylight time begins on 2025-03-09 at 07:00 UTC: 02:30 Eastern never shows.
                             ClockCase{"2025-03-09T06:59:00", "01:59", kStart, "31:32"},
                             ClockCase{"2025-03-09T07:00:00", "03:00", kStart, "30:31"},
                             // It ends on 2025-11-02 at 06:00 UTC: the hour from 01:00 shows twice.
                             ClockCase{"2025-11-02T05:59:00", "01:59", kStart, "31:32"},
                             ClockCase{"2025-11-02T06:00:00", "01:00", kStart, "32:31"},
                             // 2026 has a March and a November that begin on a Sunday.
                             ClockCase{"2026-03-01T07:00:00", "02:00", kStart, "31:31"},
                             ClockCase{"2026-03-08T06:59:00", "01:59", kStart, "31:32"},
                             ClockCase{"2026-03-08T07:00:00", "03:00", kStart, "30:31"},
                             ClockCase{"2026-11-01T05:59:00", "01:59", kStart, "31:32"},
                             ClockCase{"2026-11-01T06:00:00", "01:00", kStart, "32:31"}));

TEST(MarketClock, CountdownHoursPassTwentyFourAndKeepTwoDigits)
{
    EXPECT_EQ(FormatCountdown(1), "00:01");
    EXPECT_EQ(FormatCountdown(3871), "64:31");
    EXPECT_EQ(FormatCountdown(6000), "100:00");
}

} // namespace
} // namespace perennia
