/*
 * Implements the clocks and the headless interaction. The system clock turns wall time into
 * milliseconds on the file day scale, and its local reading adds the zone offset. The day-shifted
 * clock measures its shift once, against the system's local date, and then adds it to every
 * reading. Headless messages reach the stream only when one was given.
 */
#include "Ports.h"

#include "Calendar.h"

#include <chrono>
#include <ctime>
#include <ostream>

namespace perennia {
namespace {

DateTime FromUnixMilliseconds(int64_t aMsecs)
{
    // 1970-01-01 is day 719163 of the file day scale.
    constexpr int64_t kUnixEpochDay = 719163;
    return DateTime{kUnixEpochDay * kMsecsPerDay + aMsecs};
}

} // namespace

Date Clock::Today() const
{
    return DateOf(NowLocal());
}

DateTime SystemClock::NowUtc() const
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

DayShiftedClock::DayShiftedClock(std::optional<Date> aToday)
{
    if (aToday)
        shift_ = (int64_t{aToday->day} - int64_t{DateOf(system_.NowLocal()).day}) * kMsecsPerDay;
}

DateTime SystemClock::NowLocal() const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is the local offset east of UTC in seconds, so local time is UTC plus that offset
    // times 1000 milliseconds.
    return DateTime{NowUtc().msecs + static_cast<int64_t>(local.tm_gmtoff) * 1000};
}

void HeadlessInteraction::ShowMessage(std::string_view aText)
{
    if (messages_ != nullptr)
        *messages_ << aText << "\n";
}

bool HeadlessInteraction::AskYesNo(std::string_view aQuestion)
{
    if (messages_ != nullptr)
        *messages_ << aQuestion << " No\n";
    return false;
}

} // namespace perennia
