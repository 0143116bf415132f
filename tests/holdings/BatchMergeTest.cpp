/*
 * Runs whole batches through BatchEngine with worker steps supplied by the tests, and checks what
 * MergeBatch leaves in the portfolio, the screener, the dividend history and the saved files. The
 * fixture builds a workspace in a temporary folder, opens a new portfolio and gives the engine a
 * merge that stamps times from a fixed clock. Each test sets the steps, starts with Start or with
 * PrepareProcess then StartOn, and ends with Wait. Steps that must overlap a user's action spin on
 * an atomic flag, so the test can edit, delete or cancel while the batch runs and then let the
 * workers finish. The last two tests check the update-time text and each mode's field list without
 * running a batch.
 */
#include <BatchEngine.h>
#include <BatchMerge.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <GridView.h>
#include <QueuedMainThread.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace perennia {
namespace {

using namespace std::chrono_literals;
using test::D;

// Reads a whole file in binary mode into one string, so a file can be compared byte for byte
// before and after a batch.
std::string Bytes(const std::filesystem::path &aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A whole batch through the engine and the merge, with steps the test writes.
class BatchMergeTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so folder_ exists before workspace_ takes its path,
    // and mainThread_ exists before engine_ takes a reference to it.
    BatchMergeTest()
        : workspace_(folder_.Path(), folder_.Path())
        , engine_(workspace_, mainThread_, {})
    {
        test::OpenNewPortfolio(workspace_, "Income");
        // Every batch this engine runs ends in MergeBatch with the fixture's workspace, fixed
        // clock and scripted interaction, so the merge's time stamps are always 2024-05-06
        // 14:30:05.
        engine_.SetMerge([this](const BatchJob &aJob) {
            return MergeBatch({workspace_, clock_, {}, interaction_}, aJob);
        });
    }

    void Start(bool aScreener, BatchMode aMode, Date aPurchaseDate = {})
    {
        // Picks the screener or the portfolio grid to match the list being refreshed. A null
        // target fails the test, and ASSERT_NE then returns from this void helper before anything
        // starts.
        Dataset *target
            = engine_.PrepareProcess(aScreener, aScreener ? screenerView_ : portfolioView_, interaction_);
        ASSERT_NE(target, nullptr);
        StartOn(*target, aMode, aPurchaseDate);
    }
    void StartOn(Dataset &aTarget, BatchMode aMode, Date aPurchaseDate = {})
    {
        // The batch is always given the symbols currently in the portfolio list, including when a
        // screener batch runs.
        engine_.Start(aMode, aPurchaseDate, aTarget, GetPortfolioSymbols(workspace_.cds));
    }
    // Until the batch is over and its coordinator has ended, so that the next batch may start.
    void Wait()
    {
        mainThread_.DrainUntil([this] { return !workspace_.BatchRunning && !engine_.CoordinatorRunning(); });
    }

    // A step that writes aValues into the symbol's working row, as the readers do.
    static WorkerSteps::Step Writes(std::map<std::string, Value> aValues)
    {
        // aValues is captured by value, so the returned step stays valid after the map passed to
        // Writes is gone, even when the engine calls it later on a worker thread.
        return [aValues](const WorkerTask &aTask, BatchWorkingSet &aSet) {
            // The working rows are shared by the worker threads, so every edit is made under
            // processLock.
            const std::lock_guard lock(aSet.processLock);
            // A ticker with no working row gets no write, and the step then sets nothing for that
            // symbol.
            if (!aSet.process.FindKey({Value(aTask.ticker)}))
                return;
            aSet.process.Edit();
            for (const auto &[field, value] : aValues)
                aSet.process.Set(field, value);
            aSet.process.Post();
        };
    }
    // Appends one non-special dividend to the working history under historyLock, as a worker that
    // fetched it would.
    static void Dividend(BatchWorkingSet &aSet, const std::string &aTicker, Date aEx, Date aPay,
                         double aAmount)
    {
        const std::lock_guard lock(aSet.historyLock);
        test::Add(aSet.history, {{"ticker", Value(aTicker)},
                                 {"ex_day", Value(aEx)},
                                 {"pay_day", Value(aPay)},
                                 {"amount", Value(aAmount)},
                                 {"special", Value(false)}});
    }

    double Field(Dataset &aDataset, const std::string &aTicker, const std::string &aField)
    {
        // EXPECT rather than ASSERT: a missing ticker is reported with its name, and the read then
        // uses whatever row the cursor is on.
        EXPECT_TRUE(aDataset.Locate("ticker", Value(aTicker))) << aTicker;
        return aDataset.AsFloat(aField);
    }
    std::string Text(Dataset &aDataset, const std::string &aTicker, const std::string &aField)
    {
        EXPECT_TRUE(aDataset.Locate("ticker", Value(aTicker))) << aTicker;
        return aDataset.AsString(aField);
    }

    test::TempFolder folder_;
    Workspace workspace_;
    // Fixed time of every merge in these tests; the first test expects it, to the second, in the
    // "Last updated" text.
    test::FixedClock clock_{MakeDateTime(D(2024, 5, 6), 14, 30, 5)};
    test::ScriptedInteraction interaction_;
    QueuedMainThread mainThread_;
    BatchEngine engine_;
    GridView portfolioView_{kPortfolioGrid};
    GridView screenerView_{kScreenerGrid};
};

TEST_F(BatchMergeTest, APortfolioPriceBatchWritesOnlyThePricesAndCarriesThemToTheScreener)
{
    test::Add(workspace_.cds, {{"ticker", Value("KO")},
                               {"company_name", Value("Coca-Cola")},
                               {"stocks", Value(10.0)},
                               {"last_price", Value(12.0)},
                               {"next_dividend", Value(0.5)},
                               {"dividend_frequency", Value(int64_t{4})}});
    test::Add(workspace_.cds, {{"ticker", Value("PG")}, {"last_price", Value(130.0)}});
    test::Add(workspace_.cdsScreener, {{"ticker", Value("KO")}, {"last_price", Value(1.0)}});
    test::Add(workspace_.cdsScreener, {{"ticker", Value("XOM")}, {"last_price", Value(100.0)}});
    // The price step waits on this flag so the batch is still running while the test edits KO
    // below.
    std::atomic<bool> release{false};
    WorkerSteps steps;
    steps.price = [&release](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        while (!release)
            std::this_thread::sleep_for(1ms);
        if (aTask.ticker == "KO")
            Writes({{"last_price", Value(50.0)}, {"dividend_yield", Value(4.0)}})(aTask, aSet);
    };
    engine_.SetSteps(steps);
    // A Prices batch on the portfolio list: KO gets last_price 50 and dividend_yield 4, PG gets
    // nothing written.
    Start(false, BatchMode::Prices);

    // The person keeps working while the batch runs.
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    // Edits company_name and stocks, neither of which a Prices batch fetches, while the worker is
    // still blocked.
    workspace_.cds.Edit();
    workspace_.cds.Set("company_name", Value("The Coca-Cola Company"));
    workspace_.cds.Set("stocks", Value(20.0));
    workspace_.cds.Post();
    // Released only after the edit is posted, so the merge has to combine the edit with the
    // worker's values.
    release = true;
    Wait();

    // The fetched fields arrive while the edited company name and share count stay as the person
    // left them.
    EXPECT_EQ(Field(workspace_.cds, "KO", "last_price"), 50.0);
    EXPECT_EQ(Field(workspace_.cds, "KO", "dividend_yield"), 4.0);
    EXPECT_EQ(Text(workspace_.cds, "KO", "company_name"), "The Coca-Cola Company");
    EXPECT_EQ(Field(workspace_.cds, "KO", "stocks"), 20.0);
    // PG's step wrote nothing, so its price is untouched.
    EXPECT_EQ(Field(workspace_.cds, "PG", "last_price"), 130.0);
    // The new KO price is carried into the screener's KO row; XOM, not in the portfolio, keeps its
    // own price.
    EXPECT_EQ(Field(workspace_.cdsScreener, "KO", "last_price"), 50.0);
    EXPECT_EQ(Field(workspace_.cdsScreener, "XOM", "last_price"), 100.0);

    // Reading the files back shows the merge saved both lists, not just the in-memory datasets.
    auto portfolioFile = MakeDataset("cds");
    LoadDataSetFile(workspace_.PortfolioFolder() / "Portfolio.bin", *portfolioFile);
    EXPECT_EQ(Field(*portfolioFile, "KO", "last_price"), 50.0) << "Portfolio.bin was saved";
    auto screenerFile = MakeDataset("cdsScreener");
    LoadDataSetFile(folder_.Path() / "Screener.bin", *screenerFile);
    EXPECT_EQ(Field(*screenerFile, "KO", "last_price"), 50.0) << "Screener.bin was saved";

    const int format = 2; // yyyy/mm/dd
    EXPECT_EQ(LastPricesUpdateText(workspace_.Portfolio(), format), "Last updated at 2024/05/06 14:30:05");
    // A Prices batch leaves the dividends time unset, which reads as N/A.
    EXPECT_EQ(LastDividendsUpdateText(workspace_.Portfolio(), format), "Last updated at N/A");
}

TEST_F(BatchMergeTest, FiguresNoFileCanKeepLeaveTheirSymbolAsItWas)
{
    test::Add(workspace_.cds,
              {{"ticker", Value("KO")}, {"stocks", Value(10.0)}, {"last_price", Value(12.0)}});
    test::Add(workspace_.cds,
              {{"ticker", Value("PG")}, {"stocks", Value(5.0)}, {"last_price", Value(130.0)}});
    test::Add(workspace_.cds, {{"ticker", Value("T")}, {"stocks", Value(5.0)}, {"last_price", Value(20.0)}});
    test::Add(workspace_.cdsScreener, {{"ticker", Value("KO")}, {"last_price", Value(12.0)}});
    WorkerSteps steps;
    // KO gets an infinite price, PG a finite price with a dividend_yield of 1e300, T an ordinary
    // price. The test expects KO and PG to stay at 12 and 130 and T to become 21, so a symbol with
    // any value that cannot be kept is left whole, not written field by field.
    steps.price = [](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        if (aTask.ticker == "KO")
            Writes({{"last_price", Value(std::numeric_limits<double>::infinity())}})(aTask, aSet);
        if (aTask.ticker == "PG")
            Writes({{"last_price", Value(131.0)}, {"dividend_yield", Value(1e300)}})(aTask, aSet);
        if (aTask.ticker == "T")
            Writes({{"last_price", Value(21.0)}})(aTask, aSet);
    };
    // Each symbol gets three dividends, one with an ex day given as a raw day count and one with a
    // NaN amount; the expected three records for three symbols leave one dividend per symbol.
    steps.latestDividend = [](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        Dividend(aSet, aTask.ticker, Date{3652060}, D(2024, 5, 1), 0.5);
        Dividend(aSet, aTask.ticker, D(2024, 2, 1), D(2024, 2, 15), std::numeric_limits<double>::quiet_NaN());
        Dividend(aSet, aTask.ticker, D(2023, 11, 1), D(2023, 11, 15), 0.25);
    };
    engine_.SetSteps(steps);
    Start(false, BatchMode::PricesAndDividends);
    Wait();

    EXPECT_EQ(Field(workspace_.cds, "KO", "last_price"), 12.0);
    // Since KO was not written in the portfolio, nothing is carried to its screener row either.
    EXPECT_EQ(Field(workspace_.cdsScreener, "KO", "last_price"), 12.0) << "nothing carried over";
    EXPECT_EQ(Field(workspace_.cds, "PG", "last_price"), 130.0);
    EXPECT_EQ(Field(workspace_.cds, "T", "last_price"), 21.0);
    EXPECT_EQ(workspace_.cdsDividendHistory.RecordCount(), 3u) << "one plain dividend of each symbol";

    auto portfolioFile = MakeDataset("cds");
    LoadDataSetFile(workspace_.PortfolioFolder() / "Portfolio.bin", *portfolioFile);
    // T's new price reached Portfolio.bin, so keeping KO and PG as they were did not stop the
    // save.
    EXPECT_EQ(Field(*portfolioFile, "T", "last_price"), 21.0);
}

TEST_F(BatchMergeTest, AFinancialInfoBatchAddsNewSymbolsAndKeepsWhatTheUserWroteOfExistingOnes)
{
    test::Add(workspace_.cdsScreener, {{"ticker", Value("KO")},
                                       {"company_name", Value("Coca-Cola")},
                                       {"industry", Value("Beverages")},
                                       {"notes", Value("keep")},
                                       {"manual", Value(false)}});
    WorkerSteps steps;
    // The source also supplies a company_name; for the existing KO this must not replace the
    // user's name.
    steps.financialInfo = Writes({{"price_earning", Value(15.0)},
                                  {"last_price", Value(30.0)},
                                  {"company_name", Value("renamed by a source")}});
    engine_.SetSteps(steps);
    // PrepareProcess comes first and the NEW row is appended after it, so the worker and merge see
    // it as one of the batch's symbols when StartOn runs.
    Dataset *target = engine_.PrepareProcess(true, screenerView_, interaction_);
    ASSERT_NE(target, nullptr);
    // The symbol-list import appends the symbols it found to the working rows.
    test::Add(workspace_.cds4Process,
              {{"ticker", Value("NEW")}, {"company_name", Value("New Co")}, {"industry", Value("Energy")}});
    StartOn(*target, BatchMode::FinancialInfo);
    Wait();

    // An existing row gets the fetched price_earning, while company_name, industry, notes and
    // manual keep what the user had.
    EXPECT_EQ(Field(workspace_.cdsScreener, "KO", "price_earning"), 15.0);
    EXPECT_EQ(Text(workspace_.cdsScreener, "KO", "company_name"), "Coca-Cola");
    EXPECT_EQ(Text(workspace_.cdsScreener, "KO", "industry"), "Beverages");
    EXPECT_EQ(Text(workspace_.cdsScreener, "KO", "notes"), "keep");
    EXPECT_FALSE(workspace_.cdsScreener.AsBoolean("manual"));

    // A symbol new to the screener takes the working row as written: the source's name replaces
    // "New Co", the imported industry stays, manual is set, and unset numbers such as stocks and
    // dividend_frequency read as 0.
    EXPECT_EQ(Text(workspace_.cdsScreener, "NEW", "company_name"), "renamed by a source");
    EXPECT_EQ(Text(workspace_.cdsScreener, "NEW", "industry"), "Energy");
    EXPECT_TRUE(workspace_.cdsScreener.AsBoolean("manual"));
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("price_earning"), 15.0);
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("stocks"), 0.0);
    EXPECT_EQ(workspace_.cdsScreener.AsInteger("dividend_frequency"), 0);
}

