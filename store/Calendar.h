#pragma once

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace perennia {

constexpr int32_t kDelphiEpochDay = 693594; // 1899-12-30 as a day number
constexpr int64_t kMsecsPerDay = 86'400'000;

struct CivilDate
{
    int year = 1;
    int month = 1;
    int day = 1;
    friend bool operator==(const CivilDate &, const CivilDate &) = default;
};

Date DateFromCivil(int aYear, int aMonth, int aDay);
CivilDate CivilFromDate(Date aDate);
bool IsValidCivil(int aYear, int aMonth, int aDay);
int DaysInMonth(int aYear, int aMonth);

// Settings files store dates as days since 1899-12-30 with the time of day as fraction.
double ToSettingsDays(Date aDate);
double ToSettingsDays(DateTime aDateTime);
Date DateFromSettingsDays(double aDays);
DateTime DateTimeFromSettingsDays(double aDays);

DateTime MakeDateTime(Date aDate, int aHour = 0, int aMinute = 0, int aSecond = 0, int aMsec = 0);
Date DateOf(DateTime aDateTime);

// yyyy-mm-dd and yyyy-mm-ddThh:mm:ss (a space instead of the T and a missing time are accepted).
std::string FormatIsoDate(Date aDate);
std::string FormatIsoDateTime(DateTime aDateTime);
std::string FormatIsoTime(TimeOfDay aTime);
std::optional<Date> ParseIsoDate(std::string_view aText);
std::optional<DateTime> ParseIsoDateTime(std::string_view aText);
std::optional<TimeOfDay> ParseIsoTime(std::string_view aText);

// The user's short date format (the DateFormat setting): 0 dd/mm/yyyy, 1 mm/dd/yyyy, 2 yyyy/mm/dd; any
// other choice writes the first. Reading takes one- or two-digit days and months and a four-digit year.
std::string FormatShortDate(Date aDate, int aDateFormat);
std::optional<Date> ParseShortDate(std::string_view aText, int aDateFormat);

} // namespace perennia
