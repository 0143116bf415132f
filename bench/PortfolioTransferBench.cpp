// Importing a whole portfolio from text (20,000 lines of 500 symbols the screener knows: validation, the
// transactions, the derived holdings and the three files) and exporting the My Assets list of 500 holdings
// as a workbook.
#include "LargePortfolio.h"

#include <AssetTotals.h>
#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <GridWorkbook.h>
#include <ListColumns.h>
#include <PortfolioImport.h>
#include <Schema.h>
#include <Settings.h>
#include <Workspace.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using bench::kHoldings;
using bench::kTransactions;

const Date kToday = DateFromCivil(2024, 6, 15);

// Gives each run its own folder under the temp directory, named by process id, and removes the
// whole tree when the object goes out of scope.
class Folder
{
public:
    Folder()
        : path_(fs::temp_directory_path() / ("perennia-bench-transfer-" + std::to_string(::getpid())))
    {
        // Clears anything left under the same name before making the folder, so the workspace
        // never opens files from an earlier run; the "Main" subfolder is the portfolio the import
        // benchmark opens.
        fs::remove_all(path_);
        fs::create_directories(path_ / "Main");
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
};

// Puts every symbol S0 to S499 that the import text uses into the screener, so that no line needs
// a company look-up.
void FillScreener(Dataset &aScreener)
{
    for (int i = 0; i < kHoldings; ++i) {
        aScreener.Append();
        aScreener.Set("ticker", bench::Symbol(i));
        aScreener.Set("company_name", "Company " + std::to_string(i));
        aScreener.Set("industry", std::string("Industrials"));
        aScreener.Set("stock_type", Value(int64_t{REGULAR}));
        aScreener.Set("last_price", 20.0 + i % 50);
        aScreener.Set("next_dividend", 0.25);
        aScreener.Set("dividend_frequency", Value(int64_t{4}));
        aScreener.Post();
    }
}

// Newest first, as the export writes: every tenth line a sale.
std::string ImportText()
{
    std::string text;
    // Counts i down from 19,999 to 0, so the newest line comes first.
    for (int i = kTransactions; i-- > 0;) {
        // Spaces the lines three days apart and ends three days before today: i = 19,999 gives
        // today minus 3 days, and i = 0 gives today minus 60,000 days.
        const Date day{kToday.day - 3 * kTransactions + 3 * i};
        // A line looks like "S9,-2,109.25,<date>" for i = 9, where 9 % 10 == 9 makes it a sale and
        // 100 + 9 % 37 gives the price.
        text += bench::Symbol(i) + (i % 10 == 9 ? ",-2," : ",10,") + std::to_string(100 + i % 37) + ".25,"
                + FormatShortDate(day, 0) + "\n";
    }
    return text;
}

void ImportTwentyThousandLines(benchmark::State &aState)
{
    const Folder folder;
    Workspace workspace(folder.Path(), folder.Path());
    workspace.OpenGlobalSettings();
    workspace.Settings().SetLastPortfolio("Main");
    workspace.OpenPortfolio("Main");
    FillScreener(workspace.cdsScreener);
    const bench::BenchClock clock(kToday);
    const std::string text = ImportText();
    // Counts the calls to the look-up service; the screener covers every symbol, so the check
    // after the loop expects zero.
    int lookups = 0;
    const ImportServices services{workspace,
                                  clock,
                                  [&lookups](std::string_view) {
                                      ++lookups;
                                      return CompanyIdentity{};
                                  },
                                  {},
                                  {}};
    // Each iteration validates the text again and replaces the portfolio, so validation is part of
    // the timed work.
    for (auto _ : aState) {
        const ImportValidation validation = ValidateImportText(text, ImportDateFormat::DayMonthYear);
        const ImportOutcome outcome = ReplacePortfolio(services, validation.lines);
        benchmark::DoNotOptimize(outcome.imported);
    }
    // Runs once after all iterations; the counts must be exactly 500 and 20,000 however many times
    // the import ran.
    if (lookups != 0 || workspace.cds.RecordCount() != static_cast<size_t>(kHoldings)
        || workspace.cdsPurchaseHistory.RecordCount() != static_cast<size_t>(kTransactions))
        aState.SkipWithError("the import did not give 500 holdings and 20,000 transactions without look-ups");
}
BENCHMARK(ImportTwentyThousandLines)->Unit(benchmark::kMillisecond);

void ExportMyAssetsWorkbook(benchmark::State &aState)
{
    const Folder folder;
    // Builds the holdings in a stand-alone dataset rather than a workspace, with next dividend
    // dates spread over the 90 days from today.
    auto holdings = MakeDataset("cds");
    for (int i = 0; i < kHoldings; ++i) {
        holdings->Append();
        holdings->Set("ticker", bench::Symbol(i));
        holdings->Set("company_name", "Company " + std::to_string(i));
        holdings->Set("industry", std::string("Industrials"));
        holdings->Set("stocks", 10.0 + i);
        holdings->Set("price_bought", 12.5 + i % 13);
        holdings->Set("last_price", 20.0 + i % 50);
        holdings->Set("dividend_frequency", Value(int64_t{4}));
        holdings->Set("next_div_date", Date{kToday.day + i % 90});
        holdings->Post();
    }
    const ListDescription list = MyAssetsList();
    const GridView view(kPortfolioGrid);
    const fs::path file = folder.Path() / "My Assets.xlsx";
    for (auto _ : aState) {
        // Works out the footer totals inside the loop, so their cost is counted with the write.
        const FooterTotals totals = MyAssetsTotals(*holdings, view);
        WriteWorkbook(file, {ListSheet("My Assets", list, list.DefaultLayout(), *holdings, nullptr, &totals,
                                       {0, nullptr})});
    }
    // Reports the size of the workbook written by the last iteration.
    aState.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(ExportMyAssetsWorkbook)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
