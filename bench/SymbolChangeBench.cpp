// The symbol-change window's rewrite and the DRIP list at full size. A split reads, backs up and writes
// every portfolio that holds the symbol: here ten portfolios of 500 holdings and 20,000 transactions each,
// and a screener of 2,000 symbols. The DRIP list walks the large folder's 200,000 dividend payments.
#include "LargeFolder.h"

#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Drip.h>
#include <HoldingCalculator.h>
#include <Ports.h>
#include <Schema.h>
#include <Settings.h>
#include <SymbolChange.h>
#include <Workspace.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;

constexpr int kPortfolios = 10;

class SplitFolder
{
public:
    SplitFolder()
        : root_(fs::temp_directory_path() / ("perennia-bench-split-" + std::to_string(::getpid())))
    {
        fs::remove_all(root_);
        for (int i = 0; i < kPortfolios; ++i) {
            const fs::path portfolio = root_ / ("P" + std::to_string(i));
            fs::create_directories(portfolio);
            bench::WriteLargePortfolio(portfolio);
        }
        auto screener = MakeDataset("cdsScreener");
        for (int i = 0; i < bench::kHistorySymbols; ++i) {
            screener->Append();
            screener->Set("ticker", "S" + std::to_string(i));
            screener->Set("company_name", "S" + std::to_string(i) + " Inc.");
            screener->Set("stocks", Value(10.0));
            screener->Post();
        }
        SaveDataSet(*screener, root_ / std::string(FileNames::kScreener));
        GlobalSettings(root_, root_).SetLastPortfolio("P0");
    }
    SplitFolder(const SplitFolder &) = delete;
    SplitFolder &operator=(const SplitFolder &) = delete;
    ~SplitFolder() { fs::remove_all(root_); }
    const fs::path &Root() const { return root_; }

private:
    fs::path root_;
};

// A 2-for-1 split of one holding in all ten portfolios, then back, each a whole rewrite: the files read,
// every changed portfolio backed up, the screener, holdings and transactions written together.
void SplitAcrossTenPortfolios(benchmark::State &aState)
{
    const SplitFolder folder;
    Workspace workspace(folder.Root(), folder.Root());
    workspace.OpenGlobalSettings();
    workspace.OpenPortfolio("P0");
    LoadDataSetFile(folder.Root() / std::string(FileNames::kScreener), workspace.cdsScreener);
    SymbolChangeRequest request{"S7", "S7", true, 1, 2, {"S7 Inc.", "Industrials", REGULAR}, 0};
    size_t files = 0;
    for (auto _ : aState) {
        files = ApplySymbolChange(workspace, request, DateFromCivil(2024, 6, 15)).size();
        std::swap(request.ratioFrom, request.ratioTo);
    }
    if (files != 1 + 2 * kPortfolios)
        aState.SkipWithError("the split did not rewrite every portfolio");
}
BENCHMARK(SplitAcrossTenPortfolios)->Unit(benchmark::kMillisecond);

// Opening the DRIP window on the large folder: the last year's payments among 200,000 dividends.
void BuildDripListOfTheLargeFolder(benchmark::State &aState)
{
    const bench::BenchFolder &folder = bench::BenchFolder::Shared(true);
    Workspace workspace(folder.Root(), folder.Root());
    workspace.OpenGlobalSettings();
    workspace.OpenPortfolio("Income");
    LoadDataSetFile(workspace.FileOf(workspace.cds), workspace.cds);
    LoadDataSetFile(workspace.FileOf(workspace.cdsPurchaseHistory), workspace.cdsPurchaseHistory);
    LoadDataSetFile(folder.Root() / std::string(FileNames::kDividendHistory), workspace.cdsDividendHistory);
    const DayShiftedClock clock(DateFromCivil(2024, 6, 15));
    HoldingCalculator calculator(workspace, clock, [](double, double) { return 0.0; });
    auto drip = MakeDripDataset();
    for (auto _ : aState)
        BuildDripList(workspace, calculator, DateFromCivil(2024, 6, 15), *drip);
    if (drip->RecordCount() == 0)
        aState.SkipWithError("the list is empty");
}
BENCHMARK(BuildDripListOfTheLargeFolder)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
