#pragma once

#include <BatchWork.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace perennia {

class BatchEngine;
class Dataset;
class GridView;
class Interaction;
class Workspace;

// The commands of the portfolio and the screener that start a batch.
enum class BatchCommand {
    UpdatePricesNow,          // settings page "Update Now": prices of the portfolio
    UpdateDividends,          // settings page "Update" under the dividend calendar
    RetrieveHistory,          // settings page "History"
    DownloadPortfolioHistory, // portfolio menu "Download history of portfolio's stocks"
    UpdatePriceDividends,     // portfolio menu "Update price/dividends"
    ScreenerPriceDividends,   // screener menu "Update price && dividends"
    ScreenerFinancialInfo,    // screener menu "Update financial info"
};

// What a command starts: on which list, in which mode, and whether it first clears the list's find text
// so that every row is shown.
struct BatchCommandPlan
{
    bool screener = false;
    BatchMode mode = BatchMode::Prices;
    bool clearFindText = false;
    bool withPortfolioSymbols = false;
};
BatchCommandPlan PlanOf(BatchCommand aCommand);

// Runs the command: clears the find text where it says so, prepares the batch from the rows the list shows
// and starts it. Returns false when a batch already runs (the engine then said so).
bool RunBatchCommand(BatchCommand aCommand, BatchEngine &aEngine, Workspace &aWorkspace, GridView &aPortfolio,
                     GridView &aScreener, Interaction &aInteraction);

// "Delete and re-download history for selected stock": ClearAndRedownloadDivHistory, asked, for the ticker
// of aList's current record (the dividend history's from the portfolio menu, the screener's from the
// screener menu). Without a current record nothing happens. Returns whether the batch started.
bool RedownloadHistoryOfCurrentRow(Dataset &aList, BatchEngine &aEngine, Workspace &aWorkspace,
                                   Interaction &aInteraction);

// The overview's "Re-check": the dividend history of each warned symbol downloaded again, quietly, one
// history batch at a time; aWaitForBatch returns once the batch it follows is over (its merge done). A batch
// that was running already ends the round after its one "wait" message. Returns how many batches ran.
std::size_t RecheckWarnings(const std::vector<std::string> &aSymbols, BatchEngine &aEngine,
                            Workspace &aWorkspace, Interaction &aInteraction,
                            const std::function<void()> &aWaitForBatch);

// The dashboard page a merged batch refreshes: after prices or dividends (modes 1 to 3) the Overview (0),
// when it is the page shown, the screener is not what is shown and the start-up is over; after a history
// download the Dividends History page (2) when it is shown. None otherwise.
std::optional<int> PageToRefreshAfterBatch(BatchMode aMode, int aShownPage, bool aScreenerShown,
                                           bool aStartingUp);

} // namespace perennia
