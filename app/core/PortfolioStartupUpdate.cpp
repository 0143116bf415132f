#include "PortfolioStartupUpdate.h"

#include "BatchWait.h"
#include "CoreWiring.h"
#include "PendingOperations.h"

#include <BatchEngine.h>
#include <DataFolder.h>
#include <DividendCrediting.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Ports.h>
#include <Workspace.h>

#include <optional>

namespace perennia {
namespace {

std::optional<BatchMode> AutomaticMode(bool aPrices, bool aDividends)
{
    if (aPrices && aDividends)
        return BatchMode::PricesAndDividends;
    if (aDividends)
        return BatchMode::Dividends;
    if (aPrices)
        return BatchMode::Prices;
    return std::nullopt;
}

void NameUnnamedTransactions(Workspace &aWorkspace, const std::string &aName)
{
    Dataset &transactions = aWorkspace.cdsPurchaseHistory;
    transactions.First();
    if (transactions.Eof() || !transactions.AsString("portfolio").empty())
        return;
    for (size_t i = 0; i < transactions.RecordCount(); ++i) {
        transactions.MoveTo(i);
        transactions.Edit();
        transactions.Set("portfolio", aName);
        transactions.Post();
    }
    aWorkspace.Save(transactions);
}

void UpdateOnePortfolio(Workspace &aWorkspace, HoldingCalculator &aCalculator, Interaction &aInteraction,
                        const Clock &aClock, const Sleeper &aSleep, BatchEngine *aBatch,
                        const std::string &aName)
{
    aWorkspace.OpenPortfolio(aName);
    aCalculator.SetSaleCommission(PortfolioSaleCommission(aWorkspace.Portfolio()));
    const bool autoPrices = aWorkspace.Portfolio().AutoUpdatePortfolioPrice();
    const bool autoDividends = aWorkspace.Portfolio().AutoUpdateDiv();
    aInteraction.SetProgressText("Loading portfolio: " + aName);
    aInteraction.ProcessEvents();
    Dataset &holdings = aWorkspace.cds;
    holdings.EmptyDataset();
    LoadDataSetFile(aWorkspace.FileOf(holdings), holdings, aSleep);
    if (holdings.IsEmpty())
        return;
    try {
        LoadPersistentDataset(aWorkspace.FileOf(aWorkspace.cdsPurchaseHistory), aWorkspace.cdsPurchaseHistory,
                              FileTest::ValidBinFile, aSleep);
        NameUnnamedTransactions(aWorkspace, aName);

        const auto mode = AutomaticMode(autoPrices, autoDividends);
        // Every row of the portfolio: it is not the one the list shows.
        const GridView everyRow(kPortfolioGrid);
        Dataset *target
            = mode && aBatch != nullptr ? aBatch->PrepareProcess(false, everyRow, aInteraction) : nullptr;
        if (target != nullptr) {
            aWorkspace.BatchRunning = true;
            aBatch->Start(*mode, {}, *target, {});
            WaitWhileBatchRuns(
                aWorkspace, aInteraction,
                [&] {
                    return aName + ": Updating prices and/or dividends ("
                           + std::to_string(aWorkspace.ItemsRemaining.load()) + ")...";
                },
                [aBatch] { aBatch->Pump(); });
        }
        if (autoDividends)
            aCalculator.RecalculateIncomes();
        CreditReceivedDividends(aWorkspace, aCalculator, aClock);
    } catch (...) {
        aWorkspace.Save(holdings);
        holdings.EmptyDataset();
        throw;
    }
    aWorkspace.Save(holdings);
    holdings.EmptyDataset();
}

} // namespace

void UpdatePortfoliosOnStart(Workspace &aWorkspace, HoldingCalculator &aCalculator, Interaction &aInteraction,
                             const Clock &aClock, const Sleeper &aSleep, BatchEngine *aBatch)
{
    const std::string current = aWorkspace.CurrentPortfolio();
    struct Restore
    {
        Workspace &workspace;
        HoldingCalculator &calculator;
        const std::string &name;
        ~Restore()
        {
            workspace.cdsPurchaseHistory.EmptyDataset();
            workspace.cds.EmptyDataset();
            if (name.empty())
                return;
            workspace.OpenPortfolio(name);
            calculator.SetSaleCommission(PortfolioSaleCommission(workspace.Portfolio()));
        }
    } restore{aWorkspace, aCalculator, current};

    for (const std::string &name : aWorkspace.Folder().Portfolios()) {
        if (validBinFile(DataFolder::Entry(aWorkspace.Folder().PortfolioFolder(name), FileNames::kPortfolio)))
            UpdateOnePortfolio(aWorkspace, aCalculator, aInteraction, aClock, aSleep, aBatch, name);
    }
}

} // namespace perennia
