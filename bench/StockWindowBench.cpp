// The stock window and the deletion of holdings at the scale the program must feel instant at: 500 holdings,
// 20,000 transactions and 200,000 dividend payments.
#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <DividendHistory.h>
#include <GridView.h>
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

// The main window's side of the stock window: the calculator attached to the holdings with the dividend
// index its pages share, the My Assets list, and the histories as the dividend history page and the
// transactions list may have left them, narrowed to another symbol.
class AppWindow
{
public:
    AppWindow()
        : clock_(kToday)
        , workspace_(folder_.Path(), folder_.Path())
        , calculator_(workspace_, clock_, {})
        , myAssets_(kPortfolioGrid)
    {
        workspace_.OpenGlobalSettings();
        workspace_.Settings().SetLastPortfolio("Main");
        workspace_.OpenPortfolio("Main");
        Fill(workspace_);
        calculator_.Attach();
        workspace_.cds.RecalculateAll();
        // The pages have read the history through the index before any window opens.
        UsePages();
    }

    Workspace &Work() { return workspace_; }

    // A change of the dividend history's data, as a payment edited or recorded: every index of it is
    // stale afterwards.
    void TouchDividends()
    {
        Dataset &history = workspace_.cdsDividendHistory;
        history.First();
        history.Edit();
        history.Set("increase", history.Get("increase"));
        history.Post();
    }

    // What the lists outside the window show: aOutside 1 narrows the dividend history, 2 the transactions,
    // 3 both, to the symbol numbered aOther.
    void NarrowOutside(int aOutside, int aOther)
    {
        const std::string other = Symbol(aOther);
        if ((aOutside & 1) != 0)
            workspace_.cdsDividendHistory.SetFilter(DividendHistoryFilter(other));
        if ((aOutside & 2) != 0)
            workspace_.cdsPurchaseHistory.SetFilter(PurchaseHistoryFilter(other));
    }

    // Opening the window of aSymbol as a double click on a holding does, reading what its grids show, and
    // closing it.
    void OpenAndClose(const std::string &aSymbol)
    {
        StockWindow window({workspace_, clock_, &calculator_, &myAssets_}, aSymbol);
        benchmark::DoNotOptimize(window.Footers());
        benchmark::DoNotOptimize(DividendCuts(workspace_.cdsDividendHistory));
        window.CloseWithoutSaving();
    }

    // What the overview does with the index once the window is gone: the history walked in its order and
    // the portfolio's growth.
    double UsePages()
    {
        DividendIndex &dividends = calculator_.Dividends();
        const DividendIndex::HistoryOrder *order = dividends.InHistoryOrder();
        benchmark::DoNotOptimize(order);
        const DivIncreaseSources sources{workspace_.cdsDividendHistory,
                                         workspace_.cdsScreener,
                                         workspace_.cds,
                                         myAssets_,
                                         clock_,
                                         0,
                                         nullptr,
                                         &dividends};
        return CalculateDivIncrease(sources, 10, {});
    }

private:
    BenchFolder folder_;
    BenchClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
    GridView myAssets_;
};

// The window opened the way the program opens it, then the overview's use of the index. The first argument
// says which histories are narrowed to another symbol when the window opens (0 none, 1 the dividends, 2 the
// transactions, 3 both). The second says what happens between two openings, untimed: 0 nothing, 1 the
// outside lists narrow to yet another symbol, 2 that and a payment is edited, so that the index the
// window reads is stale when it opens.
void OpenStockWindowAsTheAppDoes(benchmark::State &aState)
{
    AppWindow app;
    const auto outside = static_cast<int>(aState.range(0));
    const bool changing = aState.range(1) != 0;
    app.NarrowOutside(outside, 1);
    int next = 0;
    double growth = 0;
    for (auto _ : aState) {
        if (changing) {
            aState.PauseTiming();
            app.NarrowOutside(outside, next + 7);
            if (aState.range(1) == 2)
                app.TouchDividends();
            aState.ResumeTiming();
        }
        app.OpenAndClose(Symbol(next++));
        growth += app.UsePages();
    }
    benchmark::DoNotOptimize(growth);
}
BENCHMARK(OpenStockWindowAsTheAppDoes)
    ->ArgNames({"outside", "changing"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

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
