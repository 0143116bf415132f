/*
 * Tests the batch engine, which copies the rows a portfolio list shows into a process dataset and
 * runs worker steps for each symbol on threads, a batch mode choosing the steps. The fixture wires
 * the engine's display-changed and merge callbacks to record captions, merged modes and the prices
 * the workers left in the process dataset. Each test plugs in its own steps. A batch goes through
 * PrepareProcess, then Start, then drains the queued main thread until the workspace's
 * BatchRunning flag clears. A derived fixture uses the real price reader against a local fixture
 * server, showing that any kind of bad web answer fails only its own symbol.
 */
#include "FixtureServer.h"

#include <BatchEngine.h>
#include <Calendar.h>
#include <CurlHttpClient.h>
#include <ExchangeRates.h>
#include <GridView.h>
#include <PriceReader.h>
#include <QueuedMainThread.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace perennia {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;
using namespace std::chrono_literals;

// A workspace with a portfolio and an engine whose steps the test chooses; the test's own thread is the
// main thread, which drains the hand-backs while it waits.
class BatchEngineTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so folder_ exists before workspace_ takes its path,
    // and workspace_ and mainThread_ exist before engine_ is bound to them.
    BatchEngineTest()
        : workspace_(folder_.Path(), folder_.Path())
        , engine_(workspace_, mainThread_, {})
    {
        test::OpenNewPortfolio(workspace_, "Income");
        // The caption is read at each display change, so a test can replay the countdown the
        // engine showed.
        engine_.SetDisplayChanged([this](const BatchJob *) { captions_.push_back(engine_.Caption()); });
        // The merge records its mode and snapshots every process row's last_price into
        // workingPrices_, so tests see what the workers wrote just as it would be merged.
        engine_.SetMerge([this](const BatchJob &aJob) {
            merged_.push_back(aJob.mode);
            Dataset &process = workspace_.cds4Process;
            // The dataset is read through its current record, so each row is visited by moving the
            // cursor first.
            for (size_t i = 0; i < process.RecordCount(); ++i) {
                process.MoveTo(i);
                workingPrices_[process.AsString("ticker")] = process.AsFloat("last_price");
            }
            return 0;
        });
    }

    // Every holding starts at a last_price of 12.0, the value a failed update leaves in place;
    // stock type defaults to REGULAR and industry to Tech.
    void Holding(const std::string &aTicker, int aStockType = REGULAR, const std::string &aIndustry = "Tech")
    {
        test::Add(workspace_.cds, {{"ticker", Value(aTicker)},
                                   {"industry", Value(aIndustry)},
                                   {"stock_type", Value(int64_t{aStockType})},
                                   {"last_price", Value(12.0)}});
    }

    // Runs a batch of aMode over every row the portfolio list shows and waits for it to end.
    void RunBatch(BatchMode aMode)
    {
        // A null target means the engine refused to prepare, and the assertion ends the helper
        // before Start.
        Dataset *target = engine_.PrepareProcess(false, view_, interaction_);
        ASSERT_NE(target, nullptr);
        // The symbol list is built from cds, for example ",KO,PG,T," for three tickers, and the
        // date is left empty.
        engine_.Start(aMode, {}, *target, GetPortfolioSymbols(workspace_.cds));
        WaitForEnd();
    }
    void WaitForEnd()
    {
        // Runs queued main-thread work until BatchRunning is false, so the merge and caption
        // callbacks have run on this thread by the time it returns.
        mainThread_.DrainUntil([this] { return !workspace_.BatchRunning; });
    }

    // Serves as both workspace paths; declared first, it is destroyed last, after every member
    // that uses it.
    test::TempFolder folder_;
    Workspace workspace_;
    QueuedMainThread mainThread_;
    BatchEngine engine_;
    // The portfolio grid whose find settings decide which rows PrepareProcess copies.
    GridView view_{kPortfolioGrid};
    // Collects the messages the engine shows, read back when a second batch is refused.
    test::ScriptedInteraction interaction_;
    std::vector<std::string> captions_;
    std::vector<BatchMode> merged_;
    // Ticker to last_price as seen at the latest merge.
    std::map<std::string, double> workingPrices_;
};

