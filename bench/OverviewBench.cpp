// The overview page build of a large portfolio: 500 holdings, 20,000 transactions and a dividend history
// of 200,000 payments of those holdings. Goal: under 50 ms a build.
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <OverviewPage.h>
#include <Ports.h>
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

const Date kStart = DateFromCivil(2010, 1, 1);

const Date kToday = DateFromCivil(2024, 6, 15);

void FillPortfolio(Workspace &aWorkspace)
{
    FillLargeHoldings(aWorkspace.cds);
    Packet transactions = aWorkspace.cdsPurchaseHistory.ToPacket();
    for (int i = 0; i < kTransactions; ++i)
        transactions.rows.push_back({Value(int64_t{i + 1}), Symbol(i), Value(30.0), Value(300.0), Value(1.0),
                                     Value(i % 9 == 8 ? -2.0 : 10.0),
                                     MakeDateTime(Date{kStart.day + i / 4}, 10), std::string("Main")});
    aWorkspace.cdsPurchaseHistory.TakePacketData(std::move(transactions));
    // 40 payments a day from 2010 into the autumn of 2023, and a few announced ones ahead of today.
    FillLargeHistory(aWorkspace.cdsDividendHistory, kStart);
}

// The large portfolio and what a build of its overview reads.
struct Fixture
{
    Fixture() { FillPortfolio(workspace); }
    OverviewSources Sources(DividendIndex *aDividends = nullptr)
    {
        return {workspace, myAssets,
                clock,     [](double aAmount, DateTime, std::string_view, bool) { return aAmount; },
                "USD",     false,
                0,         0,
                aDividends};
    }

    const BenchClock clock{kToday};
    Workspace workspace{std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path()};
    const GridView myAssets{kPortfolioGrid};
};

void BuildOverview(benchmark::State &aState)
{
    Fixture fixture;
    const OverviewSources sources = fixture.Sources();
    for (auto _ : aState) {
        const OverviewPage page = BuildOverviewPage(sources);
        benchmark::DoNotOptimize(page.figures.received);
    }
}
BENCHMARK(BuildOverview)->Unit(benchmark::kMillisecond);

// The build as the program runs it again and again: the history's index by symbol is the one the program
// keeps, made again only when the history changes.
void BuildOverviewWithKeptIndex(benchmark::State &aState)
{
    Fixture fixture;
    DividendIndex dividends(fixture.workspace.cdsDividendHistory);
    const OverviewSources sources = fixture.Sources(&dividends);
    for (auto _ : aState) {
        const OverviewPage page = BuildOverviewPage(sources);
        benchmark::DoNotOptimize(page.figures.received);
    }
}
BENCHMARK(BuildOverviewWithKeptIndex)->Unit(benchmark::kMillisecond);

// The parts of the build, to see where its time goes: the three lists, the portfolio's average
// increase over ten years (the build asks for 10 and 5 years), and making the history's index by symbol,
// which a build without a kept index pays once.
void OverviewParts(benchmark::State &aState)
{
    Fixture fixture;
    const OverviewSources sources = fixture.Sources();
    Workspace &workspace = fixture.workspace;
    const DivIncreaseSources increase{workspace.cdsDividendHistory,
                                      workspace.cdsScreener,
                                      workspace.cds,
                                      fixture.myAssets,
                                      fixture.clock,
                                      0,
                                      nullptr};
    for (auto _ : aState) {
        if (aState.range(0) == 0) {
            benchmark::DoNotOptimize(CheckDividendWarnings(sources).warnings.size());
        } else if (aState.range(0) == 1) {
            benchmark::DoNotOptimize(CalculateDivIncrease(increase, 10, ""));
        } else {
            DividendIndex dividends(workspace.cdsDividendHistory);
            benchmark::DoNotOptimize(dividends.PaymentsOf("S0").size());
        }
    }
}
BENCHMARK(OverviewParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