TEST_F(BatchMergeTest, ANewStockWithAPurchaseBecomesAHoldingAndATransaction)
{
    WorkerSteps steps;
    steps.financialInfo = Writes({{"last_price", Value(11.0)}});
    engine_.SetSteps(steps);
    Dataset *target = engine_.PrepareProcess(true, screenerView_, interaction_);
    ASSERT_NE(target, nullptr);
    // A new symbol with shares and a price is a purchase; StartOn below passes the purchase date
    // 2024-05-01.
    test::Add(workspace_.cds4Process,
              {{"ticker", Value("NEW")}, {"stocks", Value(5.0)}, {"price_bought", Value(10.0)}});
    StartOn(*target, BatchMode::FinancialInfo, D(2024, 5, 1));
    Wait();

    EXPECT_EQ(Field(workspace_.cdsScreener, "NEW", "last_price"), 11.0);
    EXPECT_EQ(Field(workspace_.cds, "NEW", "stocks"), 5.0);
    EXPECT_EQ(Field(workspace_.cds, "NEW", "price_bought"), 10.0);
    Dataset &transactions = workspace_.cdsPurchaseHistory;
    // One transaction for the new holding: 5 shares at 10 give total_price 50.
    ASSERT_EQ(transactions.RecordCount(), 1u);
    transactions.First();
    EXPECT_EQ(transactions.AsString("symbol"), "NEW");
    EXPECT_EQ(transactions.AsFloat("shares"), 5.0);
    EXPECT_EQ(transactions.AsFloat("total_price"), 50.0);
}

