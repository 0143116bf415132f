/*
 * Checks that importing a symbol list looks up only symbols missing from the screener, then runs a
 * financial-info batch on the screener for the ones the lookup knows. The fixture replaces the
 * batch's work with recorders. A financial-info step stores each task, the merge copies
 * cds4Process into merged_, and a scripted lookup knows every symbol except XYZQ, treating SPY as
 * an ETF. Import returns once the batch has started, and WaitForEnd must then drain the queued
 * main thread until BatchRunning clears.
 */
#include <AtomicFile.h>
#include <BatchEngine.h>
#include <GridView.h>
#include <QueuedMainThread.h>
#include <Schema.h>
#include <Settings.h>
#include <SymbolListImport.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace perennia {
namespace {

using ::testing::ElementsAre;

// The import over a screener that holds KO, a portfolio of T and a lookup that knows every symbol but
// XYZQ; the financial-info step of its batch notes each task and the merge the working rows it gets.
class ImportSymbolListTest : public ::testing::Test
{
protected:
    ImportSymbolListTest()
        : workspace_(folder_.Path(), folder_.Path())
        , engine_(workspace_, mainThread_, {})
    {
        // The portfolio's tax of 15 is expected to reach every imported row, and T is expected in
        // the job's portfolioSymbols.
        test::OpenNewPortfolio(workspace_, "Income");
        workspace_.Portfolio().SetTaxDeduction(15);
        test::Add(workspace_.cdsScreener, {{"ticker", Value(std::string("KO"))}});
        test::Add(workspace_.cdsScreener, {{"ticker", Value(std::string("BRK.B"))}});
        test::Add(workspace_.cds, {{"ticker", Value(std::string("T"))}});
        WorkerSteps steps;
        // The step runs on worker threads, so tasks_ is guarded by a mutex.
        steps.financialInfo = [this](const WorkerTask &aTask, BatchWorkingSet &) {
            const std::lock_guard lock(tasksLock_);
            tasks_.push_back(aTask);
        };
        engine_.SetSteps(steps);
        engine_.SetMerge([this](const BatchJob &aJob) {
            jobs_.push_back(aJob);
            Dataset &process = workspace_.cds4Process;
            // Reads every processed row, keyed by ticker. A ticker processed twice keeps only its
            // last row.
            for (process.First(); !process.Eof(); process.Next())
                merged_[process.AsString("ticker")]
                    = {process.AsString("company_name"), process.AsString("industry"),
                       process.AsBoolean("manual"), process.AsFloat("tax")};
            return 0;
        });
    }

    bool Import(bool aCsv)
    {
        return ImportSymbolList(aCsv, engine_, workspace_, interaction_, [this](std::string_view aSymbol) {
            lookedUp_.emplace_back(aSymbol);
            // Stays true only if the engine reports Processing at every lookup. It shows that
            // lookups happen after the engine has been claimed, not before.
            processingDuringLookups_ = processingDuringLookups_ && engine_.Processing();
            // An empty identity stands for a symbol the lookup cannot find.
            if (aSymbol == "XYZQ")
                return CompanyIdentity{};
            return CompanyIdentity{"Name of " + std::string(aSymbol), "Sector",
                                   aSymbol == "SPY" ? ETF : REGULAR};
        });
    }
    std::string ListFile(const std::string &aText)
    {
        const auto path = folder_.Path() / "list.txt";
        WriteFileAtomically(path, aText);
        return path.string();
    }
    void WaitForEnd()
    {
        // Runs queued main-thread work until the batch reports its end. Checks made without this
        // would see no merge yet.
        mainThread_.DrainUntil([this] { return !workspace_.BatchRunning; });
    }

    struct MergedRow
    {
        std::string name;
        std::string industry;
        bool manual = false;
        double tax = 0;
    };

