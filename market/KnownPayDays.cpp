/*
 * Learns from the dividend history when each symbol's dividends are paid relative to their
 * ex-dates, and guesses the pay date for an ex-date. FromHistory feeds every complete history row
 * to Add, which keeps per symbol the pay date of each ex-date and the list of ex-to-pay gaps in
 * days. PayDayFor answers with the stored pay date when that ex-date is known, else with the
 * ex-date plus the median gap, else with the ex-date itself.
 */
#include "KnownPayDays.h"

#include <Dataset.h>

#include <algorithm>

namespace perennia {

KnownPayDays KnownPayDays::FromHistory(const Dataset &aHistory)
{
    KnownPayDays known;
    const int ticker = aHistory.FieldIndex("ticker");
    const int exDay = aHistory.FieldIndex("ex_day");
    const int payDay = aHistory.FieldIndex("pay_day");
    // Without any one of the three columns no row can be read, so an empty set is returned.
    if (ticker < 0 || exDay < 0 || payDay < 0)
        return known;
    for (std::size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Dataset::Record &record = aHistory.RecordAt(i);
        const auto *symbol = std::get_if<TextValue>(&record[static_cast<std::size_t>(ticker)]);
        const auto *ex = std::get_if<Date>(&record[static_cast<std::size_t>(exDay)]);
        const auto *pay = std::get_if<Date>(&record[static_cast<std::size_t>(payDay)]);
        // Rows whose cells hold another kind of value, such as an empty date, are skipped.
        if (symbol != nullptr && ex != nullptr && pay != nullptr)
            known.Add(*symbol, *ex, *pay);
    }
    return known;
}

void KnownPayDays::Add(std::string_view aTicker, Date aExDay, Date aPayDay)
{
    // A day count of 0 is taken as no date.
    if (aExDay.day == 0 || aPayDay.day == 0)
        return;
    Symbol &symbol = symbols_[std::string(aTicker)];
    // A repeated ex-date replaces the stored pay date, and its gap is added once more.
    symbol.payDayOfExDay[aExDay.day] = aPayDay;
    // A pay date before its ex-date is a slip in the data, no gap to learn from.
    if (aPayDay >= aExDay)
        symbol.gaps.push_back(aPayDay.day - aExDay.day);
}

Date KnownPayDays::PayDayFor(std::string_view aTicker, Date aExDay) const
{
    const auto found = symbols_.find(std::string(aTicker));
    if (found == symbols_.end())
        return aExDay;
    const Symbol &symbol = found->second;
    if (const auto stored = symbol.payDayOfExDay.find(aExDay.day); stored != symbol.payDayOfExDay.end())
        return stored->second;
    if (symbol.gaps.empty())
        return aExDay;
    // nth_element reorders, so it works on a copy of the const list. With an even count it takes
    // the upper middle: gaps {10, 14, 21, 30} give index 2, which is 21 days, so ex day 100 yields
    // pay day 121.
    std::vector<int32_t> gaps = symbol.gaps;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return Date{aExDay.day + *middle};
}

} // namespace perennia