TEST_F(BatchMergeTest, AHistoryBatchRecordsNewDividendsOfTheTargetsSymbolsOnly)
{
    test::Add(workspace_.cds, {{"ticker", Value("KO")}, {"last_price", Value(12.0)}});
    test::Add(workspace_.cdsDividendHistory, {{"ticker", Value("KO")},
                                              {"ex_day", Value(D(2024, 3, 1))},
                                              {"pay_day", Value(D(2024, 4, 1))},
                                              {"amount", Value(0.485)},
                                              {"special", Value(false)}});
    WorkerSteps steps;
    steps.history = [](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        Writes({{"last_price", Value(99.0)}})(aTask, aSet);
        // The first dividend matches the one already in the history on ex day, pay day and amount,
        // so it is not added again; ZZZ is dropped because the batch was started with the
        // portfolio's symbols.
        Dividend(aSet, "KO", D(2024, 3, 1), D(2024, 4, 1), 0.485); // known
        Dividend(aSet, "KO", D(2024, 6, 1), D(2024, 7, 1), 0.5);
        Dividend(aSet, "ZZZ", D(2024, 6, 1), D(2024, 7, 1), 1.0); // not a symbol of the portfolio
    };
    engine_.SetSteps(steps);
    Start(false, BatchMode::History);
    Wait();

    // Of the three fetched dividends, one is new, so the report counts 1 and the history grows
    // from 1 to 2.
    EXPECT_EQ(engine_.LastReport().dividendsAdded, 1);
    EXPECT_EQ(workspace_.cdsDividendHistory.RecordCount(), 2u);
    EXPECT_FALSE(workspace_.cdsDividendHistory.Locate("ticker", Value("ZZZ")));
    // The step's last_price of 99 is ignored, which agrees with FieldsFetchedBy(History) being
    // empty.
    EXPECT_EQ(Field(workspace_.cds, "KO", "last_price"), 12.0) << "a history batch writes no row";
    auto history = MakeDataset("cdsDividendHistory");
    LoadDataSetFile(folder_.Path() / "dividendshistory.bin", *history);
    EXPECT_EQ(history->RecordCount(), 2u);
}