TEST_F(BatchEngineTest, KeepsAtMostFifteenWorkersAliveAndCountsDownInTheCaption)
{
    std::vector<std::string> tickers;
    for (int i = 0; i < 40; ++i) {
        tickers.push_back("S" + std::to_string(i));
        Holding(tickers.back());
    }
    Holding("USD", CASH, "Cash");
    std::atomic<int> alive{0};
    std::atomic<int> mostAlive{0};
    std::mutex seenLock;
    std::vector<std::string> seen;
    WorkerSteps steps;
    // Each step raises the alive count and records the peak without a lock; the 20 ms sleep keeps
    // workers overlapping long enough for the peak to exceed one.
    steps.price = [&](const WorkerTask &aTask, BatchWorkingSet &) {
        const int now = ++alive;
        int most = mostAlive;
        // On failure compare_exchange_weak reloads most, so the loop ends once a peak at least as
        // large is stored, by this thread or another.
        while (now > most && !mostAlive.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(20ms);
        {
            const std::lock_guard lock(seenLock);
            seen.push_back(aTask.ticker);
        }
        --alive;
    };
    engine_.SetSteps(steps);

    RunBatch(BatchMode::Prices);

    EXPECT_LE(mostAlive, kMaxWorkersInFlight);
    EXPECT_GT(mostAlive, 1) << "the workers run side by side";
    EXPECT_THAT(seen, UnorderedElementsAreArray(tickers)) << "every symbol once, the cash row never";
    // A caption "Processing (N" carries the remaining count after its 12-character prefix, and
    // stoi reads the leading digits, so "Processing (37" gives 37.
    std::vector<int> counts;
    for (const std::string &caption : captions_)
        if (caption.starts_with("Processing ("))
            counts.push_back(std::stoi(caption.substr(12)));
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 40);
    EXPECT_EQ(counts.back(), 0);
    // Sorted in reverse means the counts never rise from first to last, running from 40 down to 0.
    EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend())) << "the count only goes down";
    EXPECT_EQ(captions_.back(), "Processing...") << "the merge resets the caption";
    EXPECT_FALSE(engine_.Processing());
    EXPECT_THAT(merged_, ElementsAre(BatchMode::Prices));
    EXPECT_EQ(workspace_.ItemsRemaining, 0);
}

