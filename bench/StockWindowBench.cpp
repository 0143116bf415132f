// The stock window and the deletion of holdings at the scale the program must feel instant at: 500 holdings,
// 20,000 transactions and 200,000 dividend payments.
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <HoldingCalculator.h>
#include <HoldingEdits.h>
#include <Ports.h>
#include <Settings.h>
#include <StockWindow.h>
#include <Workspace.h>

#include "LargePortfolio.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace perennia {
namespace {

using namespace bench;

const Date kStart = DateFromCivil(2004, 1, 1);

const Date kToday = DateFromCivil(2024, 6, 15);

// A data folder of its own with the portfolio "Main", removed at the end.
class BenchFolder
{
public:
    BenchFolder()
        : path_(std::filesystem::temp_directory_path()
                / ("perennia-bench-stocks-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path_ / "Main");
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void Fill(Workspace &aWorkspace)
{
    Packet holdings = aWorkspace.cds.ToPacket();
    Packet screener = aWorkspace.cdsScreener.ToPacket();
    for (int i = 0; i < kHoldings; ++i) {
        aWorkspace.cds.Append();
        aWorkspace.cds.Set("ticker", Symbol(i));
        aWorkspace.cds.Set("industry", "Staples");
        aWorkspace.cds.Set("stocks", 40.0);
        aWorkspace.cds.Set("price_bought", 10.0);
        aWorkspace.cds.Set("last_price", 12.0);
        aWorkspace.cds.Post();
        aWorkspace.cdsScreener.Append();
        aWorkspace.cdsScreener.Set("ticker", Symbol(i));
        aWorkspace.cdsScreener.Set("industry", "Staples");
        aWorkspace.cdsScreener.Set("dividend_frequency", int64_t{4});
        aWorkspace.cdsScreener.Post();
    }
    Packet transactions = aWorkspace.cdsPurchaseHistory.ToPacket();
    for (int i = 0; i < kTransactions; ++i)
        transactions.rows.push_back({Value(int64_t{i + 1}), Symbol(i), Value(10.0), Value(100.0), Value(1.0),
                                     Value(10.0), MakeDateTime(Date{kStart.day + i / 4}, 10),
                                     std::string("Main")});
    aWorkspace.cdsPurchaseHistory.TakePacketData(std::move(transactions));
    Packet payments = aWorkspace.cdsDividendHistory.ToPacket();
    for (int i = 0; i < kPayments; ++i)
        payments.rows.push_back({Value(int64_t{i + 1}), Date{kStart.day + i / 40},
                                 Date{kStart.day + i / 40 + 20}, Value(0.25 + (i % 97) / 100.0), Symbol(i),
                                 false, Value(), Value()});
    aWorkspace.cdsDividendHistory.TakePacketData(std::move(payments));
}

// Opening the window of one symbol (filters, footers, values, the projection) and closing it unsaved.
void OpenStockWindow(benchmark::State &aState)
{
    const BenchFolder folder;
    const BenchClock clock(kToday);
    Workspace workspace(folder.Path(), folder.Path());
    workspace.OpenGlobalSettings();
    workspace.Settings().SetLastPortfolio("Main");
    workspace.OpenPortfolio("Main");
    Fill(workspace);
    HoldingCalculator calculator(workspace, clock, {});
    int next = 0;
    for (auto _ : aState) {
        StockWindow window({workspace, clock, &calculator, nullptr}, Symbol(next++));
        benchmark::DoNotOptimize(window.Footers());
        window.CloseWithoutSaving();
    }
}
BENCHMARK(OpenStockWindow)->Unit(benchmark::kMillisecond);

// "Delete" on ten selected holdings: the holdings and their 400 transactions go, both files are written.
void DeleteTenHoldings(benchmark::State &aState)
{
    const BenchFolder folder;
    const BenchClock clock(kToday);
    Workspace workspace(folder.Path(), folder.Path());
    workspace.OpenGlobalSettings();
    workspace.Settings().SetLastPortfolio("Main");
    workspace.OpenPortfolio("Main");
    std::vector<std::string> selected;
    for (int i = 0; i < 10; ++i)
        selected.push_back(Symbol(i * 50));
    for (auto _ : aState) {
        aState.PauseTiming();
        workspace.cds.EmptyDataset();
        workspace.cdsScreener.EmptyDataset();
        Fill(workspace);
        aState.ResumeTiming();
        DeleteHoldings(workspace, selected);
    }
}
BENCHMARK(DeleteTenHoldings)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
