#pragma once

#include "ValueDisplay.h"

#include <string>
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

} // namespace perennia
