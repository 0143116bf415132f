/*
 * Builds the worker steps a batch runs from one set of readers. MarketReaders constructs the
 * price, dividend and financial-info readers over the same clients, source addresses and exchange
 * rates. MakeWorkerSteps wraps each reader call in a WorkerSteps function that holds the readers
 * by reference. Its prepare step rebuilds the dividend reader's known pay days from the history
 * dataset each time a batch starts.
 */
#include "BatchSteps.h"

#include "KnownPayDays.h"

#include <memory>

namespace perennia {

MarketReaders::MarketReaders(const HttpClientFactory &aClients, const SourceAddresses &aSources,
                             ExchangeRates &aRates, const Clock &aClock, Interaction *aInteraction)
    : prices(aClients, aSources, aRates, aInteraction)
    , dividends(aClients, aSources, aRates, aClock)
    , info(aClients, aSources, aRates, aClock, aInteraction)
{}

WorkerSteps MakeWorkerSteps(MarketReaders &aReaders, const Dataset &aHistory)
{
    WorkerSteps steps;
    steps.price = [&aReaders](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        GetPriceForTicker(aReaders.prices, aTask.ticker, aSet.process, aSet.processLock);
    };
    steps.latestDividend = [&aReaders](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        GetDivForTicker(aReaders.dividends, aTask, aSet);
    };
    steps.history = [&aReaders](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        GetDivHistoryForTicker(aReaders.dividends, aTask, aSet);
    };
    steps.financialInfo = [&aReaders](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        // The financial-info step is the only one handed all three readers.
        UpdateFinancialInfo(aReaders.info, aReaders.dividends, aReaders.prices, aTask, aSet);
    };
    steps.prepare = [&aReaders, &aHistory] {
        aReaders.dividends.SetKnownPayDays(
            std::make_shared<const KnownPayDays>(KnownPayDays::FromHistory(aHistory)));
    };
    return steps;
}

} // namespace perennia