    test::TempFolder folder_;
    Workspace workspace_;
    QueuedMainThread mainThread_;
    BatchEngine engine_;
    test::ScriptedInteraction interaction_;
    std::vector<std::string> lookedUp_;
    bool processingDuringLookups_ = true;
    std::mutex tasksLock_;
    std::vector<WorkerTask> tasks_;
    std::vector<BatchJob> jobs_;
    std::map<std::string, MergedRow> merged_;
};

TEST_F(ImportSymbolListTest, StartsAFinancialInfoBatchOnTheScreenerWithTheNewSymbols)
{
    for (const bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "CSV" : "one symbol a line");
        lookedUp_.clear();
        tasks_.clear();
        jobs_.clear();
        merged_.clear();
        interaction_.fileChoices
            = {ListFile(csv ? "mcd, \"ko\" brk-b\r\nspy,xyzq mcd" : "mcd\nko\r\nbrk-b\n spy \nxyzq\nMCD\n")};

        ASSERT_TRUE(Import(csv));
        EXPECT_TRUE(workspace_.BatchRunning);
        WaitForEnd();

        // XYZQ is still looked up, but with no identity it gets no task, so only MCD and SPY are
        // processed. The second pass expects the same lookups, so the first left the screener
        // without MCD or SPY.
        EXPECT_THAT(lookedUp_, ElementsAre("MCD", "SPY", "XYZQ"))
            << "KO and BRK-B (as BRK.B) are in the screener; MCD is asked once";
        EXPECT_TRUE(processingDuringLookups_);
        ASSERT_EQ(jobs_.size(), 1u);
        EXPECT_EQ(jobs_[0].mode, BatchMode::FinancialInfo);
        EXPECT_EQ(jobs_[0].target, &workspace_.cdsScreener);
        EXPECT_EQ(jobs_[0].portfolioSymbols, ",T,");
        ASSERT_EQ(tasks_.size(), 2u);
        std::map<std::string, SymbolKind> kinds;
        for (const WorkerTask &task : tasks_)
            kinds[task.ticker] = task.kind;
        EXPECT_EQ(kinds, (std::map<std::string, SymbolKind>{{"MCD", SymbolKind::Regular},
                                                            {"SPY", SymbolKind::Fund}}));
        ASSERT_EQ(merged_.size(), 2u);
        const MergedRow &mcd = merged_.at("MCD");
        EXPECT_EQ(mcd.name, "Name of MCD");
        EXPECT_EQ(mcd.industry, "Sector");
        EXPECT_TRUE(mcd.manual);
        EXPECT_EQ(mcd.tax, 15) << "the portfolio's tax";
        EXPECT_FALSE(engine_.Processing());
    }
    EXPECT_EQ(interaction_.messages.size(), 0u);
}

TEST_F(ImportSymbolListTest, ACancelledChoiceOrARunningBatchStartsNothing)
{
    // A cancelled file choice returns false before any batch starts.
    interaction_.fileChoices = {std::nullopt};
    EXPECT_FALSE(Import(false));
    EXPECT_FALSE(engine_.Processing());

    GridView screener{kScreenerGrid};
    // Claiming the engine for another process makes the import refuse at once with a message.
    ASSERT_NE(engine_.PrepareProcess(true, screener, interaction_), nullptr);
    EXPECT_FALSE(Import(true)) << "no file is asked for either";
    EXPECT_THAT(interaction_.messages, ElementsAre("Wait for the current process to end"));
    EXPECT_TRUE(lookedUp_.empty());
    EXPECT_TRUE(jobs_.empty());
}

TEST_F(ImportSymbolListTest, AFileThatCannotBeReadHidesTheEntryAgainAndKeepsTheScreenerRow)
{
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value(std::string("BRK.B"))));
    interaction_.fileChoices = {(folder_.Path() / "missing.csv").string()};

    // The read error reaches the caller, and the engine is left free.
    EXPECT_THROW(Import(true), FileReadError);
    EXPECT_FALSE(engine_.Processing());
    // The screener's cursor is still on the row it was on before the failed import.
    EXPECT_EQ(workspace_.cdsScreener.AsString("ticker"), "BRK.B");

    interaction_.fileChoices = {ListFile("MCD")};
    EXPECT_TRUE(Import(false)) << "the next import runs";
    WaitForEnd();
    EXPECT_EQ(merged_.count("MCD"), 1u);
}

} // namespace
} // namespace perennia
