/*
 * Checks that clearing one symbol's dividend history removes every row of that symbol, even rows
 * hidden by a filter, and leaves the filter and the current row as they were. The same checks
 * confirm that the symbol's screener row becomes the only row of the process set. The fixture
 * builds a workspace with a screener of KO and PG and three dividends. Its engine records each
 * history task and each merged job instead of fetching, so the tests can see what the command
 * asked the batch to do. They cover a confirmed run, a quiet run, a refusal, and a call while
 * another batch is prepared.
 */
#include <BatchEngine.h>
#include <GridView.h>
#include <HistoryRedownload.h>
#include <QueuedMainThread.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

namespace perennia {
namespace {

using test::D;

TEST(HistoryRedownload, RemovesTheSymbolsDividendsAndTakesItsScreenerRow)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    Dataset &history = workspace.cdsDividendHistory;
    const auto dividend = [&](const char *aTicker, Date aExDay, double aAmount) {
        test::Add(history, {{"ticker", Value(std::string(aTicker))},
                            {"ex_day", Value(aExDay)},
                            {"pay_day", Value(aExDay)},
                            {"amount", Value(aAmount)}});
    };
    // The three KO amounts are all at most 0.5, so the filter set below hides every KO row and
    // only the two PG rows stay visible.
    dividend("KO", D(2021, 3, 12), 0.42);
    dividend("PG", D(2021, 4, 22), 0.79);
    dividend("KO", D(2020, 11, 30), 0.41);
    dividend("KO", D(2020, 9, 14), 0.41);
    dividend("PG", D(2021, 1, 21), 0.79);
    history.SetFilter("amount > 0.5");
    // The current row is put on a visible PG row, and its ex day is kept to show that the removal
    // does not move the cursor.
    ASSERT_TRUE(history.Locate("ticker", Value(std::string("PG"))));
    const Date shownExDay = history.AsDate("ex_day");
    test::Add(workspace.cdsScreener, {{"ticker", Value(std::string("KO"))},
                                      {"company_name", Value(std::string("Coca-Cola Co"))},
                                      {"dividend_frequency", Value(int64_t{4})}});
    test::Add(workspace.cdsScreener, {{"ticker", Value(std::string("PG"))}});
    // This stale OLD row shows that the process set is replaced rather than appended to:
    // afterwards KO is its only row.
    test::Add(workspace.cds4Process, {{"ticker", Value(std::string("OLD"))}});

    EXPECT_EQ(PrepareHistoryRedownload(history, workspace.cdsScreener, workspace.cds4Process,
                                       workspace.cdsDividendHistory4Process, "KO"),
              3u)
        << "also the dividends the filter hides";
    EXPECT_EQ(history.TotalRecordCount(), 2u);
    EXPECT_EQ(history.FilterText(), "amount > 0.5");
    EXPECT_EQ(history.AsDate("ex_day"), shownExDay) << "the current row stays";

    Dataset &process = workspace.cds4Process;
    ASSERT_EQ(process.RecordCount(), 1u);
    process.First();
    EXPECT_EQ(process.AsString("ticker"), "KO");
    EXPECT_EQ(process.AsString("company_name"), "Coca-Cola Co");
    EXPECT_EQ(process.AsInteger("dividend_frequency"), 4);

    // T has no dividends and no screener row, so nothing is removed and the process set is left
    // empty.
    EXPECT_EQ(PrepareHistoryRedownload(history, workspace.cdsScreener, workspace.cds4Process,
                                       workspace.cdsDividendHistory4Process, "T"),
              0u);
    EXPECT_EQ(process.RecordCount(), 0u) << "a symbol the screener lacks makes an empty batch";
}

// The command over a screener of KO and PG with two KO dividends and one PG dividend; the history step
// of its batch notes each task it gets.
class ClearAndRedownloadTest : public ::testing::Test
{
protected:
    // The members are initialised in declaration order, so folder_ exists before workspace_ uses
    // its path, and mainThread_ exists before engine_ is given it.
    ClearAndRedownloadTest()
        : workspace_(folder_.Path(), folder_.Path())
        , engine_(workspace_, mainThread_, {})
    {
        test::OpenNewPortfolio(workspace_, "Income");
        for (const char *ticker : {"KO", "PG"})
            test::Add(workspace_.cdsScreener,
                      {{"ticker", Value(std::string(ticker))}, {"stock_type", Value(int64_t{REGULAR})}});
        for (const auto &[ticker, exDay] : {std::pair{"KO", D(2021, 3, 12)}, std::pair{"PG", D(2021, 4, 22)},
                                            std::pair{"KO", D(2020, 11, 30)}})
            test::Add(workspace_.cdsDividendHistory, {{"ticker", Value(std::string(ticker))},
                                                      {"ex_day", Value(exDay)},
                                                      {"pay_day", Value(exDay)},
                                                      {"amount", Value(0.42)}});
        WorkerSteps steps;
        // tasks_ is filled under tasksLock_ because the step may run on a thread other than the
        // test's.
        steps.history = [this](const WorkerTask &aTask, BatchWorkingSet &) {
            const std::lock_guard lock(tasksLock_);
            tasks_.push_back(aTask);
        };
        engine_.SetSteps(steps);
        // The merge only records the job and returns 0, so nothing is written back into the
        // workspace.
        engine_.SetMerge([this](const BatchJob &aJob) {
            jobs_.push_back(aJob);
            return 0;
        });
    }