TEST_F(BatchMergeTest, ClosingDuringABatchLeavesTheFilesAsTheyWere)
{
    for (const char *ticker : {"KO", "PG", "T"}) {
        test::Add(workspace_.cds, {{"ticker", Value(ticker)}, {"last_price", Value(12.0)}});
        test::Add(workspace_.cdsScreener, {{"ticker", Value(ticker)}, {"last_price", Value(12.0)}});
    }
    test::Add(workspace_.cdsDividendHistory, {{"ticker", Value("KO")}, {"amount", Value(0.4)}});
    // Saved first so all three files exist and their bytes can be recorded as the state a
    // cancelled batch must leave.
    workspace_.Save(workspace_.cds);
    workspace_.Save(workspace_.cdsScreener);
    workspace_.Save(workspace_.cdsDividendHistory);
    const std::filesystem::path files[]
        = {workspace_.PortfolioFolder() / "Portfolio.bin", folder_.Path() / "Screener.bin",
           folder_.Path() / "dividendshistory.bin"};
    std::vector<std::string> before;
    for (const auto &file : files)
        before.push_back(Bytes(file));

    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    WorkerSteps steps;
    // Counts each step that begins, then blocks; once released it writes a price and a dividend,
    // so cancelling must discard both kinds of result.
    steps.price = [&](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        ++started;
        while (!release)
            std::this_thread::sleep_for(1ms);
        Writes({{"last_price", Value(77.0)}})(aTask, aSet);
        Dividend(aSet, aTask.ticker, D(2024, 6, 1), D(2024, 7, 1), 1.0);
    };
    // The same blocking step serves the dividend stage of the PricesAndDividends batch.
    steps.latestDividend = steps.price;
    engine_.SetSteps(steps);
    Start(false, BatchMode::PricesAndDividends);
    // Waits until three step calls have begun, so the batch is well under way before it is
    // cancelled.
    mainThread_.DrainUntil([&started] { return started >= 3; });
    // Cancelled before release, so the workers finish their writes only after the cancel has been
    // asked for.
    engine_.RequestCancel();
    release = true;
    Wait();

    // Each file is compared with its bytes from before the batch, and the in-memory KO price is
    // still 12.
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(Bytes(files[i]), before[i]) << files[i];
    EXPECT_EQ(Field(workspace_.cds, "KO", "last_price"), 12.0);
}

