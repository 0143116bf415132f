// A whole batch against a local web server that answers every request after a fixed latency, and the merge
// of a large download into a long-time user's dividend history.
#include <BatchEngine.h>
#include <BatchMerge.h>
#include <BatchSteps.h>
#include <Calendar.h>
#include <CurlHttpClient.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <ExchangeRates.h>
#include <GridView.h>
#include <Ports.h>
#include <PriceReader.h>
#include <QueuedMainThread.h>
#include <Schema.h>
#include <Settings.h>
#include <Workspace.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// A fixed clock at noon of one day, so every run sees the same "now"; UTC is taken to be the same
// as local time.
class BenchClock final : public Clock
{
public:
    DateTime NowLocal() const override { return MakeDateTime(DateFromCivil(2024, 6, 15), 12); }
    DateTime NowUtc() const override { return NowLocal(); }
};

class TempData
{
public:
    // The process id in the folder name keeps concurrent runs apart, and a leftover folder from an
    // earlier run is cleared first. The Bench subfolder matches the name later passed to
    // OpenPortfolio.
    TempData()
        : path_(fs::temp_directory_path() / ("perennia-bench-batch-" + std::to_string(::getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_ / "Bench");
    }
    ~TempData() { fs::remove_all(path_); }
    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
};

// A price page for every symbol after aLatency; counts the requests being answered at once.
class SlowServer
{
public:
    explicit SlowServer(std::chrono::milliseconds aLatency)
    {
        // More server threads than the engine has workers, so the server never queues a request.
        server_.new_task_queue = [] {
            // 32 threads.
            return new httplib::ThreadPool(32);
        };
        // The quote page of the classic price service and the chart service's answer, both after the latency.
        const auto slowly = [this, aLatency](std::string aBody, std::string aType) {
            return [this, aLatency, aBody, aType](const httplib::Request &, httplib::Response &aResponse) {
                // A lock-free running maximum: on a failed exchange, most is reloaded. For
                // example, with most 3 and now 5, it stores 5; if another thread stored 6 first,
                // most becomes 6 and the loop stops.
                const int now = ++inFlight_;
                int most = mostInFlight_;
                while (now > most && !mostInFlight_.compare_exchange_weak(most, now)) {
                }
                std::this_thread::sleep_for(aLatency);
                aResponse.set_content(aBody, aType);
                --inFlight_;
            };
        };
        server_.Get("/finance",
                    slowly("<meta itemprop=\"price\" content=\"42.50\" /> Currency in USD", "text/html"));
        server_.Get(
            R"(/v8/finance/chart/.*)",
            slowly(
                R"({"chart":{"result":[{"meta":{"currency":"USD","regularMarketPrice":42.5,)"
                R"("gmtoffset":-14400},"timestamp":[1728676801],"indicators":{"quote":[{"close":[42.5]}]}}],)"
                R"("error":null}})",
                "application/json"));
        // Loopback only, on a free port the system picks, so runs never clash over a fixed port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the server accepts connections, so the first request of a run is not
        // refused.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowServer()
    {
        // stop must come before join, because listen_after_bind returns only once the server
        // stops.
        server_.stop();
        thread_.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int MostInFlight() const { return mostInFlight_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> inFlight_{0};
    std::atomic<int> mostInFlight_{0};
};

void BM_PriceBatchAgainstSlowServer(benchmark::State &aState)
{
    // Argument 0 is the number of symbols, argument 1 the latency in milliseconds.
    const int symbols = static_cast<int>(aState.range(0));
    const auto latency = std::chrono::milliseconds(aState.range(1));
    SlowServer server(latency);
    TempData data;
    BenchClock clock;
    CurlHttpClientFactory web;
    // Argument 2: 0 the classic quote pages, 1 the chart service.
    const bool chart = aState.range(2) == 1;
    SourceAddresses sources;
    // Both sources point at the local server, so whichever price service is chosen hits it.
    sources.SetBase(Source::GoogleFinancePrice, server.Address());
    sources.SetBase(Source::YahooChart, server.Address());
    ServiceChoice services;
    services.prices = chart ? PriceService::YahooChart : PriceService::GoogleFinance;
    sources.SetServices(services);
    aState.SetLabel(chart ? "chart service" : "quote pages");

    for (auto _ : aState) {
        // Building the workspace, the rows, the rates and the engine is left out of the timing;
        // only the batch itself is timed.
        aState.PauseTiming();
        Workspace workspace(data.Path(), data.Path());
        workspace.OpenGlobalSettings();
        workspace.OpenPortfolio("Bench");
        for (int i = 0; i < symbols; ++i) {
            workspace.cds.Append();
            // Tickers S0, S1, … each with a last price of 10.0.
            workspace.cds.Set("ticker", Value("S" + std::to_string(i)));
            workspace.cds.Set("last_price", Value(10.0));
            workspace.cds.Post();
        }
        ExchangeRates rates(workspace.cdsERHistory, workspace.RatesLock, data.Path() / "ERHistory.bin", web,
                            sources, clock);
        MarketReaders readers(web, sources, rates, clock);
        HeadlessInteraction interaction;
        QueuedMainThread mainThread;
        BatchEngine engine(workspace, mainThread, MakeWorkerSteps(readers, workspace.cdsDividendHistory));
        engine.SetMerge([&](const BatchJob &aJob) {
            return MergeBatch({workspace, clock, {}, interaction}, aJob);
        });
        const GridView everyRow(kPortfolioGrid);
        aState.ResumeTiming();

        // After Start, the main-thread queue is drained, polling every millisecond, until the
        // workspace reports the batch finished, so the merge runs inside the timing.
        Dataset *target = engine.PrepareProcess(false, everyRow, interaction);
        engine.Start(BatchMode::Prices, {}, *target, {});
        mainThread.DrainUntil([&workspace] { return !workspace.BatchRunning; }, std::chrono::milliseconds(1));

        aState.PauseTiming();
        // Checked outside the timing: every symbol must be counted as updated, or the result is
        // marked as an error.
        if (engine.LastReport().Updated() != symbols)
            aState.SkipWithError("not every symbol got its price");
        aState.ResumeTiming();
    }
    // The bound allows 1.2 latencies per wave of workers; with 200 ms, each wave adds 240 ms.
    // most_in_flight is the peak over all iterations, since the server outlives the loop.
    const double waves = std::ceil(static_cast<double>(symbols) / kMaxWorkersInFlight);
    aState.counters["bound_ms"] = 1.2 * waves * static_cast<double>(latency.count()) * 1;
    aState.counters["most_in_flight"] = server.MostInFlight();
}
BENCHMARK(BM_PriceBatchAgainstSlowServer)
    ->Args({60, 200, 0})
    ->Args({60, 200, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 500 symbols with 100 dividends each merged into a history of 200,000 payments of 2,000 symbols. With
// aState.range(0) new payments per symbol, the rest are ones the history already holds (a re-download).
void BM_MergeDownloadedDividends(benchmark::State &aState)
{
    constexpr int kSymbols = 500;
    constexpr int kPerSymbol = 100;
    constexpr int kHistoryRows = 200'000;
    constexpr int kHistorySymbols = 2'000;
    const int fresh = static_cast<int>(aState.range(0));
    TempData data;
    BenchClock clock;
    HeadlessInteraction interaction;
    const Date start = DateFromCivil(2000, 1, 1);

    for (auto _ : aState) {
        aState.PauseTiming();
        Workspace workspace(data.Path(), data.Path());
        workspace.OpenGlobalSettings();
        workspace.OpenPortfolio("Bench");
        Packet history = workspace.cdsDividendHistory.ToPacket();
        // Symbol i % 2000 gets its (i / 2000)-th payment, 100 per symbol, 91 days apart. For
        // example, i = 4001 is S1's third payment, at start + 182, paying 0.26.
        for (int i = 0; i < kHistoryRows; ++i) {
            const int symbol = i % kHistorySymbols;
            const int payment = i / kHistorySymbols;
            const Date ex{start.day + payment * 91};
            history.rows.push_back({Value(int64_t{i + 1}), ex, Date{ex.day + 20}, 0.25 + symbol % 7 / 100.0,
                                    "S" + std::to_string(symbol), false, Value(), Value()});
        }
        workspace.cdsDividendHistory.TakePacketData(std::move(history));
        for (int s = 0; s < kSymbols; ++s) {
            const std::string ticker = "S" + std::to_string(s);
            workspace.cds.Append();
            workspace.cds.Set("ticker", Value(ticker));
            workspace.cds.Post();
            for (int p = 0; p < kPerSymbol; ++p) {
                // The last `fresh` payments are new; the others are the history's own.
                const bool isNew = p >= kPerSymbol - fresh;
                // New payments sit at index 100 + p, beyond the history's indices 0–99. The others
                // match the history's payment p for symbol s in date and amount, since s stays
                // below 2,000.
                const Date ex{start.day + (isNew ? kPerSymbol + p : p) * 91};
                workspace.cdsDividendHistory4Process.AppendRecord(
                    {Value(), ex, Date{ex.day + 20}, 0.25 + s % 7 / 100.0, ticker, false});
            }
        }
        BatchJob job{BatchMode::History, {}, &workspace.cds, {}, nullptr};
        aState.ResumeTiming();

        const int added = MergeBatch({workspace, clock, {}, interaction}, job);

        aState.PauseTiming();
        // Only the new payments may be added: 0 for a pure re-download, 500 for one new payment
        // per symbol, 50,000 when all are new.
        if (added != kSymbols * fresh)
            aState.SkipWithError(("added " + std::to_string(added) + " payments").c_str());
        aState.ResumeTiming();
    }
}
// Each argument runs once, because every iteration rebuilds a 200,000-row history.
BENCHMARK(BM_MergeDownloadedDividends)
    ->Arg(0)
    ->Arg(1)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
