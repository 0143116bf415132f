// The dividends history grid, the two diversity pies and the gain/loss chart of a large portfolio: 500
// holdings in eleven sectors and a dividend history of 200,000 payments, a tenth of them of symbols the
// portfolio does not hold. Goal: under 50 ms each.
#include <Calendar.h>
#include <ComparisonPages.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Workspace.h>

#include "LargePortfolio.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace perennia {
namespace {

using namespace bench;

const Date kStart = DateFromCivil(2010, 1, 1);
// 550 history symbols, a tenth more than the holdings.
constexpr int kHistorySymbols = kHoldings + kHoldings / 10;

// Built once per benchmark, outside the timed loop, with the temporary folder as both workspace
// roots and the My Assets grid built from kPortfolioGrid.
struct Fixture
{
    Fixture()
        : workspace(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path())
        , myAssets(kPortfolioGrid)
    {
        Dataset &cds = workspace.cds;
        // Set before any row is appended, so CalculateHoldingFields fills the calculated fields
        // for every posted holding.
        cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
        for (int i = 0; i < kHoldings; ++i) {
            cds.Append();
            cds.Set("ticker", Symbol(i));
            // Names repeat from holding 450 on: holding 455 has the same name as holding 5.
            cds.Set("company_name", "Company " + std::to_string(i % 450));
            // i % 11 spreads the holdings over eleven sectors, 0 to 10.
            cds.Set("industry", "Sector " + std::to_string(i % 11));
            cds.Set("stocks", Value(40.0 + i % 13));
            cds.Set("price_bought", Value(20.0 + i % 37));
            cds.Set("last_price", Value(18.0 + i % 41));
            cds.Post();
        }
        Packet history = workspace.cdsDividendHistory.ToPacket();
        for (int i = 0; i < kPayments; ++i) {
            // Forty payments per ex-day: payments 0 to 39 on kStart, 40 to 79 the next day, so
            // 200,000 payments span 5,000 days.
            const Date exDay{kStart.day + i / 40};
            // Pay day is 20 days after the ex-day, every fiftieth payment is flagged, every
            // eleventh carries 2.5, and the last field is the day before the ex-day.
            history.rows.push_back({Value(int64_t{i + 1}), exDay, Date{exDay.day + 20},
                                    Value(0.25 + (i % 97) / 100.0), "S" + std::to_string(i % kHistorySymbols),
                                    i % 50 == 0, Value(i % 11 == 0 ? 2.5 : 0.0), Value(Date{exDay.day - 1})});
        }
        // The whole packet replaces the history's rows in one move instead of 200,000 appends.
        workspace.cdsDividendHistory.TakePacketData(std::move(history));
    }
    Workspace workspace;
    GridView myAssets;
};

void DividendsHistory(benchmark::State &aState)
{
    Fixture fixture;
    size_t rows = 0;
    for (auto _ : aState) {
        // Only the size is kept, to report as the rows counter.
        rows = BuildDividendsHistoryPage(fixture.workspace, fixture.myAssets).size();
        benchmark::DoNotOptimize(rows);
    }
    aState.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(DividendsHistory)->Unit(benchmark::kMillisecond);

void StocksDiversity(benchmark::State &aState)
{
    Fixture fixture;
    size_t slices = 0;
    for (auto _ : aState) {
        slices = BuildStocksDiversity(fixture.workspace.cds).size();
        benchmark::DoNotOptimize(slices);
    }
    aState.counters["slices"] = static_cast<double>(slices);
}
BENCHMARK(StocksDiversity)->Unit(benchmark::kMillisecond);

void SectorsDiversity(benchmark::State &aState)
{
    Fixture fixture;
    size_t slices = 0;
    for (auto _ : aState) {
        slices = BuildSectorsDiversity(fixture.workspace.cds).size();
        benchmark::DoNotOptimize(slices);
    }
    aState.counters["slices"] = static_cast<double>(slices);
}
BENCHMARK(SectorsDiversity)->Unit(benchmark::kMillisecond);

void GainLoss(benchmark::State &aState)
{
    Fixture fixture;
    size_t columns = 0;
    for (auto _ : aState) {
        columns = BuildGainLoss(fixture.workspace.cds).size();
        benchmark::DoNotOptimize(columns);
    }
    aState.counters["columns"] = static_cast<double>(columns);
}
BENCHMARK(GainLoss)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
