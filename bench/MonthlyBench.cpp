// The monthly dividends page, the payment matrix and the activity report of the last 30 days, of a large
// portfolio: 500 holdings, 20,000 transactions and a dividend history of 200,000 payments of those
// holdings, seen on a day within the history so that the twelve-month window is full. Goal: under 50 ms
// each.
#include <ActivityReport.h>
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <HoldingCalculator.h>
#include <MonthlyPage.h>
#include <PaymentMatrix.h>
#include <Ports.h>
#include <Workspace.h>

#include "LargePortfolio.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace perennia {
namespace {

using namespace bench;

const Date kStart = DateFromCivil(2010, 1, 1);

// 40 payments a day from 2010 reach into the autumn of 2023: on 1 September 2023 the window of twelve
// months back holds some 14,000 of them and a few are still to be paid.
const Date kToday = DateFromCivil(2023, 9, 1);

void FillPortfolio(Workspace &aWorkspace)
{
    Dataset &cds = aWorkspace.cds;
    for (int i = 0; i < kHoldings; ++i) {
        cds.Append();
        cds.Set("ticker", i % 25 == 0 ? "LON:" + Symbol(i) : Symbol(i));
        cds.Set("company_name", "Company " + std::to_string(i));
        cds.Set("stocks", Value(40.0 + i % 13));
        cds.Set("tax", Value(i % 3 == 0 ? 25.0 : 15.0));
        cds.Set("dividend_frequency", Value(int64_t{i % 7 == 0 ? 12 : 4}));
        cds.Post();
    }
    const auto symbol = [](int aIndex) {
        return aIndex % 25 == 0 ? "LON:" + Symbol(aIndex) : Symbol(aIndex);
    };
    Packet transactions = aWorkspace.cdsPurchaseHistory.ToPacket();
    for (int i = 0; i < kTransactions; ++i)
        transactions.rows.push_back({Value(int64_t{i + 1}), symbol(i % kHoldings), Value(30.0), Value(300.0),
                                     Value(1.0), Value(i % 9 == 8 ? -2.0 : 10.0),
                                     MakeDateTime(Date{kStart.day + i / 4}, 10), std::string("Main")});
    aWorkspace.cdsPurchaseHistory.TakePacketData(std::move(transactions));
    Packet history = aWorkspace.cdsDividendHistory.ToPacket();
    for (int i = 0; i < kPayments; ++i) {
        const Date exDay{kStart.day + i / 40};
        history.rows.push_back({Value(int64_t{i + 1}), exDay, Date{exDay.day + 20},
                                Value(0.25 + (i % 97) / 100.0), symbol(i % kHoldings), i % 50 == 0,
                                Value(i % 11 == 0 ? 2.5 : 0.0), Value(Date{exDay.day - 1})});
    }
    aWorkspace.cdsDividendHistory.TakePacketData(std::move(history));
}

struct Fixture
{
    Fixture()
        : workspace(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path())
    {
        FillPortfolio(workspace);
    }
    MonthlySources Sources()
    {
        return {workspace, clock, [](double aAmount, DateTime, std::string_view, bool) { return aAmount; },
                "USD",     false, false};
    }
    BenchClock clock{kToday};
    Workspace workspace;
};

void BuildMonthly(benchmark::State &aState)
{
    Fixture fixture;
    const MonthlySources sources = fixture.Sources();
    for (auto _ : aState) {
        BuildMonthlyPage(sources);
        benchmark::DoNotOptimize(fixture.workspace.cdsDivMonthlyGraph.RecordCount());
    }
    aState.counters["rows"] = static_cast<double>(fixture.workspace.cdsDivMonthlyGraph.RecordCount());
}
BENCHMARK(BuildMonthly)->Unit(benchmark::kMillisecond);

void BuildMatrix(benchmark::State &aState)
{
    Fixture fixture;
    const MonthlySources sources = fixture.Sources();
    for (auto _ : aState) {
        BuildPaymentMatrix(sources);
        benchmark::DoNotOptimize(fixture.workspace.cdsMatrixColoring.RecordCount());
    }
    aState.counters["cells"] = static_cast<double>(fixture.workspace.cdsMatrixColoring.RecordCount());
}
BENCHMARK(BuildMatrix)->Unit(benchmark::kMillisecond);

// What the matrix page's grid asks of every build: the footers over all rows with one kind hidden.
void MatrixFooters(benchmark::State &aState)
{
    Fixture fixture;
    BuildPaymentMatrix(fixture.Sources());
    for (auto _ : aState) {
        const MatrixCells cells(fixture.workspace.cdsMatrixColoring);
        benchmark::DoNotOptimize(
            MatrixFooterTotals(fixture.workspace.cdsMatrix, cells, {false, true, true}).total);
    }
}
BENCHMARK(MatrixFooters)->Unit(benchmark::kMillisecond);

void ActivityLast30Days(benchmark::State &aState)
{
    Fixture fixture;
    const DateTime now = fixture.clock.NowLocal();
    const ActivityCurrency currency{[](double aAmount, DateTime, std::string_view, bool) { return aAmount; },
                                    "USD"};
    for (auto _ : aState) {
        TSummaries summaries;
        GenerateActivityReport(fixture.workspace, currency, DateTime{now.msecs - 30 * kMsecsPerDay}, now,
                               summaries);
        benchmark::DoNotOptimize(summaries.divs);
    }
    aState.counters["rows"] = static_cast<double>(fixture.workspace.cdsActivityReport.RecordCount());
}
BENCHMARK(ActivityLast30Days)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
