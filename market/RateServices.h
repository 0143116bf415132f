#pragma once

#include <Value.h>

#include <string>
#include <string_view>

namespace perennia {

struct DayRates;

// The readers of the key-less rate services. Both fill only the rates of aRates that are still 0, as the
// Fixer reader does, and leave a rate the answer lacks, or gives as no plausible rate, at 0. Both report
// false for an answer that has no rates to give (the service's "not found", an error page, a day before its
// records); the caller then treats the day as not fetched.

// Frankfurter's answer for one day with base USD: {"amount":1.0,"base":"USD","date":...,"rates":{...}},
// read as JSON whatever the order of its keys. For a weekend or holiday the service itself answers with
// the last working day before it.
bool ReadFrankfurterRates(std::string_view aAnswer, DayRates &aRates);

// The euro reference rates of the central bank (the daily, 90-day or whole-history XML file, base EUR).
// The rates of the last day the file has on or before aRates.day are taken, so weekends and holidays
// take the working day before them. The file gives units per euro; a dollar rate is the currency's rate
// divided by the dollar's, and the euro's is 1 divided by the dollar's, rounded to five significant
// digits as the services state their rates.
bool ReadEcbRates(std::string_view aAnswer, DayRates &aRates);

// The file that holds aDay: the 90-day file for the last 90 days before aToday, else the whole history.
std::string EcbPathFor(Date aDay, Date aToday);

} // namespace perennia
