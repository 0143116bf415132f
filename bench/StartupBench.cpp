// The start-up on a long-time user's data folder against an empty one: 500 holdings, 20,000 transactions
// and 200,000 dividend payments, with the steps the main window adds to the core's (the time-to-freedom
// growth). Nothing is fetched: the automatic updates are off and the web answers nothing.
#include <AssetTotals.h>
#include <Calendar.h>
#include <ConditionalFormatting.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <DividendHistory.h>
#include <ErrorReporter.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <HttpClient.h>
#include <Ports.h>
#include <Schema.h>
#include <Settings.h>
#include <StartupSequence.h>
#include <StartupWindow.h>
#include <Workspace.h>

#include "ChildProcess.h"
#include "LargeFolder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using bench::BenchFolder;

class BenchClock final : public Clock
{
public:
    DateTime NowLocal() const override { return MakeDateTime(DateFromCivil(2024, 6, 15), 12); }
    DateTime NowUtc() const override { return NowLocal(); }
};

class NoWeb final : public HttpClientFactory
{
    class Client final : public HttpClient
    {
    public:
        HttpResponse Get(const std::string &, UserAgentChoice, const ProgressHandler &) override
        {
            return {};
        }
    };

public:
    std::unique_ptr<HttpClient> NewClient() const override { return std::make_unique<Client>(); }
};

// The main window's side of the start-up, reduced to the work it hands to the core: resetting the
// calculators measures the portfolio's dividend growth over ten years.
class BenchWindow final : public StartupWindow
{
public:
    BenchWindow(Workspace &aWorkspace, const Clock &aClock, DividendIndex &aDividends)
        : workspace_(aWorkspace)
        , clock_(aClock)
        , dividends_(aDividends)
        , myAssets_(kPortfolioGrid)
    {}

    void StartMarketClock() override {}
    void AddPortfolioLink(const std::string &) override {}
    std::optional<std::string> RunOpeningWizard() override { return std::nullopt; }
    void PointWebPaneAtLandingPage() override {}
    void SetAllPortfoliosLinkVisible(bool) override {}
    void SelectPortfolioTab(const std::string &) override {}
    void LoadSettingsIntoEditors() override {}
    void ShowLastUpdateTimes() override {}
    void LoadPortfolioSettingsIntoEditors() override {}
    void ResetCalculatorChoices() override
    {
        growth_ = CalculateDivIncrease({workspace_.cdsDividendHistory, workspace_.cdsScreener, workspace_.cds,
                                        myAssets_, clock_, 0, nullptr, &dividends_},
                                       10, {});
    }
    void LoadDisplaySettingsIntoEditors() override {}
    void FillIsraeliPicker(const std::vector<std::string> &) override {}
    void ShowRateLabels(const std::vector<RateLabel> &) override {}
    void UpdateFiltersList() override {}
    void ReapplyConditionalFormatting() override { perennia::ReapplyConditionalFormatting(workspace_); }
    void RestoreGridLayouts(bool) override {}
    void FocusFirstScreenerRow() override {}
    void ShowServerMessageLink() override {}
    void ShowNewVersionLink(int) override {}
    void BuildAllPortfoliosMenu(const std::vector<std::pair<std::string, bool>> &) override {}
    void ApplyMoneyFormats() override {}
    void SelectDateFormat(int) override {}
    void ShowStartPage(int) override {}
    void KeepNormalGeometry() override {}

    double Growth() const { return growth_; }

private:
    Workspace &workspace_;
    const Clock &clock_;
    DividendIndex &dividends_;
    GridView myAssets_;
    double growth_ = 0;
};

// The whole start-up sequence with a fresh workspace, as the program runs it when it starts.
void Startup(benchmark::State &aState)
{
    const BenchFolder &folder = BenchFolder::Shared(aState.range(0) != 0);
    const BenchClock clock;
    HeadlessInteraction interaction;
    const NoWeb web;
    double growth = 0;
    for (auto _ : aState) {
        Workspace workspace(folder.Root(), folder.Root());
        HoldingCalculator calculator(workspace, clock, {});
        calculator.Attach();
        BenchWindow window(workspace, clock, calculator.Dividends());
        ErrorReporter reporter(workspace, interaction);
        StartupSequence sequence(workspace, interaction, clock, window, reporter,
                                 {calculator, web, nullptr, {}}, "Perennia");
        if (sequence.Run() != StartupSequence::Outcome::ShowWindow || sequence.Error())
            aState.SkipWithError("the start-up failed");
        growth += window.Growth();
    }
    benchmark::DoNotOptimize(growth);
}
BENCHMARK(Startup)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// The program itself, as a separate process on a screen nobody sees, started on a copy of each folder and
// ended as soon as its start-up is done: a screenshot run into a folder that cannot be made stops right
// after the start-up, before anything is drawn. Process start, libraries, the window, the exit count too.
// The figure is the wall time.
void WholeProgramStartup(benchmark::State &aState)
{
    namespace fs = std::filesystem;
    const BenchFolder &folder = BenchFolder::Shared(aState.range(0) != 0);
    // The start-up writes into its folder (the screenshot run's web addresses, the day's backups).
    const fs::path copy
        = fs::temp_directory_path() / ("perennia-bench-program-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::copy(folder.Root(), copy, fs::copy_options::recursive);
    const std::vector<std::string> line{PERENNIA_APP_PATH,
                                        "--data",
                                        copy.string(),
                                        "--today",
                                        "2024-06-15",
                                        "--screenshot",
                                        "/proc/perennia-bench-no-folder"};
    for (auto _ : aState) {
        // The screenshot run ends with 1 when it cannot make its folder; anything else is a failed start-up.
        const std::optional<bench::ChildExit> ended = bench::RunToEnd(line, {"QT_QPA_PLATFORM=offscreen"});
        if (!ended || ended->code != 1) {
            aState.SkipWithError("the program's start-up failed");
            break;
        }
    }
    fs::remove_all(copy);
}
BENCHMARK(WholeProgramStartup)
    ->ArgName("large")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The ten-year growth of the large portfolio alone, over its loaded datasets: with the index the holding
// calculations keep (built on the first call), and with an index built for each call.
void CalculateDivIncreaseOfThePortfolio(benchmark::State &aState)
{
    const BenchFolder &folder = BenchFolder::Shared(true);
    const BenchClock clock;
    Workspace workspace(folder.Root(), folder.Root());
    workspace.OpenPortfolio("Income");
    HoldingCalculator calculator(workspace, clock, {});
    calculator.Attach();
    LoadDataSetFile(folder.Root() / std::string(FileNames::kDividendHistory), workspace.cdsDividendHistory);
    LoadDataSetFile(workspace.FileOf(workspace.cds), workspace.cds);
    workspace.cds.RecalculateAll();
    const GridView myAssets(kPortfolioGrid);
    const bool kept = aState.range(0) != 0;
    const DivIncreaseSources sources{workspace.cdsDividendHistory,
                                     workspace.cdsScreener,
                                     workspace.cds,
                                     myAssets,
                                     clock,
                                     0,
                                     nullptr,
                                     kept ? &calculator.Dividends() : nullptr};
    double growth = 0;
    for (auto _ : aState)
        growth += CalculateDivIncrease(sources, 10, {});
    benchmark::DoNotOptimize(growth);
    aState.counters["growth"] = CalculateDivIncrease(sources, 10, {});
}
BENCHMARK(CalculateDivIncreaseOfThePortfolio)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
