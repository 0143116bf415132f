// The planning calculators over a large portfolio: 500 holdings, 20,000 transactions and a dividend history
// of 200,000 payments of those holdings. Goal: under 50 ms a run of each.
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <ListColumns.h>
#include <PlanningCalculators.h>
#include <Ports.h>
#include <Schema.h>
#include <SymbolIndexes.h>
#include <Workspace.h>

#include "LargeDatasets.h"
#include "LargePortfolio.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace perennia {
namespace {

using namespace bench;

// The data spans from kStart up to kToday, which the fixture's clock also uses as now.
const Date kStart = DateFromCivil(2010, 1, 1);
const Date kToday = DateFromCivil(2024, 6, 15);

// Payments 40 a day from 2010 up to today, so that the last twelve months hold recent ones of every holding.
void FillPortfolio(Workspace &aWorkspace)
{
    Dataset &cds = aWorkspace.cds;
    // Yields cycle 1 to 5 with i % 5, and tags alternate between Growth and Income.
    FillLargeHoldings(cds, [](Dataset &aHoldings, int i) {
        aHoldings.Set("dividend_yield", Value(1.0 + i % 5));
        aHoldings.Set("tag", std::string(i % 2 == 0 ? "Growth" : "Income"));
    });
    // One cash holding beside the stocks, marked with stock type CASH.
    cds.Append();
    cds.Set("ticker", std::string("USD"));
    cds.Set("company_name", std::string("US Dollar"));
    cds.Set("industry", std::string("Cash"));
    cds.Set("stock_type", Value(int64_t{CASH}));
    cds.Set("stocks", Value(1.0));
    cds.Set("price_bought", Value(1000.0));
    cds.Set("last_price", Value(1000.0));
    cds.Post();
    Packet transactions = aWorkspace.cdsPurchaseHistory.ToPacket();
    // Four transactions a day from kStart (day i / 4); the sixth field is -2.0 on every ninth row
    // and 10.0 otherwise.
    for (int i = 0; i < kTransactions; ++i)
        transactions.rows.push_back({Value(int64_t{i + 1}), Symbol(i), Value(30.0), Value(300.0), Value(1.0),
                                     Value(i % 9 == 8 ? -2.0 : 10.0),
                                     MakeDateTime(Date{kStart.day + i / 4}, 10), std::string("Main")});
    aWorkspace.cdsPurchaseHistory.TakePacketData(std::move(transactions));
    const int days = kToday.day - kStart.day;
    Packet history = aWorkspace.cdsDividendHistory.ToPacket();
    for (int i = 0; i < kPayments; ++i) {
        // Ex-days are spread evenly from kStart to kToday; the product is formed in 64 bits so
        // that i × days cannot overflow int32. Every 50th payment is flagged true, and amounts
        // cycle through 0.25 to 1.21.
        const Date exDay{kStart.day + static_cast<int32_t>(static_cast<int64_t>(i) * days / kPayments)};
        history.rows.push_back({Value(int64_t{i + 1}), exDay, Date{exDay.day + 20},
                                Value(0.25 + (i % 97) / 100.0), Symbol(i), i % 50 == 0, Value(0.0), Value()});
    }
    aWorkspace.cdsDividendHistory.TakePacketData(std::move(history));
}

struct Fixture
{
    Fixture() { FillPortfolio(workspace); }
    CalculatorSources Sources(DividendIndex *aDividends)
    {
        // The conversion passes amounts through unchanged, so no exchange rates are needed.
        return {workspace, myAssets, clock,
                [](double aAmount, DateTime, std::string_view, bool) { return aAmount; }, aDividends};
    }

    const BenchClock clock{kToday};
    // Declared after clock and before myAssets; FillPortfolio in the constructor body runs once
    // all three exist.
    Workspace workspace{std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path()};
    const GridView myAssets{kPortfolioGrid};
};

// Time to freedom in "Worth" mode with a target ten years or so away, with the history's index kept as the
// program keeps it.
void TimeToFreedomWorth(benchmark::State &aState)
{
    Fixture fixture;
    DividendIndex dividends(fixture.workspace.cdsDividendHistory);
    const CalculatorSources sources = fixture.Sources(&dividends);
    // The current worth is worked out once, outside the loop; the target is 500,000 above it.
    const double current = TimeToFreedomCurrent(sources, FreedomMode::Worth, 0, 0, false).value;
    for (auto _ : aState) {
        const CalculatorResult result
            = RunTimeToFreedom(sources, {FreedomMode::Worth, current, current + 500'000, 5, 0}, nullptr);
        benchmark::DoNotOptimize(result.months);
    }
    // One more untimed run records the month count as a counter.
    aState.counters["months"]
        = RunTimeToFreedom(sources, {FreedomMode::Worth, current, current + 500'000, 5, 0}, nullptr).months;
}
BENCHMARK(TimeToFreedomWorth)->Unit(benchmark::kMillisecond);

void PortfolioBalance(benchmark::State &aState)
{
    Fixture fixture;
    const CalculatorSources sources = fixture.Sources(nullptr);
    // Arguments 0, 1 and 2 run the three balance modes in turn.
    const auto mode = static_cast<BalanceMode>(aState.range(0));
    for (auto _ : aState)
        benchmark::DoNotOptimize(RunPortfolioBalance(sources, mode).lines.size());
}
BENCHMARK(PortfolioBalance)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void WhenCanIPurchase(benchmark::State &aState)
{
    Fixture fixture;
    DividendIndex dividends(fixture.workspace.cdsDividendHistory);
    const CalculatorSources sources = fixture.Sources(&dividends);
    for (auto _ : aState)
        benchmark::DoNotOptimize(RunWhenCanIPurchase(sources, 500'000).months);
}
BENCHMARK(WhenCanIPurchase)->Unit(benchmark::kMillisecond);

void DividendsOfAYear(benchmark::State &aState)
{
    Fixture fixture;
    const CalculatorSources sources = fixture.Sources(nullptr);
    // No dividend index is passed here.
    for (auto _ : aState)
        benchmark::DoNotOptimize(DividendsForYear(sources, 2020, 0));
}
BENCHMARK(DividendsOfAYear)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