TEST_F(BatchEngineTest, RunsTheStepsOfEachMode)
{
    struct Case
    {
        BatchMode mode;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {BatchMode::Prices, {"price"}},
        {BatchMode::Dividends, {"dividend"}},
        {BatchMode::PricesAndDividends, {"price", "dividend"}},
        {BatchMode::History, {"history"}},
        {BatchMode::FinancialInfo, {"info"}},
    };
    Holding("KO");
    for (const Case &c : cases) {
        std::vector<std::string> ran;
        // record builds a step that appends its name; the portfolio holds only KO, so one worker
        // appends and ran needs no lock.
        const auto record = [&ran](std::string aName) {
            return [&ran, aName](const WorkerTask &, BatchWorkingSet &) {
                ran.push_back(aName);
            };
        };
        // The readers' preparation runs once, before the first worker.
        engine_.SetSteps({record("price"), record("dividend"), record("history"), record("info"), [&ran] {
                              ran.push_back("prepare");
                          }});
        RunBatch(c.mode);
        // The preparation comes first, then the mode's steps in order; PricesAndDividends gives
        // prepare, price, dividend.
        std::vector<std::string> expected{"prepare"};
        expected.insert(expected.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(ran, expected) << "mode " << static_cast<int>(c.mode);
    }
}

TEST_F(BatchEngineTest, HandsTheWorkerItsTaskWithTheSecurityNumberAndWithoutSpaces)
{
    // Maps TLV:TEVA to a security number for its task; TLV:NONE has no map row and gets an empty
    // number.
    test::Add(workspace_.cdsIsraelisMapTable,
              {{"google_code", Value("TLV:TEVA")}, {"stock_code", Value("629014")}});
    Holding("TLV:TEVA", ISRAELI);
    Holding("TLV:NONE", ISRAELI);
    // The blank in "BRK B" is gone from the task's ticker, so the map below finds it under "BRKB".
    Holding("BRK B", REGULAR);
    Holding("SPY", ETF);
    std::mutex lock;
    std::map<std::string, WorkerTask> tasks;
    WorkerSteps steps;
    // Workers run side by side, so tasks are stored under a lock.
    steps.financialInfo = [&](const WorkerTask &aTask, BatchWorkingSet &) {
        const std::lock_guard hold(lock);
        tasks[aTask.ticker] = aTask;
    };
    engine_.SetSteps(steps);
    Dataset *target = engine_.PrepareProcess(false, view_, interaction_);
    ASSERT_NE(target, nullptr);
    // The date and symbol list given here reach every task unchanged, as SPY's task shows.
    engine_.Start(BatchMode::FinancialInfo, test::D(2024, 3, 1), *target, ",TLV:TEVA,");
    WaitForEnd();

    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks["TLV:TEVA"].securityNumber, "629014");
    EXPECT_EQ(tasks["TLV:TEVA"].kind, SymbolKind::Israeli);
    EXPECT_EQ(tasks["TLV:NONE"].securityNumber, "");
    EXPECT_EQ(tasks["BRKB"].kind, SymbolKind::Regular);
    EXPECT_EQ(tasks["SPY"].kind, SymbolKind::Fund);
    EXPECT_EQ(tasks["SPY"].purchaseDate, test::D(2024, 3, 1));
    EXPECT_EQ(tasks["SPY"].portfolioSymbols, ",TLV:TEVA,");
}

TEST_F(BatchEngineTest, RefusesASecondBatchWhileOneRuns)
{
    Holding("KO");
    Holding("PG");
    std::atomic<bool> release{false};
    WorkerSteps steps;
    // The step spins until release is set, holding the first batch open while a second is
    // attempted.
    steps.price = [&release](const WorkerTask &, BatchWorkingSet &) {
        while (!release)
            std::this_thread::sleep_for(1ms);
    };
    engine_.SetSteps(steps);
    Dataset *target = engine_.PrepareProcess(false, view_, interaction_);
    ASSERT_NE(target, nullptr);
    engine_.Start(BatchMode::Prices, {}, *target, {});
    EXPECT_FALSE(engine_.PortfolioSwitchingAllowed());

    // The second attempt returns null with a single message and leaves cds4Process holding the
    // first batch's two rows.
    EXPECT_EQ(engine_.PrepareProcess(true, view_, interaction_), nullptr);
    EXPECT_THAT(interaction_.messages, ElementsAre("Wait for the current process to end"));
    EXPECT_EQ(workspace_.cds4Process.RecordCount(), 2u) << "the running batch's rows stay";

    // Releasing the workers lets the batch end; afterwards switching is allowed again and exactly
    // one merge has run.
    release = true;
    WaitForEnd();
    EXPECT_FALSE(engine_.Processing());
    EXPECT_TRUE(engine_.PortfolioSwitchingAllowed());
    EXPECT_EQ(merged_.size(), 1u);
}

TEST_F(BatchEngineTest, CopiesOnlyTheRowsTheListShows)
{
    Holding("KO");
    Holding("PG");
    Holding("T");
    Holding("EUR", CASH, "Cash");
    view_.SetFindFields({"ticker"});
    // "o" still finds KO, so the find ignores case, while PG and T have no o and are hidden.
    view_.SetFindText("o");
    engine_.SetSteps({});
    ASSERT_NE(engine_.PrepareProcess(false, view_, interaction_), nullptr);
    std::vector<std::string> rows;
    for (size_t i = 0; i < workspace_.cds4Process.RecordCount(); ++i) {
        workspace_.cds4Process.MoveTo(i);
        rows.push_back(workspace_.cds4Process.AsString("ticker"));
        // Copied rows keep their other fields, checked here through industry.
        EXPECT_EQ(workspace_.cds4Process.AsString("industry"), "Tech");
    }
    EXPECT_THAT(rows, ElementsAre("KO")) << "the find text hides PG and T; cash is never sent";
    // Runs the prepared batch to its end before the test finishes.
    engine_.Start(BatchMode::Prices, {}, workspace_.cds, {});
    WaitForEnd();
}

