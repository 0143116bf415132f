#include "BatchCommands.h"

#include <BatchEngine.h>
#include <GridView.h>
#include <Workspace.h>

namespace perennia {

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
    if (plan.clearFindText && !aEngine.Processing())
        list.SetFindText({});
    Dataset *target = aEngine.PrepareProcess(plan.screener, list, aInteraction);
    if (target == nullptr)
        return false;
    aEngine.Start(plan.mode, {}, *target,
                  plan.withPortfolioSymbols ? GetPortfolioSymbols(aWorkspace.cds) : "");
    return true;
}

} // namespace perennia
