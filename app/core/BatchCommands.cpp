/*
 * Turns each batch command into a plan and starts it on the batch engine, re-downloads dividend
 * history for one row or for a list of warned symbols, and picks the dashboard page a finished
 * batch refreshes.
 */
#include "BatchCommands.h"

#include <BatchEngine.h>
#include <Dataset.h>
#include <GridView.h>
#include <HistoryRedownload.h>
#include <Workspace.h>

namespace perennia {

// Both history commands share one plan. Example: ScreenerFinancialInfo gives the screener list in
// FinancialInfo mode, keeps the find text and sends the portfolio's symbols. A value outside the
// enum falls to the default plan: portfolio list, Prices, nothing cleared.
BatchCommandPlan PlanOf(BatchCommand aCommand)
{
    switch (aCommand) {
    case BatchCommand::UpdatePricesNow:
        return {false, BatchMode::Prices, true, false};
    case BatchCommand::UpdateDividends:
        return {false, BatchMode::Dividends, true, false};
    case BatchCommand::RetrieveHistory:
    case BatchCommand::DownloadPortfolioHistory:
        return {false, BatchMode::History, true, false};
    case BatchCommand::UpdatePriceDividends:
        return {false, BatchMode::PricesAndDividends, false, false};
    case BatchCommand::ScreenerPriceDividends:
        return {true, BatchMode::PricesAndDividends, false, false};
    case BatchCommand::ScreenerFinancialInfo:
        return {true, BatchMode::FinancialInfo, false, true};
    }
    return {};
}

bool RunBatchCommand(BatchCommand aCommand, BatchEngine &aEngine, Workspace &aWorkspace, GridView &aPortfolio,
                     GridView &aScreener, Interaction &aInteraction)
{
    const BatchCommandPlan plan = PlanOf(aCommand);
    GridView &list = plan.screener ? aScreener : aPortfolio;
    // The filter is cleared only while no batch runs, so a command refused because the engine is
    // busy leaves the list as it was.
    if (plan.clearFindText && !aEngine.Processing())
        list.SetFindText({});
    Dataset *target = aEngine.PrepareProcess(plan.screener, list, aInteraction);
    if (target == nullptr)
        return false;
    aEngine.Start(plan.mode, {}, *target,
                  plan.withPortfolioSymbols ? GetPortfolioSymbols(aWorkspace.cds) : "");
    return true;
}

bool RedownloadHistoryOfCurrentRow(Dataset &aList, BatchEngine &aEngine, Workspace &aWorkspace,
                                   Interaction &aInteraction)
{
    // An empty list has no current record to read a ticker from.
    if (aList.RecordCount() == 0)
        return false;
    const std::string ticker = aList.AsString("ticker");
    if (ticker.empty())
        return false;
    return ClearAndRedownloadDivHistory(ticker, false, aEngine, aWorkspace, aInteraction);
}

std::size_t RecheckWarnings(const std::vector<std::string> &aSymbols, BatchEngine &aEngine,
                            Workspace &aWorkspace, Interaction &aInteraction,
                            const std::function<void()> &aWaitForBatch)
{
    std::size_t ran = 0;
    for (const std::string &symbol : aSymbols) {
        // A failure while the engine is busy means another batch holds it, so the round stops; any
        // other failure skips only that symbol. Example: for A, B, C with B failing and no batch
        // running, A and C run and 2 is returned.
        if (!ClearAndRedownloadDivHistory(symbol, true, aEngine, aWorkspace, aInteraction)) {
            if (aEngine.Processing())
                break;
            continue;
        }
        // Waiting here keeps the next symbol's start from finding the engine still busy with this
        // one.
        aWaitForBatch();
        ++ran;
    }
    return ran;
}

std::optional<int> PageToRefreshAfterBatch(BatchMode aMode, int aShownPage, bool aScreenerShown,
                                           bool aStartingUp)
{
    constexpr int overview = 0;
    constexpr int dividendsHistory = 2;
    switch (aMode) {
    case BatchMode::Prices:
    case BatchMode::Dividends:
    case BatchMode::PricesAndDividends:
        // Example: Prices with page 0 shown, screener hidden and start-up over gives 0; the same
        // batch during start-up gives nullopt.
        if (aShownPage == overview && !aScreenerShown && !aStartingUp)
            return overview;
        return std::nullopt;
    case BatchMode::History:
        if (aShownPage == dividendsHistory)
            return dividendsHistory;
        return std::nullopt;
    case BatchMode::FinancialInfo:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace perennia
