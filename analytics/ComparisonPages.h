#pragma once

#include <DataPacket.h>
#include <Value.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace perennia {

class Dataset;
class DividendIndex;
class GridView;
class Workspace;

// One row of the "Dividends History" grid: a payment of cdsDividendHistory with the two values the grid
// derives for it.
struct HistoryGridRow
{
    std::string ticker;
    Date exDay; // day 0 when the history has none
    Date payDay;
    double amount = 0; // per share, dollars
    bool special = false;
    std::optional<double> increase;
    bool inSelectedPortfolio = false; // the symbol is one of the rows the My Assets list shows
    bool cut = false;                 // lower than the symbol's next older payment, which was a regular one
};

// The "Dividends History" page: every payment of the history in the grid's order, grouped first by "In
// selected portfolio" ("Yes" before "No"), then by symbol (ascending, without regard to letter case),
// newest ex-day first inside a symbol (ties in the history's own order). Clears the My Assets list's find
// text first, since the grid marks the symbols that list shows. The history is read in one walk; neither
// its filter nor its cursor is touched.
std::vector<HistoryGridRow> BuildDividendsHistoryPage(Workspace &aWorkspace, GridView &aMyAssets);

// A slice of a diversity pie.
struct PieSlice
{
    std::string name;    // the company name, sector or symbol the slice sums
    std::string legend;  // the legend entry: names of 30 characters or more cut to 30 followed by "..."
    double value = 0;    // the sum of total_current_value, dollars
    double percent = 0;  // the share of the pie, in percent
    std::string caption; // the slice's caption, the share as "0.00%"
};

// "Stocks Diversity": total_current_value of every holding of cds summed by company_name, in ascending
// order of the names without regard to letter case. A pie cannot draw a share that is not above zero, so
// holdings worth nothing or less (an overdrawn cash balance) are left out of the slices and of the whole
// the shares are taken of.
std::vector<PieSlice> BuildStocksDiversity(const Dataset &aHoldings);

// A slice of the sectors pie with the slices it drills down into: its symbols, each a share of the sector.
struct SectorSlice
{
    PieSlice sector;
    std::vector<PieSlice> symbols;
};

// "Sectors Diversity": total_current_value summed by industry (ascending), each sector drilling down into
// its tickers (ascending). Holdings worth nothing or less are left out, as on the stocks pie, so that a
// sector is the sum of the slices it drills down into.
std::vector<SectorSlice> BuildSectorsDiversity(const Dataset &aHoldings);

// One column of the Gain/Loss chart.
struct GainLossColumn
{
    std::string ticker;
    double percent = 0;  // percent_change
    std::string caption; // ",0.00%"
    int sign = 0;        // of the value rounded to cents: 1 drawn in the positive colour, -1 in the negative
};

// "Gain/Loss": one column per holding of cds with a percent_change (a holding without one has no cost to
// compare with), lowest first; equal values keep the order of cds.
std::vector<GainLossColumn> BuildGainLoss(const Dataset &aHoldings);

// The pages as the headless twin prints them: named tables whose rows follow the pages' order.
using PageTable = std::pair<std::string, Packet>;
PageTable DividendsHistoryTable(const std::vector<HistoryGridRow> &aRows);
PageTable StocksDiversityTable(const std::vector<PieSlice> &aSlices);
// Two tables: the sectors, then the symbols of every sector.
std::vector<PageTable> SectorsDiversityTables(const std::vector<SectorSlice> &aSlices);
PageTable GainLossTable(const std::vector<GainLossColumn> &aColumns);

} // namespace perennia
