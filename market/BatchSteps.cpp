#include "BatchSteps.h"

#include "PriceReader.h"

namespace perennia {

WorkerSteps MakeWorkerSteps(PriceReader &aPrices)
{
    WorkerSteps steps;
    steps.price = [&aPrices](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        GetPriceForTicker(aPrices, aTask.ticker, aSet.process, aSet.processLock);
    };
    // The dividend and company readers plug in here: latestDividend (GetDivForTicker), history
    // (GetDivHistoryForTicker) and financialInfo (UpdateFinancialInfo). Until then those steps stay empty
    // and a batch of their modes fetches nothing.
    return steps;
}

} // namespace perennia
