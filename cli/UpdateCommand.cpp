/*
 * Runs one headless batch of the engine over the portfolio or the screener, then reports progress
 * and a summary to an error stream. Update picks the batch mode from the request's word and opens
 * the data folder through BatchFolder. It then loads exchange-rate history and builds the rates,
 * the readers and a holding calculator that recomputes posted holdings. After that it prepares and
 * starts the engine and drains the queued main thread until the workspace no longer reports a
 * running batch. A merge error collected during the batch is thrown only after that drain;
 * otherwise the summary and failed tickers are written and 0 is returned.
 */
#include "UpdateCommand.h"

#include "BatchFolder.h"

#include <BatchEngine.h>
#include <BatchSteps.h>
#include <Commissions.h>
#include <CurlHttpClient.h>
#include <DataFolder.h>
#include <ExchangeRateCommands.h>
#include <ExchangeRates.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Ports.h>
#include <PriceReader.h>
#include <QueuedMainThread.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <ostream>
#include <stdexcept>

namespace perennia::cli {
namespace {

// Matching is exact and case-sensitive, so "Prices" or " prices" reaches the throw below.
BatchMode ModeOf(const std::string &aWhat)
{
    if (aWhat == "prices")
        return BatchMode::Prices;
    if (aWhat == "dividends")
        return BatchMode::Dividends;
    if (aWhat == "both")
        return BatchMode::PricesAndDividends;
    if (aWhat == "history")
        return BatchMode::History;
    if (aWhat == "info")
        return BatchMode::FinancialInfo;
    throw std::runtime_error("\"" + aWhat + "\" is not one of prices, dividends, both, history, info");
}

} // namespace

int Update(const UpdateRequest &aRequest, std::ostream &aErr)
{
    const BatchMode mode = ModeOf(aRequest.what);
    BatchFolder opened(aRequest.dataFolder, aRequest.portfolio, aRequest.holder);
    Workspace &workspace = opened.Space();
    // A Tel Aviv refusal is only printed; the update still goes on.
    if (opened.TelAvivRefusal())
        aErr << *opened.TelAvivRefusal() << "\n";
    LoadExchangeRateHistory(workspace);

    const SystemClock systemClock;
    // The system clock is a local so this reference outlives every use below; a clock in the
    // request replaces it for rates, readers and calculator, but the stored-day limit just after
    // always uses the system clock's today.
    const Clock &clock = aRequest.clock != nullptr ? *aRequest.clock : systemClock;
    const CurlHttpClientFactory web(CurlOptions::FromSettings(workspace.Settings()));
    const std::unique_ptr<ExchangeRates> rates = MakeExchangeRates(workspace, web, clock, nullptr, {});
    rates->LimitStoredDays(systemClock.Today());
    MarketReaders readers(web, SourceAddresses::FromSettings(workspace.Settings()), *rates, clock);
    const CommissionPlan plan = LoadCommissionPlan(workspace.Portfolio());
    // Posting a holding recomputes its fields and the portions and saves the portfolio, as in the program.
    HoldingCalculator calculator(workspace, clock, [plan](double aStocks, double aCost) {
        return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
    });
    // Attached before the engine starts, so it is in place for every holding the batch's merge
    // posts.
    calculator.Attach();

    HeadlessInteraction interaction(&aErr);
    QueuedMainThread mainThread;
    BatchEngine engine(workspace, mainThread, MakeWorkerSteps(readers, workspace.cdsDividendHistory));
    std::string mergeError;
    // The headless merge records its error in mergeError instead of throwing, and the error is
    // raised after the drain below.
    SetHeadlessMerge(engine, workspace, clock, *rates, interaction, mergeError);

    const GridView everyRow(aRequest.screener ? kScreenerGrid : kPortfolioGrid);
    Dataset *target = engine.PrepareProcess(aRequest.screener, everyRow, interaction);
    // A null target means another batch already holds the engine.
    if (target == nullptr)
        throw std::runtime_error("A batch is already running");
    // Only the financial-info mode is given the portfolio's symbols; every other mode passes an
    // empty list.
    const std::string symbols = mode == BatchMode::FinancialInfo ? GetPortfolioSymbols(workspace.cds) : "";
    engine.Start(mode, {}, *target, symbols);
    const int total = static_cast<int>(engine.LastReport().symbols.size());
    int reported = 0;
    engine.SetDisplayChanged([&](const BatchJob *) {
        // Integer division prints once per tens bracket: with total 45, done 9 is skipped (0 ==
        // 0), done 12 prints and sets reported to 12, done 19 is skipped (1 == 1), done 20 prints.
        const int done = total - workspace.ItemsRemaining;
        if (!engine.Processing() || done / 10 == reported / 10)
            return;
        reported = done;
        aErr << done << " of " << total << " symbols done\n";
    });
    // The display callback and the merge run on this thread while queued work is drained, so
    // nothing is printed before this call.
    mainThread.DrainUntil([&workspace] { return !workspace.BatchRunning; });

    if (!mergeError.empty())
        throw std::runtime_error(mergeError);
    const BatchReport &report = engine.LastReport();
    const std::vector<std::string> failed = report.Failed();
    aErr << report.Updated() << " of " << total << " symbols updated, " << failed.size() << " failed, "
         << report.dividendsAdded << " dividends added\n";
    if (!failed.empty()) {
        aErr << "Failed:";
        for (const std::string &ticker : failed)
            aErr << " " << ticker;
        aErr << "\n";
    }
    // 0 even when some symbols failed; they appear only in the output above.
    return 0;
}

} // namespace perennia::cli