TEST_F(BatchEngineTest, AFailingSymbolCostsOnlyItsOwnUpdate)
{
    for (const char *ticker : {"KO", "BAD", "PG", "EMPTY"})
        Holding(ticker);
    WorkerSteps steps;
    // BAD throws and EMPTY writes nothing; the report lists both as failed, so only KO and PG
    // count as updated.
    steps.price = [](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        if (aTask.ticker == "BAD")
            throw std::runtime_error("no number");
        if (aTask.ticker == "EMPTY")
            return; // the sources had nothing
        // All workers share the process dataset and its cursor, so each holds processLock while it
        // finds and edits its row.
        const std::lock_guard lock(aSet.processLock);
        ASSERT_TRUE(aSet.process.FindKey({Value(aTask.ticker)}));
        aSet.process.Edit();
        aSet.process.Set("last_price", Value(50.0));
        aSet.process.Post();
    };
    engine_.SetSteps(steps);
    RunBatch(BatchMode::Prices);

    EXPECT_EQ(workingPrices_["KO"], 50.0);
    EXPECT_EQ(workingPrices_["PG"], 50.0);
    // BAD keeps the 12.0 it was added with.
    EXPECT_EQ(workingPrices_["BAD"], 12.0);
    EXPECT_EQ(engine_.LastReport().Updated(), 2);
    EXPECT_THAT(engine_.LastReport().Failed(), ElementsAre("BAD", "EMPTY"));
}

TEST_F(BatchEngineTest, ACancelledBatchStartsNoMoreWorkersAndIsNotMerged)
{
    for (int i = 0; i < 30; ++i)
        Holding("S" + std::to_string(i));
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    WorkerSteps steps;
    // Each worker counts itself and blocks, so with 30 symbols exactly kMaxWorkersInFlight are
    // running when the drain below stops.
    steps.price = [&](const WorkerTask &, BatchWorkingSet &) {
        ++started;
        while (!release)
            std::this_thread::sleep_for(1ms);
    };
    engine_.SetSteps(steps);
    Dataset *target = engine_.PrepareProcess(false, view_, interaction_);
    ASSERT_NE(target, nullptr);
    engine_.Start(BatchMode::Prices, {}, *target, {});
    mainThread_.DrainUntil([&started] { return started >= kMaxWorkersInFlight; });

    // Cancel is requested before release, so slots freed afterwards must not start the remaining
    // symbols.
    engine_.RequestCancel();
    release = true;
    WaitForEnd();
    // The coordinator can outlive BatchRunning, so a second drain waits for it before the counts
    // are read.
    mainThread_.DrainUntil([this] { return !engine_.CoordinatorRunning(); });

    EXPECT_EQ(started, kMaxWorkersInFlight) << "no worker starts after the request";
    EXPECT_TRUE(merged_.empty()) << "the fetched data is discarded";
    // Symbols never started stay counted: 30 minus the in-flight limit.
    EXPECT_EQ(workspace_.ItemsRemaining, 30 - kMaxWorkersInFlight);
}

TEST(GetPortfolioSymbols, ListsEveryTickerBetweenCommas)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    // An empty portfolio yields a lone comma; each ticker then adds itself followed by a comma.
    EXPECT_EQ(GetPortfolioSymbols(workspace.cds), ",");
    for (const char *ticker : {"KO", "PG", "T"})
        test::Add(workspace.cds, {{"ticker", Value(ticker)}});
    EXPECT_EQ(GetPortfolioSymbols(workspace.cds), ",KO,PG,T,");
}

