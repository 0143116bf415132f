#pragma once

// The holdings and the dividend history of the large portfolio, as the page and calculator benchmarks fill
// them: the same rows for every page, so that their figures can be compared.
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <HoldingCalculator.h>

#include "LargePortfolio.h"

#include <functional>

namespace perennia::bench {

// 500 holdings with shares, prices, commissions, tax and a quarterly or (every seventh) monthly frequency;
// aExtra sets what a benchmark adds to the row it is given the index of.
inline void FillLargeHoldings(Dataset &aHoldings, const std::function<void(Dataset &, int)> &aExtra = {})
{
    aHoldings.OnCalcFields = [](Dataset &aCalculated) {
        CalculateHoldingFields(aCalculated, {});
    };
    for (int i = 0; i < kHoldings; ++i) {
        aHoldings.Append();
        aHoldings.Set("ticker", Symbol(i));
        aHoldings.Set("stocks", Value(40.0 + i % 13));
        aHoldings.Set("price_bought", Value(20.0 + i % 31));
        aHoldings.Set("last_price", Value(25.0 + i % 29));
        aHoldings.Set("commissions", Value(4.95));
        aHoldings.Set("tax", Value(i % 3 == 0 ? 25.0 : 15.0));
        aHoldings.Set("dividend_frequency", Value(int64_t{i % 7 == 0 ? 12 : 4}));
        if (aExtra)
            aExtra(aHoldings, i);
        aHoldings.Post();
    }
}

// 200,000 payments of those holdings, 40 a day from aStart: every fiftieth special, every eleventh an
// increase of 2.5%.
inline void FillLargeHistory(Dataset &aHistory, Date aStart)
{
    Packet history = aHistory.ToPacket();
    for (int i = 0; i < kPayments; ++i)
        history.rows.push_back({Value(int64_t{i + 1}), Date{aStart.day + i / 40},
                                Date{aStart.day + i / 40 + 20}, Value(0.25 + (i % 97) / 100.0), Symbol(i),
                                i % 50 == 0, Value(i % 11 == 0 ? 2.5 : 0.0), Value()});
    aHistory.TakePacketData(std::move(history));
}

} // namespace perennia::bench
