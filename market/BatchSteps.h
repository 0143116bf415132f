#pragma once

#include "BatchEngine.h"
#include "DividendReader.h"
#include "FinancialInfoReader.h"
#include "PriceReader.h"

namespace perennia {

class Clock;
class Dataset;
class ExchangeRates;
class Interaction;

// The readers a batch's workers fetch through: prices, dividends and company figures, all from the same
// source addresses and services.
struct MarketReaders
{
    // aInteraction shows the busy cursor during lookups made for the main thread; it may be null.
    MarketReaders(const HttpClientFactory &aClients, const SourceAddresses &aSources, ExchangeRates &aRates,
                  const Clock &aClock, Interaction *aInteraction = nullptr);

    PriceReader prices;
    DividendReader dividends;
    FinancialInfoReader info;
};

// The worker steps of the running program and of the command-line tool: price, latest dividend, whole
// history and financial info through aReaders. When a batch starts, the dividend reader takes the pay
// dates aHistory (cdsDividendHistory) holds, for the services that give ex-dates only. aReaders and
// aHistory must outlive every batch that runs with these steps.
WorkerSteps MakeWorkerSteps(MarketReaders &aReaders, const Dataset &aHistory);

} // namespace perennia