    std::vector<std::string> HistoryTickers() const
    {
        std::vector<std::string> tickers;
        const Dataset &history = workspace_.cdsDividendHistory;
        // Reads the rows by position, which gives the history's tickers in the order they were
        // added minus any removed.
        const auto ticker = static_cast<std::size_t>(history.FieldIndex("ticker"));
        for (std::size_t i = 0; i < history.RecordCount(); ++i)
            tickers.push_back(std::get<TextValue>(history.RecordAt(i)[ticker]));
        return tickers;
    }
    void WaitForEnd()
    {
        // Runs the main-thread queue until the batch reports its end, so the work the batch posts
        // back has landed before the checks run.
        mainThread_.DrainUntil([this] { return !workspace_.BatchRunning; });
    }

    test::TempFolder folder_;
    Workspace workspace_;
    QueuedMainThread mainThread_;
    BatchEngine engine_;
    test::ScriptedInteraction interaction_;
    std::mutex tasksLock_;
    std::vector<WorkerTask> tasks_;
    std::vector<BatchJob> jobs_;
};

TEST_F(ClearAndRedownloadTest, AskedAndConfirmedClearsTheSymbolAndFetchesItsHistoryForTheScreener)
{
    // One scripted answer, yes, for the single confirmation question.
    interaction_.answers = {true};

    ASSERT_TRUE(ClearAndRedownloadDivHistory("KO", false, engine_, workspace_, interaction_));
    EXPECT_TRUE(workspace_.BatchRunning) << "a caller can wait for the batch";
    EXPECT_TRUE(engine_.Processing());
    WaitForEnd();

    EXPECT_THAT(interaction_.questions,
                ::testing::ElementsAre("Clear and re-download dividend history for KO?"));
    // Both KO rows are gone; the PG row is untouched.
    EXPECT_THAT(HistoryTickers(), ::testing::ElementsAre("PG"));
    ASSERT_EQ(tasks_.size(), 1u);
    EXPECT_EQ(tasks_[0].ticker, "KO");
    EXPECT_EQ(tasks_[0].mode, BatchMode::History);
    ASSERT_EQ(jobs_.size(), 1u);
    // The history job merges into the screener, not into the process set the batch was built from.
    EXPECT_EQ(jobs_[0].target, &workspace_.cdsScreener);
    EXPECT_EQ(jobs_[0].mode, BatchMode::History);
    EXPECT_FALSE(engine_.Processing());
}

TEST_F(ClearAndRedownloadTest, QuietRunsWithoutAskingAndNoLeavesEverything)
{
    // The quiet flag skips the question, so no scripted answer is needed.
    ASSERT_TRUE(ClearAndRedownloadDivHistory("PG", true, engine_, workspace_, interaction_));
    WaitForEnd();
    EXPECT_TRUE(interaction_.questions.empty());
    EXPECT_THAT(HistoryTickers(), ::testing::ElementsAre("KO", "KO"));

    interaction_.answers = {false};
    EXPECT_FALSE(ClearAndRedownloadDivHistory("KO", false, engine_, workspace_, interaction_));
    EXPECT_THAT(HistoryTickers(), ::testing::ElementsAre("KO", "KO"));
    EXPECT_FALSE(engine_.Processing());
    // Still one job, from the quiet run; refusing starts no batch.
    EXPECT_EQ(jobs_.size(), 1u);
}

TEST_F(ClearAndRedownloadTest, DuringABatchOnlySaysToWait)
{
    GridView screener{kScreenerGrid};
    // Preparing a batch over the screener grid makes the engine busy before the command is called.
    ASSERT_NE(engine_.PrepareProcess(true, screener, interaction_), nullptr);

    EXPECT_FALSE(ClearAndRedownloadDivHistory("KO", false, engine_, workspace_, interaction_));
    EXPECT_THAT(interaction_.messages, ::testing::ElementsAre("Wait for the current process to end"));
    EXPECT_TRUE(interaction_.questions.empty());
    EXPECT_EQ(HistoryTickers().size(), 3u);
    // Both screener rows stay in the process set, which shows the command did not rebuild it.
    EXPECT_EQ(workspace_.cds4Process.RecordCount(), 2u) << "the prepared batch keeps its rows";
}

} // namespace
} // namespace perennia
