#pragma once

#include <Value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace perennia {

class Clock;
class Dataset;
class DividendIndex;
class GridView;
class Workspace;

// What the ROI and Increase pages are built from: the holdings the My Assets list shows (its find text is
// cleared first, so every row under its filter counts), the purchase history for the shares held on a
// date and the dividend history. Neither history is filtered or moved by a build.
struct RoiSources
{
    Workspace &workspace;
    GridView &myAssets;
    const Clock &clock;
    // The history by symbol as its owner keeps it (HoldingCalculator::Dividends()); without one, each
    // build makes its own.
    DividendIndex *dividends = nullptr;
};

// Fills cdsTotalReturns (emptied first), one row per shown holding that is not cash by symbol, in the
// list's order: its net dividends received so far (paid today or earlier, with the shares held before the
// ex-day, less the holding's tax), the pay day of the oldest of them (today without any), its cost not
// yet returned by them (0 once they exceed it) and its frequency code.
void BuildRoiPage(const RoiSources &aSources);

// Fills cdsIncreases (emptied first), one row per shown holding that is not cash by symbol: the regular
// dividends per share paid in the previous calendar year (yminus1) and the year before (yminus2).
void BuildIncreasePage(const RoiSources &aSources);

// The hint of a column of the ROI chart: how much of the cost the dividends have returned and, at the
// pace so far, how long until they return all of it.
std::string RoiHint(double aIncome, double aInvested, Date aEarliestDividend, int64_t aFrequency,
                    Date aToday);

// One column of the ROI chart, in the order of cdsTotalReturns.
struct RoiColumn
{
    std::string symbol;
    double income = 0;
    double invested = 0;
    Date earliestDividend;
    int64_t frequency = 0;
};
std::vector<RoiColumn> RoiChartColumns(const Dataset &aTotalReturns);

// One pair of columns of the Increase chart, in the order of cdsIncreases.
struct IncreaseColumn
{
    std::string symbol;
    double oneYearBack = 0;
    double twoYearsBack = 0;
};
std::vector<IncreaseColumn> IncreaseChartColumns(const Dataset &aIncreases);

} // namespace perennia
