#pragma once

#include "MonthlyPage.h"

#include <Value.h>

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// One all-day event of the payment calendar.
struct CalendarEvent
{
    std::string uid; // the same for the same payment on every export, so a calendar updates it
    Date day;
    std::string summary;
    std::string description;
};

// What the payment calendar covers: the coming months of one portfolio's payments as the monthly page counts
// them (announced, then projected), in the sources' currency, after tax unless the sources say "Gross".
struct CalendarRequest
{
    int months = 12;       // from today on
    int currency = 0;      // index into kCurrencies, for the money sign
    std::string portfolio; // part of every UID
};

// The pay days and ex-days of aRequest.months from today (today included), in day order. The sources' "Ex
// Day" choice is ignored: payments are placed at their pay day and the ex-days get events of their own.
std::vector<CalendarEvent> PaymentCalendarEvents(const MonthlySources &aSources,
                                                 const CalendarRequest &aRequest);

// The events as an iCalendar file (lines ended by CRLF, folded at 75 octets), stamped with aStamp (UTC).
std::string CalendarText(const std::vector<CalendarEvent> &aEvents, DateTime aStamp);

// A TEXT value with its backslashes, semicolons, commas and line breaks escaped.
std::string EscapeCalendarText(std::string_view aText);
// One content line, folded so that no line is longer than 75 octets and no character is cut; ends with CRLF.
std::string FoldCalendarLine(std::string_view aLine);

} // namespace perennia