// The person edits a field of the mode's while the batch runs; the worker leaves that field alone and sets
// another one. Only the field the worker set is written back: the edit stays.
TEST_F(BatchMergeTest, AFieldTheWorkerLeftAloneKeepsAnEditMadeMeanwhile)
{
    // One case per mode and list: the field the worker sets with its fetched value, and a field of
    // the same mode the person edits meanwhile.
    struct Case
    {
        BatchMode mode;
        bool screener;
        const char *workerSets;
        Value fetched;
        const char *edited;
        Value edit;
    };
    const Case cases[] = {
        {BatchMode::Prices, false, "last_price", Value(50.0), "dividend_yield", Value(7.5)},
        {BatchMode::Dividends, false, "next_dividend", Value(0.6), "next_div_date", Value(D(2024, 6, 1))},
        {BatchMode::FinancialInfo, true, "price_earning", Value(15.0), "dividend_frequency",
         Value(int64_t{12})},
        {BatchMode::FinancialInfo, false, "last_price", Value(50.0), "dividend_frequency",
         Value(int64_t{12})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.workerSets) + " / " + c.edited);
        Dataset &target = c.screener ? workspace_.cdsScreener : workspace_.cds;
        // Each case starts from one fresh KO row, so an earlier case's values cannot meet this
        // one's expectations.
        target.EmptyDataset();
        test::Add(target, {{"ticker", Value("KO")},
                           {"last_price", Value(12.0)},
                           {"dividend_yield", Value(3.0)},
                           {"next_dividend", Value(0.5)},
                           {"next_div_date", Value(D(2024, 4, 1))},
                           {"dividend_frequency", Value(int64_t{4})}});
        std::atomic<bool> release{false};
        // Captures release and c by reference; Wait below ends the batch before this iteration's
        // release and c go away.
        const WorkerSteps::Step step = [&release, &c](const WorkerTask &aTask, BatchWorkingSet &aSet) {
            while (!release)
                std::this_thread::sleep_for(1ms);
            Writes({{c.workerSets, c.fetched}})(aTask, aSet);
        };
        WorkerSteps steps;
        steps.price = step;
        steps.latestDividend = step;
        steps.financialInfo = step;
        engine_.SetSteps(steps);
        // The same step is installed for price, latest dividend and financial info, so whichever
        // one the mode uses blocks and writes c.workerSets.
        Start(c.screener, c.mode);

        ASSERT_TRUE(target.Locate("ticker", Value("KO")));
        target.Edit();
        target.Set(c.edited, c.edit);
        target.Post();
        // The edit is posted before release, so the merge sees a row changed both by the person
        // and by the worker.
        release = true;
        Wait();

        ASSERT_TRUE(target.Locate("ticker", Value("KO")));
        EXPECT_EQ(target.Get(c.workerSets), c.fetched);
        EXPECT_EQ(target.Get(c.edited), c.edit);
    }
}