// The real price step through the real HTTP client: each kind of bad answer costs its symbol the update.
class BatchPriceStepTest : public BatchEngineTest
{
protected:
    // The client gets a 1-second read timeout, so the stalled case fails quickly; exchange rates
    // and the reader point at the fixture server's sources and a fixed clock.
    BatchPriceStepTest()
        : web_(CurlOptions{std::chrono::seconds(1), std::string(kDefaultUserAgent)})
        , rates_(workspace_.cdsERHistory, workspace_.RatesLock, folder_.Path() / "ERHistory.bin", web_,
                 server_.Sources(), clock_)
        , reader_(web_, server_.Sources(), rates_)
    {
        WorkerSteps steps;
        // GetPriceForTicker writes into the shared process dataset under processLock, as the
        // hand-written steps do.
        steps.price = [this](const WorkerTask &aTask, BatchWorkingSet &aSet) {
            GetPriceForTicker(reader_, aTask.ticker, aSet.process, aSet.processLock);
        };
        engine_.SetSteps(steps);
    }

    // Serves the quote page for NYSE:<ticker> with the price in a meta tag, the form the reader
    // takes 61.25 and 140.5 from.
    void Price(const std::string &aTicker, const std::string &aPrice)
    {
        server_.ServeText("/finance?q=NYSE:" + aTicker,
                          "<meta itemprop=\"price\" content=\"" + aPrice + "\" /> Currency in USD");
    }

    test::FixedClock clock_{MakeDateTime(test::D(2019, 6, 1), 16)};
    test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
    CurlHttpClientFactory web_;
    ExchangeRates rates_;
    PriceReader reader_;
};

TEST_F(BatchPriceStepTest, ABadAnswerCostsOneSymbolItsPriceAndNothingElse)
{
    using Answer = test::FixtureServer::Answer;
    struct Case
    {
        const char *kind;
        std::function<void(test::FixtureServer &)> serve;
    };
    // Each case gives BAD a different bad answer; the 404 case registers nothing for it.
    const Case cases[] = {
        {"garbage",
         [](test::FixtureServer &aServer) {
             aServer.ServeText("/finance?q=NYSE:BAD",
                               "<meta itemprop=\"price\" content=\"1x,2#\" />\x01\x02");
         }},
        {"a 404",
         [](test::FixtureServer &) {
         }},
        {"a dropped connection",
         [](test::FixtureServer &aServer) {
             // The true flag drops the connection partway through the 4000-byte body.
             aServer.Serve("/finance?q=NYSE:BAD", Answer{200, std::string(4000, 'x'), "text/html", {}, true});
         }},
        {"a 10 MB page",
         [](test::FixtureServer &aServer) {
             aServer.ServeText("/finance?q=NYSE:BAD", std::string(10 * 1024 * 1024, 'p'));
         }},
        {"nothing (time-out)",
         [](test::FixtureServer &aServer) {
             // The 2500 ms delay outlasts the 1-second read timeout, so the valid price of 99
             // never arrives.
             aServer.Serve("/finance?q=NYSE:BAD", Answer{200,
                                                         "<meta itemprop=\"price\" content=\"99\" />",
                                                         "text/html",
                                                         {},
                                                         false,
                                                         std::chrono::milliseconds(2500)});
         }},
    };
    Holding("KO");
    Holding("BAD");
    Holding("PG");
    Price("KO", "61.25");
    Price("PG", "140.5");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        c.serve(server_);
        // Cleared so each run's merge alone fills the map.
        workingPrices_.clear();
        RunBatch(BatchMode::Prices);
        EXPECT_EQ(workingPrices_["KO"], 61.25);
        EXPECT_EQ(workingPrices_["PG"], 140.5);
        EXPECT_EQ(workingPrices_["BAD"], 12.0) << "the stored price stays";
        EXPECT_THAT(engine_.LastReport().Failed(), ElementsAre("BAD"));
    }
}

} // namespace
} // namespace perennia
