#pragma once

#include "DividendHistory.h"

#include <Value.h>

#include <functional>
#include <string>
#include <vector>

namespace perennia {

class Clock;
class Dataset;
class Workspace;
struct HeldHolding;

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

// One payment the monthly page counts, before it is placed in a month.
struct MonthlyPayment
{
    enum class Kind { Paid, ToPay, Projected };
    Kind kind = Kind::Paid;
    const HeldHolding *holding = nullptr;
    const TextValue *ticker = nullptr; // as the dividend history spells it
    // A projected payment's days are its holding's newest regular payment's days moved on by whole steps.
    Date exDay;
    Date payDay;
    Date placed;         // the day that places it in a month: the ex-day or the pay day by "Ex Day"
    Date month;          // the first day of that month
    double shares = 0;   // held before the ex-day; today's shares for a projected one
    double perShare = 0; // dollars a share, as recorded
    double factor = 1;   // 1, or what is left after the holding's tax
    Date convertedAt;    // the day whose rate converts the amount
};

// Walks the payments the monthly page is built from, in the order it adds them: the recorded payments of
// held symbols placed after the window's start (from three months back on, with shares held), and the
// projections from each holding's newest regular payment, a frequency step apart, while their month starts
// before aProjectUntil.
void ForMonthlyPayments(const MonthlySources &aSources, Date aProjectUntil,
                        const std::function<void(const MonthlyPayment &)> &aVisit);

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
