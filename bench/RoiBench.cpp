// The ROI and Increase page builds and the money- and time-weighted returns of a large portfolio: 500
// holdings, 20,000 transactions and a dividend history of 200,000 payments of those holdings. Goals: each
// page under 50 ms a build, the returns of the portfolio and every holding under 100 ms.
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <ListColumns.h>
#include <Ports.h>
#include <Returns.h>
#include <RoiPage.h>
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
    // Purchases of 10 shares and, every ninth, a sale of 2, four a day from 2010 on.
    Packet transactions = aWorkspace.cdsPurchaseHistory.ToPacket();
    for (int i = 0; i < kTransactions; ++i) {
        const bool sale = i % 9 == 8;
        transactions.rows.push_back({Value(int64_t{i + 1}), Symbol(i), Value(30.0 + i % 17),
                                     Value(sale ? -2 * (30.0 + i % 17) : 10 * (30.0 + i % 17)), Value(1.0),
                                     Value(sale ? -2.0 : 10.0), MakeDateTime(Date{kStart.day + i / 4}, 10),
                                     std::string("Main")});
    }
    aWorkspace.cdsPurchaseHistory.TakePacketData(std::move(transactions));
    // 40 payments a day from 2010 into the autumn of 2023.
    FillLargeHistory(aWorkspace.cdsDividendHistory, kStart);
}

struct Fixture
{
    Fixture() { FillPortfolio(workspace); }

    const BenchClock clock{kToday};
    Workspace workspace{std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path()};
    GridView myAssets{kPortfolioGrid};
    // The history by symbol as the program keeps it, made again only when the history changes.
    DividendIndex dividends{workspace.cdsDividendHistory};
};

void BuildRoi(benchmark::State &aState)
{
    Fixture fixture;
    const RoiSources sources{fixture.workspace, fixture.myAssets, fixture.clock, &fixture.dividends};
    for (auto _ : aState) {
        BuildRoiPage(sources);
        benchmark::DoNotOptimize(fixture.workspace.cdsTotalReturns.RecordCount());
    }
}
BENCHMARK(BuildRoi)->Unit(benchmark::kMillisecond);

void BuildIncrease(benchmark::State &aState)
{
    Fixture fixture;
    const RoiSources sources{fixture.workspace, fixture.myAssets, fixture.clock, &fixture.dividends};
    for (auto _ : aState) {
        BuildIncreasePage(sources);
        benchmark::DoNotOptimize(fixture.workspace.cdsIncreases.RecordCount());
    }
}
BENCHMARK(BuildIncrease)->Unit(benchmark::kMillisecond);

// What the ROI page does for one period: collect the positions, then both returns of the portfolio and of
// each of the 500 holdings. The argument is the period (0 this year ... 4 all).
void Returns(benchmark::State &aState)
{
    Fixture fixture;
    const ReturnPeriod period = kReturnPeriods[static_cast<size_t>(aState.range(0))];
    for (auto _ : aState) {
        const std::vector<PositionHistory> positions
            = CollectPositions(fixture.workspace, fixture.myAssets, fixture.dividends);
        const ReturnsTable table = ComputeReturns(positions, period, kToday);
        benchmark::DoNotOptimize(table.rows.front().mwr);
    }
}
BENCHMARK(Returns)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// What `page roi` prints: the returns of all five periods from one collection of the positions, the work
// the periods share done once. Goal: under 50 ms.
void ReturnsOfEveryPeriod(benchmark::State &aState)
{
    Fixture fixture;
    for (auto _ : aState) {
        const std::vector<PositionHistory> positions
            = CollectPositions(fixture.workspace, fixture.myAssets, fixture.dividends);
        const std::vector<ReturnsTable> tables = ComputeReturns(positions, kReturnPeriods, kToday);
        benchmark::DoNotOptimize(tables.back().rows.front().twr);
    }
}
BENCHMARK(ReturnsOfEveryPeriod)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