// A screener batch carries to the portfolio only what the worker set: here the dividend, not the stored
// screener price.
TEST_F(BatchMergeTest, OnlyWhatTheWorkerSetIsCarriedToTheOtherList)
{
    // The screener's stored price 1.0 differs from the portfolio's 50, so carrying the whole row
    // would show up as a changed price.
    test::Add(workspace_.cdsScreener, {{"ticker", Value("KO")}, {"last_price", Value(1.0)}});
    test::Add(
        workspace_.cds,
        {{"ticker", Value("KO")}, {"last_price", Value(50.0)}, {"next_div_date", Value(D(2024, 4, 1))}});
    WorkerSteps steps;
    // Only next_dividend is written, though a Dividends batch also names dividend_yield and
    // next_div_date.
    steps.latestDividend = Writes({{"next_dividend", Value(0.6)}});
    engine_.SetSteps(steps);
    Start(true, BatchMode::Dividends);
    Wait();

    EXPECT_EQ(Field(workspace_.cds, "KO", "next_dividend"), 0.6);
    // The portfolio keeps its own last_price and next_div_date; only next_dividend came over from
    // the screener.
    EXPECT_EQ(Field(workspace_.cds, "KO", "last_price"), 50.0);
    EXPECT_EQ(workspace_.cds.AsDate("next_div_date"), D(2024, 4, 1));
}

