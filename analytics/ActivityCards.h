#pragma once

#include "ValueDisplay.h"

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;

// One card of the overview's recent activity: a row of cdsActivityReport as the card shows it.
struct ActivityCard
{
    std::string symbol;
    std::string activity;
    std::string amount; // "$" and the amount, the sign of the area's currency; the amount is not converted
    std::string date;   // the day of the activity in the short date format
    bool opensStock = false; // a double-click opens the symbol's stock window: it is not cash by symbol
};

// The cards of the activity list, newest day first (rows of one day keep the list's order). The amounts
// are already in the dashboard currency when the list is made, so only their sign follows aDisplay's
// currency; with hide cents they are whole.
std::vector<ActivityCard> ActivityCards(const Dataset &aReport, const MoneyDisplay &aDisplay,
                                        int aDateFormat);

// The report window's footer: the sums of the rows' tax and commissions (empty values count nothing).
struct ActivityReportSums
{
    double tax = 0;
    double commissions = 0;
};
ActivityReportSums SumActivityReport(const Dataset &aReport);

// A double click on a row of the report window opens the stock window of its symbol unless the symbol is
// one of the eight currency codes (a cash update), compared without regard to case.
bool ActivityRowOpensStock(std::string_view aSymbol);

} // namespace perennia
