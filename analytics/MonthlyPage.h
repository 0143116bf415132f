#pragma once

#include "DividendHistory.h"

#include <Value.h>

#include <string>
#include <vector>

namespace perennia {

class Clock;
class Dataset;
class Workspace;

// What the monthly dividends page and the payment matrix are built from: the workspace's cds,
// cdsDividendHistory and cdsPurchaseHistory, none of which is filtered or moved by a build.
struct MonthlySources
{
    Workspace &workspace;
    const Clock &clock;
    AmountConverter convert; // GetAmountAfterER: dollars into `currency` at a day; empty: as they are
    std::string currency;    // the legend's currency picker, e.g. "USD"
    bool gross = false;      // "Gross": dividends before each holding's tax
    bool exDay = false;      // "Ex Day": payments placed at their ex-day instead of their pay day
};

// Fills cdsDivMonthlyGraph (emptied first), one row per payment of a held symbol whose date (ex-day or
// pay day by "Ex Day") lies after the first day of the month twelve months back: recorded payments from
// three months back on, with the shares held before their ex-day, as paid (on or before today) or to pay;
// then, from each holding's newest regular dividend in that window, projected payments a frequency step
// apart up to a year from today, with today's shares, converted at that dividend's date.
void BuildMonthlyPage(const MonthlySources &aSources);

// One column of the monthly chart: the sums of cdsDivMonthlyGraph's rows of one month.
struct MonthlyColumn
{
    Date month; // the first day of the month
    double paid = 0;
    double toPay = 0;
    double projected = 0;
};

// The chart's columns, oldest month first, each summing the rows whose ValueDate falls in its month.
std::vector<MonthlyColumn> MonthlyChartColumns(const Dataset &aGraph);

// A chart category: the month as "mm/yyyy".
std::string MonthCategory(Date aMonth);

} // namespace perennia
