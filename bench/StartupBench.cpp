// The start-up on a long-time user's data folder against an empty one: 500 holdings, 20,000 transactions
// and 200,000 dividend payments, with the steps the main window adds to the core's (the time-to-freedom
// growth). Nothing is fetched: the automatic updates are off and the web answers nothing.
#include <AssetTotals.h>
#include <Calendar.h>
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

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;

constexpr int kHoldings = 500;
constexpr int kTransactions = 20'000;
constexpr int kPayments = 200'000;
constexpr int kHistorySymbols = 2'000;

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
    void RestoreGridLayouts(bool) override {}
    void FocusFirstScreenerRow() override {}
    void ShowServerMessageLink() override {}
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

// A record of aDataset's fields, every one empty, to be filled by name.
class RowMaker
{
public:
    explicit RowMaker(const Dataset &aDataset)
        : dataset_(aDataset)
    {}
    std::vector<Value> Row(std::initializer_list<std::pair<std::string_view, Value>> aValues) const
    {
        std::vector<Value> row(dataset_.Fields().size());
        for (const auto &[field, value] : aValues)
            row.at(static_cast<size_t>(dataset_.FieldIndex(field))) = value;
        return row;
    }

private:
    const Dataset &dataset_;
};

std::string Symbol(int aIndex)
{
    return "S" + std::to_string(aIndex);
}

void WriteLargePortfolio(const fs::path &aPortfolio)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> price(5, 300);
    const Date first = DateFromCivil(2005, 1, 3);
    const Date last = DateFromCivil(2024, 6, 1);

    auto holdings = MakeDataset("cds");
    const RowMaker holding(*holdings);
    Packet packet = holdings->ToPacket();
    packet.rows.push_back(holding.Row({{"ID", int64_t{1}},
                                       {"ticker", std::string("USD")},
                                       {"company_name", std::string("US Dollar")},
                                       {"industry", std::string("Cash")},
                                       {"stock_type", int64_t{3}},
                                       {"stocks", 1.0},
                                       {"price_bought", 25'000.0},
                                       {"last_price", 25'000.0}}));
    for (int i = 1; i < kHoldings; ++i)
        packet.rows.push_back(
            holding.Row({{"ID", int64_t{i + 1}},
                         {"ticker", Symbol(i)},
                         {"company_name", Symbol(i) + " Inc."},
                         {"industry", std::string(i % 7 == 0 ? "Utilities" : "Industrials")},
                         {"stock_type", int64_t{0}},
                         {"stocks", 10.0 + i % 90},
                         {"price_bought", price(random)},
                         {"last_price", price(random)},
                         {"next_dividend", 0.25 + (i % 40) / 40.0},
                         {"dividend_frequency", int64_t{4}},
                         {"tax", 25.0},
                         {"Rating_percent", 70.0}}));
    holdings->TakePacketData(std::move(packet));
    SaveDataSet(*holdings, aPortfolio / std::string(FileNames::kPortfolio));

    auto transactions = MakeDataset("cdsPurchaseHistory");
    const RowMaker transaction(*transactions);
    packet = transactions->ToPacket();
    std::uniform_int_distribution<int> symbol(1, kHoldings - 1);
    std::uniform_int_distribution<int> day(first.day, last.day);
    for (int i = 0; i < kTransactions; ++i) {
        const double shares = i % 9 == 8 ? -2.0 : 5.0;
        const double each = price(random);
        packet.rows.push_back(transaction.Row({{"ID", int64_t{i + 1}},
                                               {"symbol", Symbol(symbol(random))},
                                               {"share_price", each},
                                               {"total_price", each * shares},
                                               {"commissions", 4.95},
                                               {"shares", shares},
                                               {"buy_date", MakeDateTime(Date{day(random)}, 10)},
                                               {"portfolio", std::string("Income")}}));
    }
    transactions->TakePacketData(std::move(packet));
    SaveDataSet(*transactions, aPortfolio / std::string(FileNames::kPurchaseHistory));
}

void WriteLargeHistory(const fs::path &aFile)
{
    auto history = MakeDataset("cdsDividendHistory");
    const RowMaker payment(*history);
    Packet packet = history->ToPacket();
    // A hundred payments per symbol, quarterly back from 2024.
    const Date newest = DateFromCivil(2024, 5, 1);
    for (int i = 0; i < kPayments; ++i) {
        const int symbol = i % kHistorySymbols;
        const int quarter = i / kHistorySymbols;
        const Date exDay{newest.day - quarter * 91 - symbol % 60};
        packet.rows.push_back(payment.Row({{"ID", int64_t{i + 1}},
                                           {"ex_day", exDay},
                                           {"pay_day", Date{exDay.day + 21}},
                                           {"amount", 0.25 + (symbol % 97) / 100.0 + (100 - quarter) / 400.0},
                                           {"ticker", Symbol(symbol)},
                                           {"special", i % 53 == 0}}));
    }
    history->TakePacketData(std::move(packet));
    SaveDataSet(*history, aFile);
}

// A data folder with one portfolio "Income", made once per run and removed at its end.
class BenchFolder
{
public:
    explicit BenchFolder(bool aLarge)
        : root_(fs::temp_directory_path()
                / ("perennia-bench-startup-" + std::to_string(::getpid()) + (aLarge ? "-large" : "-empty")))
    {
        fs::remove_all(root_);
        const fs::path portfolio = root_ / "Income";
        fs::create_directories(portfolio);
        {
            GlobalSettings settings(root_, root_);
            settings.SetLastPortfolio("Income");
            settings.SetAutoUpdateExchangeRate(false);
            settings.SetCheckVersion(false);
            PortfolioSettings own(portfolio);
            own.SetAutoUpdatePortfolioPrice(false);
            own.SetAutoUpdateDiv(false);
        }
        if (aLarge) {
            WriteLargePortfolio(portfolio);
            WriteLargeHistory(root_ / std::string(FileNames::kDividendHistory));
        }
    }
    BenchFolder(const BenchFolder &) = delete;
    BenchFolder &operator=(const BenchFolder &) = delete;
    ~BenchFolder() { fs::remove_all(root_); }

    const fs::path &Root() const { return root_; }

private:
    fs::path root_;
};

const BenchFolder &Folder(bool aLarge)
{
    static const BenchFolder empty(false);
    static const BenchFolder large(true);
    return aLarge ? large : empty;
}

// The whole start-up sequence with a fresh workspace, as the program runs it when it starts.
void Startup(benchmark::State &aState)
{
    const BenchFolder &folder = Folder(aState.range(0) != 0);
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

// The ten-year growth of the large portfolio alone, over its loaded datasets: with the index the holding
// calculations keep (built on the first call), and with an index built for each call.
void CalculateDivIncreaseOfThePortfolio(benchmark::State &aState)
{
    const BenchFolder &folder = Folder(true);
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