// Both parts block the workers on release, delete a row of the list being refreshed, then let the
// batch merge.
TEST_F(BatchMergeTest, ARowDeletedWhileTheBatchRanStaysDeleted)
{
    for (const char *ticker : {"KO", "PG"})
        test::Add(workspace_.cds,
                  {{"ticker", Value(ticker)}, {"stocks", Value(10.0)}, {"last_price", Value(12.0)}});
    test::Add(workspace_.cdsScreener, {{"ticker", Value("T")}, {"last_price", Value(20.0)}});
    test::Add(workspace_.cdsScreener, {{"ticker", Value("XOM")}, {"last_price", Value(90.0)}});
    std::atomic<bool> release{false};
    WorkerSteps steps;
    steps.price = [&release](const WorkerTask &aTask, BatchWorkingSet &aSet) {
        while (!release)
            std::this_thread::sleep_for(1ms);
        Writes({{"last_price", Value(77.0)}})(aTask, aSet);
    };
    steps.financialInfo = steps.price;
    engine_.SetSteps(steps);

    // A holding of the portfolio.
    Start(false, BatchMode::Prices);
    // PG is deleted while the worker is blocked, after the batch already took it as one of its
    // symbols.
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("PG")));
    workspace_.cds.Delete();
    release = true;
    Wait();
    // The merge does not bring PG back: one row remains, KO with the fetched 77, and the saved
    // file has no PG either.
    EXPECT_FALSE(workspace_.cds.Locate("ticker", Value("PG")));
    EXPECT_EQ(workspace_.cds.RecordCount(), 1u);
    EXPECT_EQ(Field(workspace_.cds, "KO", "last_price"), 77.0);
    auto portfolioFile = MakeDataset("cds");
    LoadDataSetFile(workspace_.PortfolioFolder() / "Portfolio.bin", *portfolioFile);
    EXPECT_FALSE(portfolioFile->Locate("ticker", Value("PG")));

    // A screener row, in a batch that also brings a new symbol.
    release = false;
    // release was set back to false above, and the financial info step is a copy of the price step
    // that reads the same flag, so this batch blocks too.
    Dataset *target = engine_.PrepareProcess(true, screenerView_, interaction_);
    ASSERT_NE(target, nullptr);
    // NEW is appended to the working rows, so the same merge must both drop a deleted row and add
    // a new one.
    test::Add(workspace_.cds4Process, {{"ticker", Value("NEW")}});
    StartOn(*target, BatchMode::FinancialInfo);
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("XOM")));
    workspace_.cdsScreener.Delete();
    release = true;
    Wait();
    EXPECT_FALSE(workspace_.cdsScreener.Locate("ticker", Value("XOM")));
    EXPECT_EQ(Field(workspace_.cdsScreener, "T", "last_price"), 77.0);
    // T, kept, gets the fetched price; NEW is added with it; XOM stays deleted.
    EXPECT_EQ(Field(workspace_.cdsScreener, "NEW", "last_price"), 77.0) << "a symbol the batch adds is added";
}

TEST(LastUpdatedText, ShowsTheTimeInTheUsersFormatOrNA)
{
    const DateTime when = MakeDateTime(D(2023, 12, 31), 9, 5, 7);
    // Format 0 shows day/month/year and format 1 month/day/year, both with the time to the second.
    EXPECT_EQ(LastUpdatedText(when, 0), "Last updated at 31/12/2023 09:05:07");
    EXPECT_EQ(LastUpdatedText(when, 1), "Last updated at 12/31/2023 09:05:07");
    // The date for settings day 0 is shown as N/A instead of a time.
    EXPECT_EQ(LastUpdatedText(MakeDateTime(DateFromSettingsDays(0)), 0), "Last updated at N/A");
}

TEST(FieldsFetchedBy, NamesTheFieldsOfEachModesSteps)
{
    using ::testing::UnorderedElementsAre;
    EXPECT_THAT(FieldsFetchedBy(BatchMode::Prices), UnorderedElementsAre("last_price", "dividend_yield"));
    EXPECT_THAT(FieldsFetchedBy(BatchMode::Dividends),
                UnorderedElementsAre("next_dividend", "dividend_yield", "next_div_date"));
    // The union of the Prices and Dividends fields, with dividend_yield listed once: two plus
    // three fields give four.
    EXPECT_THAT(FieldsFetchedBy(BatchMode::PricesAndDividends),
                UnorderedElementsAre("last_price", "dividend_yield", "next_dividend", "next_div_date"));
    // A History batch names no field, so its merge writes no list row.
    EXPECT_TRUE(FieldsFetchedBy(BatchMode::History).empty());
    EXPECT_EQ(FieldsFetchedBy(BatchMode::FinancialInfo).size(), 22u);
}

} // namespace
} // namespace perennia
