/*
 * Converts between calendar dates and the program's day numbers, on a scale where day 1 is
 * 0001-01-01. It also converts those day numbers to and from millisecond date-times, the
 * days-since-1899-12-30 doubles of settings files, ISO text and the user's short date format.
 * DaysFromCivil and CivilFromDays do the arithmetic relative to 1970-01-01, and kFileDayOffset
 * shifts the result onto the file scale. The parsers validate with IsValidCivil, so they only
 * return dates in years 1 to 9999.
 */
#include "Calendar.h"

#include "Text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace perennia {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's civil-days algorithm).
int64_t DaysFromCivil(int64_t aYear, unsigned aMonth, unsigned aDay)
{
    // Moving January and February to the end of the previous year puts the leap day last, so month
    // lengths from March on follow a fixed pattern. Years are then grouped into 400-year eras of
    // 146097 days. For 1970-01-01 the result is 0.
    aYear -= aMonth <= 2 ? 1 : 0;
    const int64_t era = (aYear >= 0 ? aYear : aYear - 399) / 400;
    const auto yoe = static_cast<unsigned>(aYear - era * 400);
    const unsigned doy = (153 * (aMonth > 2 ? aMonth - 3 : aMonth + 9) + 2) / 5 + aDay - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(int64_t aDays)
{
    // The inverse of DaysFromCivil: it shifts to a March-based count, finds the era and the year
    // within it, and then finds the month from the day of the year. Day 0 gives 1970-01-01.
    aDays += 719468;
    const int64_t era = (aDays >= 0 ? aDays : aDays - 146096) / 146097;
    const auto doe = static_cast<unsigned>(aDays - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

// 0001-01-01 is day 1 of the file scale; DaysFromCivil(1, 1, 1) = -719162.
constexpr int64_t kFileDayOffset = 719163;

bool ReadInt(std::string_view aText, size_t aPos, size_t aLength, int &aOut)
{
    // Fails when the field would run past the text. from_chars must consume all aLength
    // characters, so " 5" or "5a" fails.
    if (aPos + aLength > aText.size())
        return false;
    const char *first = aText.data() + aPos;
    const char *last = first + aLength;
    auto [ptr, ec] = std::from_chars(first, last, aOut);
    return ec == std::errc() && ptr == last;
}

} // namespace

bool IsValidCivil(int aYear, int aMonth, int aDay)
{
    return aYear >= 1 && aYear <= 9999 && aMonth >= 1 && aMonth <= 12 && aDay >= 1
           && aDay <= DaysInMonth(aYear, aMonth);
}

// Uses the Gregorian leap rule: 2000 has a 29 February and 1900 does not. The month is expected to
// be 1 to 12, since other values index outside the table.
int DaysInMonth(int aYear, int aMonth)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (aMonth == 2) {
        const bool leap = (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[aMonth - 1];
}

// For example, 1970-01-01 is 0 + 719163 = 719163, and 1899-12-30 comes out as kDelphiEpochDay,
// 693594.
Date DateFromCivil(int aYear, int aMonth, int aDay)
{
    return Date{static_cast<int32_t>(
        DaysFromCivil(aYear, static_cast<unsigned>(aMonth), static_cast<unsigned>(aDay)) + kFileDayOffset)};
}

CivilDate CivilFromDate(Date aDate)
{
    return CivilFromDays(static_cast<int64_t>(aDate.day) - kFileDayOffset);
}

// So 1899-12-30 is 0 and 1970-01-01 is 719163 - 693594 = 25569.
double ToSettingsDays(Date aDate)
{
    return static_cast<double>(aDate.day - kDelphiEpochDay);
}

double ToSettingsDays(DateTime aDateTime)
{
    // Milliseconds are divided into fractional days before the epoch shift, so noon on 1899-12-30
    // gives 0.5.
    return static_cast<double>(aDateTime.msecs) / static_cast<double>(kMsecsPerDay) - kDelphiEpochDay;
}

Date DateFromSettingsDays(double aDays)
{
    // floor takes the day that holds the moment: 0.0 and 0.75 both give 1899-12-30, while -0.5
    // gives 1899-12-29.
    return Date{static_cast<int32_t>(std::floor(aDays)) + kDelphiEpochDay};
}

DateTime DateTimeFromSettingsDays(double aDays)
{
    // Negative settings days keep their time of day as a positive fraction: -1.25 is 1899-12-29 06:00.
    const double whole = std::trunc(aDays);
    const double fraction = std::fabs(aDays - whole);
    const auto day = static_cast<int64_t>(whole) + kDelphiEpochDay;
    // Rounding to the nearest millisecond absorbs binary error in the fraction. For example, 2.5
    // gives day 693596, which is 1900-01-01 at 12:00.
    const auto msecs = static_cast<int64_t>(std::llround(fraction * static_cast<double>(kMsecsPerDay)));
    return DateTime{day * kMsecsPerDay + msecs};
}

DateTime MakeDateTime(Date aDate, int aHour, int aMinute, int aSecond, int aMsec)
{
    return DateTime{static_cast<int64_t>(aDate.day) * kMsecsPerDay
                    + ((aHour * 60LL + aMinute) * 60LL + aSecond) * 1000LL + aMsec};
}

Date DateOf(DateTime aDateTime)
{
    // Division truncates toward zero, so a negative instant that is not on a midnight is moved one
    // day down. For example, -1 ms belongs to day -1, not day 0.
    int64_t day = aDateTime.msecs / kMsecsPerDay;
    if (aDateTime.msecs % kMsecsPerDay < 0)
        --day;
    return Date{static_cast<int32_t>(day)};
}

std::string FormatIsoDate(Date aDate)
{
    const CivilDate c = CivilFromDate(aDate);
    // Years outside 0 to 9999 take the slower snprintf path, which prints a sign or extra digits;
    // year 10000 prints as "10000-01-01".
    if (c.year < 0 || c.year > 9999) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
        return buffer;
    }
    // Written digit by digit: a dump of a large history formats hundreds of thousands of dates.
    std::string text = "0000-00-00";
    // put writes aDigits decimal digits from right to left, ending at index aEnd. So put(3, 1970,
    // 4) fills text[0..3] with "1970".
    const auto put = [&text](size_t aEnd, int aNumber, int aDigits) {
        for (int i = 0; i < aDigits; ++i, aNumber /= 10)
            text[aEnd - static_cast<size_t>(i)] = static_cast<char>('0' + aNumber % 10);
    };
    put(3, c.year, 4);
    put(6, c.month, 2);
    put(9, c.day, 2);
    return text;
}

std::string FormatIsoTime(TimeOfDay aTime)
{
    // Hours are not wrapped at 24, so the value is expected to lie within one day.
    const int seconds = aTime.msecs / 1000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

std::string FormatIsoDateTime(DateTime aDateTime)
{
    const Date day = DateOf(aDateTime);
    // msOfDay is always 0 to 86399999 because DateOf rounds down.
    const int64_t msOfDay = aDateTime.msecs - static_cast<int64_t>(day.day) * kMsecsPerDay;
    return FormatIsoDate(day) + "T" + FormatIsoTime(TimeOfDay{static_cast<int32_t>(msOfDay)});
}

std::optional<Date> ParseIsoDate(std::string_view aText)
{
    int year = 0, month = 0, day = 0;
    // Needs exactly ten characters with dashes at positions 4 and 7. Every field must be all
    // digits and the date must exist, so "1970-02-30" fails.
    if (aText.size() != 10 || aText[4] != '-' || aText[7] != '-' || !ReadInt(aText, 0, 4, year)
        || !ReadInt(aText, 5, 2, month) || !ReadInt(aText, 8, 2, day) || !IsValidCivil(year, month, day))
        return std::nullopt;
    return DateFromCivil(year, month, day);
}

std::optional<TimeOfDay> ParseIsoTime(std::string_view aText)
{
    int hour = 0, minute = 0, second = 0;
    if (aText.size() != 8 || aText[2] != ':' || aText[5] != ':' || !ReadInt(aText, 0, 2, hour)
        || !ReadInt(aText, 3, 2, minute) || !ReadInt(aText, 6, 2, second) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    return TimeOfDay{((hour * 60 + minute) * 60 + second) * 1000};
}

std::optional<DateTime> ParseIsoDateTime(std::string_view aText)
{
    // The first ten characters must be a date, and text of exactly ten characters means midnight.
    // Otherwise the eleventh character must be 'T' or a space and the rest must be exactly
    // hh:mm:ss, so fractional seconds or a zone suffix fail.
    const auto date = ParseIsoDate(aText.substr(0, 10));
    if (!date)
        return std::nullopt;
    if (aText.size() == 10)
        return MakeDateTime(*date);
    if (aText[10] != 'T' && aText[10] != ' ')
        return std::nullopt;
    const auto time = ParseIsoTime(aText.substr(11));
    if (!time)
        return std::nullopt;
    return DateTime{static_cast<int64_t>(date->day) * kMsecsPerDay + time->msecs};
}

// Only formats 1 and 2 are handled specially; every other value gets day/month/year.
std::string FormatShortDate(Date aDate, int aDateFormat)
{
    const CivilDate c = CivilFromDate(aDate);
    char buffer[32];
    switch (aDateFormat) {
    case 1:
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", c.month, c.day, c.year);
        break;
    case 2:
        std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", c.year, c.month, c.day);
        break;
    default:
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", c.day, c.month, c.year);
        break;
    }
    return buffer;
}

// Day and month may have one or two digits, the year four.
std::optional<Date> ParseShortDate(std::string_view aText, int aDateFormat)
{
    aText = Trim(aText);
    std::array<int, 3> parts{};
    std::array<std::size_t, 3> lengths{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The first two parts end at a slash and the third takes all that is left, so an extra
        // slash ends up in the last part and fails its digit check.
        const std::size_t slash = i + 1 < parts.size() ? aText.find('/') : aText.size();
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view part = aText.substr(0, slash);
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
        // from_chars would accept a minus sign, so a leading '-' is rejected here.
        if (part.empty() || part.front() == '-' || error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        lengths[i] = part.size();
        aText.remove_prefix(slash == aText.size() ? slash : slash + 1);
    }
    // Maps positions to fields: format 0 is day, month, year; format 1 is month, day, year; format
    // 2 is year, month, day. With format 0, "5/1/1970" is 5 January 1970.
    const std::size_t yearIndex = aDateFormat == 2 ? 0 : 2;
    const std::size_t monthIndex = aDateFormat == 1 ? 0 : 1;
    const std::size_t dayIndex = aDateFormat == 0 ? 0 : (aDateFormat == 1 ? 1 : 2);
    if (lengths[yearIndex] != 4 || lengths[monthIndex] > 2 || lengths[dayIndex] > 2
        || !IsValidCivil(parts[yearIndex], parts[monthIndex], parts[dayIndex]))
        return std::nullopt;
    return DateFromCivil(parts[yearIndex], parts[monthIndex], parts[dayIndex]);
}

} // namespace perennia
