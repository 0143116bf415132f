#pragma once

#include <Value.h>

#include <string>

namespace perennia {

class Clock;

// US Eastern wall-clock time of a UTC moment by the fixed US rule, without a time-zone database: daylight
// time (UTC−4) runs from 02:00 standard time on the second Sunday of March to 02:00 daylight time on the
// first Sunday of November; standard time (UTC−5) the rest of the year.
bool IsEasternDaylightTime(DateTime aUtc);
DateTime EasternTime(DateTime aUtc);

// Monday 0 … Sunday 6.
int DayOfWeek(Date aDate);

// Where the US stock market stands at an Eastern time. Trading days are Monday to Friday (holidays are not
// considered); the session runs from 09:30:00 up to but not including 16:00:00. The countdown is the whole
// minutes to the session's close (while it is open) or to its next opening, plus one.
struct MarketCountdown
{
    bool open = false;
    DateTime target;
    int minutes = 0;
};
MarketCountdown CountdownAt(DateTime aEastern);

inline constexpr const char *kTradingWillStart = "Trading will start in";
inline constexpr const char *kTradingWillEnd = "Trading will end in";

// What the clock displays show: local and Eastern time as "HH:mm", the countdown's label and the countdown
// as hours (which may pass 24) and minutes, "HH:MM".
struct ClockReading
{
    std::string local;
    std::string eastern;
    std::string label;
    std::string countdown;
};
ClockReading ReadMarketClock(DateTime aUtc, DateTime aLocal);
ClockReading ReadMarketClock(const Clock &aClock);

std::string FormatHourMinute(DateTime aTime);
std::string FormatCountdown(int aMinutes);

} // namespace perennia
