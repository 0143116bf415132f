// The shares held on a date and the income received, as every dashboard page asks for them: a portfolio
// with 2,000 transactions and a dividend history of 200,000 payments.
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <HoldingCalculator.h>
#include <Ports.h>
#include <Workspace.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace perennia {
namespace {

constexpr int kTransactions = 2'000;
constexpr int kPayments = 200'000;
constexpr int kHistorySymbols = 2'000;
const Date kStart = DateFromCivil(2010, 1, 1);

class BenchClock final : public Clock
{
public:
    DateTime NowLocal() const override { return MakeDateTime(DateFromCivil(2024, 6, 15), 12); }
    DateTime NowUtc() const override { return NowLocal(); }
};

// aSymbols symbols share the transactions; with one symbol every call walks all of them.
void FillTransactions(Dataset &aTransactions, int aSymbols)
{
    Packet packet = aTransactions.ToPacket();
    for (int i = 0; i < kTransactions; ++i)
        packet.rows.push_back({Value(int64_t{i + 1}), "S" + std::to_string(i % aSymbols), Value(10.0 + i % 7),
                               Value(100.0), Value(1.0), Value(i % 5 == 4 ? -3.0 : 10.0),
                               MakeDateTime(Date{kStart.day + i * 2}, 10), std::string("Main")});
    aTransactions.TakePacketData(std::move(packet));
}

void FillHistory(Dataset &aHistory)
{
    Packet packet = aHistory.ToPacket();
    for (int i = 0; i < kPayments; ++i)
        packet.rows.push_back({Value(int64_t{i + 1}), Date{kStart.day + i / 40},
                               Date{kStart.day + i / 40 + 20}, Value(0.25 + (i % 97) / 100.0),
                               "S" + std::to_string(i % kHistorySymbols), i % 50 == 0, Value(), Value()});
    aHistory.TakePacketData(std::move(packet));
}

void GetStocksNumber(benchmark::State &aState)
{
    const int symbols = static_cast<int>(aState.range(0));
    const BenchClock clock;
    Workspace workspace(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path());
    FillTransactions(workspace.cdsPurchaseHistory, symbols);
    HoldingCalculator calculator(workspace, clock, {});
    std::mt19937 random(7);
    std::uniform_int_distribution<int> symbol(0, symbols - 1);
    std::uniform_int_distribution<int> day(0, kTransactions * 2);
    std::vector<std::pair<std::string, DateTime>> queries;
    for (int i = 0; i < 1024; ++i)
        queries.emplace_back("S" + std::to_string(symbol(random)),
                             MakeDateTime(Date{kStart.day + day(random)}));
    size_t next = 0;
    double shares = 0;
    for (auto _ : aState) {
        const auto &[name, exDate] = queries[next++ % queries.size()];
        shares += calculator.GetStocksNumber(name, exDate);
    }
    benchmark::DoNotOptimize(shares);
}
BENCHMARK(GetStocksNumber)->Arg(50)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same question answered by filtering the history to the symbol and walking it, for comparison.
void GetStocksNumberByFilteredWalk(benchmark::State &aState)
{
    Workspace workspace(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path());
    Dataset &history = workspace.cdsPurchaseHistory;
    FillTransactions(history, 50);
    const DateTime exDate = MakeDateTime(Date{kStart.day + kTransactions});
    double shares = 0;
    for (auto _ : aState) {
        history.SetFilter("symbol='S17'");
        for (history.First(); !history.Eof(); history.Next())
            if (history.AsDateTime("buy_date") < exDate)
                shares += history.AsFloat("shares");
        history.ClearFilter();
    }
    benchmark::DoNotOptimize(shares);
}
BENCHMARK(GetStocksNumberByFilteredWalk)->Unit(benchmark::kMicrosecond);

// One holding's income: its payments (100 of them) with the shares held at each ex-day.
void CalculateIncome(benchmark::State &aState)
{
    const BenchClock clock;
    Workspace workspace(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path());
    FillTransactions(workspace.cdsPurchaseHistory, 50);
    FillHistory(workspace.cdsDividendHistory);
    HoldingCalculator calculator(workspace, clock, {});
    calculator.CalculateIncome("S17", 25); // the indexes are built once, on the first call
    int next = 0;
    double income = 0;
    for (auto _ : aState)
        income += calculator.CalculateIncome("S" + std::to_string(next++ % 50), 25);
    benchmark::DoNotOptimize(income);
}
BENCHMARK(CalculateIncome)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace perennia
