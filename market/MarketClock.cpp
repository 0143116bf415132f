/*
 * Converts a UTC moment to US Eastern time by the fixed daylight-saving rule, then decides from
 * that Eastern time whether the stock session is open and how long remains, and formats the
 * results. ReadMarketClock chains EasternTime, CountdownAt and the two formatters into one
 * reading.
 */
#include "MarketClock.h"

#include <Calendar.h>
#include <Ports.h>

#include <cstdio>

namespace perennia {
namespace {

constexpr int64_t kMsecsPerHour = 3'600'000;
constexpr int64_t kMsecsPerMinute = 60'000;
constexpr int kSunday = 6;
constexpr int kFriday = 4;
constexpr int kSaturday = 5;

// Keeps the remainder in 0 to aDivisor−1 for negative values too: Modulo(-1, 7) is 6 where -1 % 7
// is -1.
int64_t Modulo(int64_t aValue, int64_t aDivisor)
{
    const int64_t rest = aValue % aDivisor;
    return rest < 0 ? rest + aDivisor : rest;
}

// The aNth Sunday (1 = the first) of a month.
Date NthSunday(int aYear, int aMonth, int aNth)
{
    const Date first = DateFromCivil(aYear, aMonth, 1);
    // Days from the first of the month to its Sunday: a first on a Wednesday (2) gives (6 − 2 + 7)
    // % 7 = 4, so the first Sunday is the 5th and the second the 12th.
    const int toSunday = (kSunday - DayOfWeek(first) + 7) % 7;
    return Date{first.day + toSunday + 7 * (aNth - 1)};
}

DateTime AtOpening(Date aDay)
{
    return MakeDateTime(aDay, 9, 30);
}

} // namespace

int DayOfWeek(Date aDate)
{
    // Day 1 of the day scale, 0001-01-01, is a Monday.
    return static_cast<int>(Modulo(int64_t{aDate.day} - 1, 7));
}

bool IsEasternDaylightTime(DateTime aUtc)
{
    const int year = CivilFromDate(DateOf(aUtc)).year;
    // 02:00 at UTC−5 is 07:00 UTC; 02:00 at UTC−4 is 06:00 UTC.
    const DateTime begins = MakeDateTime(NthSunday(year, 3, 2), 7);
    const DateTime ends = MakeDateTime(NthSunday(year, 11, 1), 6);
    return aUtc >= begins && aUtc < ends;
}

DateTime EasternTime(DateTime aUtc)
{
    return DateTime{aUtc.msecs - (IsEasternDaylightTime(aUtc) ? 4 : 5) * kMsecsPerHour};
}

MarketCountdown CountdownAt(DateTime aEastern)
{
    const Date day = DateOf(aEastern);
    const int weekday = DayOfWeek(day);
    const DateTime opening = AtOpening(day);
    const DateTime closing = MakeDateTime(day, 16);
    MarketCountdown countdown;
    // After the close, a Friday waits three days for Monday's opening and a Saturday two; a
    // Sunday, and Monday to Thursday from 16:00 on, take the next day's opening.
    if (weekday <= kFriday && aEastern >= opening && aEastern < closing) {
        countdown.open = true;
        countdown.target = closing;
    } else if (weekday <= kFriday && aEastern < opening) {
        countdown.target = opening;
    } else if (weekday == kFriday) {
        countdown.target = AtOpening(Date{day.day + 3});
    } else if (weekday == kSaturday) {
        countdown.target = AtOpening(Date{day.day + 2});
    } else {
        countdown.target = AtOpening(Date{day.day + 1});
    }
    // Whole minutes are truncated, then one is added: at 15:58:30 the 90 000 ms left to 16:00 give
    // 1 + 1 = 2.
    countdown.minutes = static_cast<int>((countdown.target.msecs - aEastern.msecs) / kMsecsPerMinute) + 1;
    return countdown;
}

std::string FormatHourMinute(DateTime aTime)
{
    // Minutes into the day; Modulo keeps a negative millisecond count within 00:00 to 23:59.
    const int64_t minutes = Modulo(aTime.msecs, kMsecsPerDay) / kMsecsPerMinute;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return text;
}

std::string FormatCountdown(int aMinutes)
{
    char text[24];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d", aMinutes / 60, aMinutes % 60);
    return text;
}

ClockReading ReadMarketClock(DateTime aUtc, DateTime aLocal)
{
    const DateTime eastern = EasternTime(aUtc);
    const MarketCountdown countdown = CountdownAt(eastern);
    return {FormatHourMinute(aLocal), FormatHourMinute(eastern),
            countdown.open ? kTradingWillEnd : kTradingWillStart, FormatCountdown(countdown.minutes)};
}

ClockReading ReadMarketClock(const Clock &aClock)
{
    return ReadMarketClock(aClock.NowUtc(), aClock.NowLocal());
}

} // namespace perennia
