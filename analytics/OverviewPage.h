#pragma once

#include "DividendHistory.h"

#include <Value.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class DividendIndex;
class TransactionIndex;
class GridView;
class Workspace;

// What the overview page is built from. The builder reads the workspace's cds, cdsDividendHistory,
// cdsPurchaseHistory and cdsScreener and fills its cdsInvestments and cdsPortfolioGrowth; it neither
// filters nor moves any of them.
struct OverviewSources
{
    Workspace &workspace;
    const GridView &myAssets; // the holdings taken part are the rows this list shows
    const Clock &clock;
    AmountConverter convert; // GetAmountAfterER: dollars into `currency` at a day
    std::string currency;    // the dashboard currency, e.g. "USD"
    bool gross = false;      // the page's "Gross" box: dividends before each holding's tax
    int dateFormat = 0;      // the user's short date format (0 dd/mm/yyyy, 1 mm/dd/yyyy, 2 yyyy/mm/dd)
    double customGrowth = 0; // the user's own growth figure, for CalculateDivIncrease
    // The history by symbol as its owner keeps it (HoldingCalculator::Dividends()), built once for many
    // builds; without one, each build makes its own.
    DividendIndex *dividends = nullptr;
    // The progress window's status line, told each step of the build as it starts; may be empty.
    std::function<void(std::string_view)> progress = {};
    // Fills the page's activity cards (cdsActivityReport) with the last 30 days; the activity report
    // belongs to the holdings layer, so the caller supplies it. Empty: the cards are left as they are.
    std::function<void()> generateActivityReport = {};
    // The purchase history by symbol as its owner keeps it (HoldingCalculator::Transactions()); without
    // one, each build makes its own.
    TransactionIndex *transactions = nullptr;
};

// The working figures of one build, in the dashboard currency except Commissions and CostBasis (dollars).
// I5 and I10 are the portfolio's average yearly dividend increases over 5 and 10 years, in percent.
struct OverviewFigures
{
    double next365 = 0;
    double thisYear = 0;
    double tilEoy = 0;
    double nextYear = 0;
    double received = 0;
    double lastYear = 0;
    double twoYearsAgo = 0;
    double commissions = 0;
    double costBasis = 0;
    double i5 = 0;
    double i10 = 0;
};

// The lines of the "Warnings", "Increases" and "Expected" tabs, in the order the lists show them:
// warnings and increases newest date first, expected increases oldest first.
struct OverviewLists
{
    std::vector<std::string> warnings;
    std::vector<std::string> increases;
    std::vector<std::string> expected;
};

struct OverviewPage
{
    OverviewFigures figures;
    OverviewLists lists;
    std::string projectionCaption; // the caption of the projection chart's tab
};

// The overview page build without its windows: the activity cards of the last 30 days, the three lists, the
// income figures from the dividend history of the holdings the My Assets list shows (recorded payments with
// the shares held before their ex-day, projected ones from each holding's newest regular dividend with
// today's shares), the investments chart and the ten-year projection. cdsInvestments and cdsPortfolioGrowth
// are emptied first; with no holding shown they stay empty and every figure is 0.
OverviewPage BuildOverviewPage(const OverviewSources &aSources);

// The three lists alone ("Re-check" needs only them): duplicates, increases, decreases, dividends that
// should have been announced, and the increases expected a year after earlier ones, from the last twelve
// months of the history of the holdings the My Assets list shows.
OverviewLists CheckDividendWarnings(const OverviewSources &aSources);

// Fills cdsPortfolioGrowth (emptied first): the two past years, this year's received and remaining
// part with its increase at the 5-year rate, and ten projected years growing at I5 then I10. Returns
// the caption of the projection chart's tab.
std::string UpdateDividendsProjection(Dataset &aGrowth, const OverviewFigures &aFigures, Date aToday);

// The symbol a line of the three lists names, for opening its stock on a double-click: the ten characters
// after the bracketed date and its blank, cut at the first blank. Empty for a line too short to hold one.
std::string SymbolOfListLine(std::string_view aLine);

// The symbols of the warning lines whose dividend history "Re-check" downloads again, in the lines'
// order, each once.
std::vector<std::string> WarningSymbols(const std::vector<std::string> &aWarnings);

// The line under the overview's import buttons: "Last imported on " and the day of the last automatic import
// of the champions list in the short date format, or "Last imported on N/A" when there has been none (a
// day at or before the settings' day 0).
std::string LastImportText(Date aLastImport, int aDateFormat);

} // namespace perennia
