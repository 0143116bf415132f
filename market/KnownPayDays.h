#pragma once

#include <Value.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace perennia {

class Dataset;

// The pay dates the dividend history already holds, for the services that give only ex-dates (the chart
// service). A snapshot taken on the main thread before a batch, read by its workers without a lock.
//
// The pay date of a dividend is the stored one when the history knows the symbol's dividend of that
// ex-date; otherwise the ex-date plus the symbol's usual gap (the median of pay date minus ex-date over
// its stored dividends, worked out on each call so that workers share the snapshot without a lock); for
// a symbol the history does not know, the ex-date itself, as the Yahoo Finance
// download always gave it.
class KnownPayDays
{
public:
    // The rows of a dividend history (ticker, ex_day, pay_day) that its filter shows, read without moving
    // its cursor: taken while no filter is set it holds every dividend.
    static KnownPayDays FromHistory(const Dataset &aHistory);

    void Add(std::string_view aTicker, Date aExDay, Date aPayDay);
    Date PayDayFor(std::string_view aTicker, Date aExDay) const;

private:
    struct Symbol
    {
        std::unordered_map<int32_t, Date> payDayOfExDay;
        std::vector<int32_t> gaps;
    };
    std::unordered_map<std::string, Symbol> symbols_;
};

} // namespace perennia
