// Opening a portfolio and the All Portfolios view at full size: two portfolios of 250 holdings and 10,000
// transactions each (500 holdings, 20,000 transactions in all) and a screener of 2,000 symbols.
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Portfolios.h>
#include <Ports.h>
#include <Schema.h>
#include <Settings.h>
#include <Workspace.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;

constexpr int kHoldings = 250;
constexpr int kTransactionsEach = 10'000;
constexpr int kScreenerSymbols = 2'000;

// Both portfolios hold the same symbols, so that every holding of the second merges into one of the first.
void WritePortfolio(const fs::path &aFolder, const std::string &aName)
{
    fs::create_directories(aFolder / aName);
    auto holdings = MakeDataset("cds");
    for (int i = 0; i < kHoldings; ++i) {
        holdings->Append();
        holdings->Set("ticker", "S" + std::to_string(i));
        holdings->Set("stocks", Value(10.0 + i % 5));
        holdings->Set("price_bought", Value(20.0 + i % 11));
        holdings->Set("commissions", Value(1.0));
        holdings->Post();
    }
    SaveDataSet(*holdings, aFolder / aName / "Portfolio.bin");
    auto history = MakeDataset("cdsPurchaseHistory");
    for (int i = 0; i < kTransactionsEach; ++i) {
        history->Append();
        history->Set("symbol", "S" + std::to_string(i % kHoldings));
        history->Set("shares", Value(1.0));
        history->Set("total_price", Value(20.0));
        history->Set("buy_date", MakeDateTime(Date{730'000 + i}, 10));
        history->Set("portfolio", aName);
        history->Post();
    }
    SaveDataSet(*history, aFolder / aName / "purchasehistory.xml");
}

class BenchFolder
{
public:
    BenchFolder()
        : path_(fs::temp_directory_path() / "perennia-bench-portfolios")
    {
        fs::remove_all(path_);
        WritePortfolio(path_, "A");
        WritePortfolio(path_, "B");
    }
    ~BenchFolder() { fs::remove_all(path_); }
    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
};

void FillScreener(Dataset &aScreener)
{
    for (int i = 0; i < kScreenerSymbols; ++i) {
        aScreener.Append();
        aScreener.Set("ticker", "S" + std::to_string(i));
        aScreener.Post();
    }
}

// Switching back and forth between the two portfolios: each switch loads both files of one and fills
// the screener's shares.
void SwitchPortfolio(benchmark::State &aState)
{
    const BenchFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    workspace.OpenGlobalSettings();
    FillScreener(workspace.cdsScreener);
    HeadlessInteraction interaction;
    Portfolios portfolios(workspace, interaction, {});
    bool toA = true;
    for (auto _ : aState) {
        portfolios.SwitchTo(toA ? "A" : "B");
        toA = !toA;
    }
    benchmark::DoNotOptimize(workspace.cds.RecordCount());
}
BENCHMARK(SwitchPortfolio)->Unit(benchmark::kMillisecond);

void ShowAllPortfolios(benchmark::State &aState)
{
    const BenchFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    workspace.OpenGlobalSettings();
    FillScreener(workspace.cdsScreener);
    HeadlessInteraction interaction;
    Portfolios portfolios(workspace, interaction, {});
    portfolios.SwitchTo("A");
    for (auto _ : aState)
        portfolios.ShowAllPortfolios(true);
    if (workspace.cdsPurchaseHistory.RecordCount() != 2 * kTransactionsEach)
        aState.SkipWithError("the aggregate lacks transactions");
}
BENCHMARK(ShowAllPortfolios)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
