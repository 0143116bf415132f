/*
 * Tests the holding edit commands against the data files they leave on disk. Covered are deleting
 * holdings with their transactions, setting tags, ratings, taxes and sectors from prompted
 * answers, deleting screener symbols and dividend history, and which holdings menu items are
 * enabled. The fixture builds portfolio Main through the workspace, attaches the calculator and
 * saves every dataset. It writes portfolio Other straight to its file, so Other exists only on
 * disk. Prompt answers and yes/no answers are queued in a ScriptedInteraction, and tests expect
 * those queues to be empty afterwards to show how many answers a command used. Results are mostly
 * read back from the files with Load and Column rather than from the in-memory datasets.
 */
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <DatasetCsv.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <HoldingEdits.h>
#include <Schema.h>
#include <Settings.h>
#include <TagList.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so two snapshots are compared byte for byte with no newline
// translation.
std::string Bytes(const fs::path &aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Portfolio "Main" holds KO, PG and the dollar cash, with transactions of both stocks; portfolio "Other"
// holds PG; the screener has KO, PG and T; the history has dividends of KO and PG. Every dataset is saved.
class HoldingEditsTest : public ::testing::Test
{
protected:
    // Both workspace folders are the temporary folder. The clock is fixed at hour 10 of
    // 2024-06-15.
    HoldingEditsTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
        , calculator_(workspace_, clock_, {})
    {
        // Main is opened first, so the rows added below go into its datasets.
        test::OpenNewPortfolio(workspace_, "Main");
        calculator_.Attach();
        // The cash row. The delete test checks that its price_bought of 900 is left as it was.
        Add(workspace_.cds, {{"ticker", Value("USD")},
                             {"company_name", Value("US Dollar")},
                             {"industry", Value("Cash")},
                             {"stock_type", int64_t{CASH}},
                             {"stocks", 1.0},
                             {"price_bought", 900.0},
                             {"last_price", 900.0}});
        // KO and PG both start with a tax of 25, which the tax tests overwrite through prompts.
        for (const char *ticker : {"KO", "PG"})
            Add(workspace_.cds, {{"ticker", Value(ticker)},
                                 {"industry", Value("Staples")},
                                 {"stocks", 10.0},
                                 {"price_bought", 50.0},
                                 {"last_price", 60.0},
                                 {"tax", 25.0}});
        // T is in the screener but in no portfolio, so it is the only screener symbol that can be
        // deleted.
        for (const char *ticker : {"KO", "PG", "T"})
            Add(workspace_.cdsScreener, {{"ticker", Value(ticker)}, {"industry", Value("Staples")}});
        // KO appears twice, so deleting KO must remove both transactions. The PG and USD
        // transactions must stay.
        for (const char *symbol : {"KO", "PG", "KO", "USD"})
            Add(workspace_.cdsPurchaseHistory, {{"symbol", Value(symbol)},
                                                {"shares", 5.0},
                                                {"total_price", 250.0},
                                                {"buy_date", MakeDateTime(D(2024, 1, 2))}});
        // One dividend each for KO and PG, so the dividend history starts with two rows.
        for (const char *ticker : {"KO", "PG"})
            Add(workspace_.cdsDividendHistory, {{"ticker", Value(ticker)},
                                                {"ex_day", D(2024, 3, 1)},
                                                {"pay_day", D(2024, 4, 1)},
                                                {"amount", 0.5}});
        // Saving puts each dataset on disk, so the before snapshot in Files() includes every one
        // of them.
        for (Dataset *dataset : {&workspace_.cds, &workspace_.cdsScreener, &workspace_.cdsPurchaseHistory,
                                 &workspace_.cdsDividendHistory})
            workspace_.Save(*dataset);
        // Other holds PG, so PG stays in the screener after Main drops it, and Other's sector
        // shows whether screener edits spread to portfolios.
        auto other = MakeDataset("cds");
        Add(*other, {{"ticker", Value("PG")}, {"industry", Value("Staples")}, {"stocks", 3.0}});
        fs::create_directories(temp_.Path() / "Other");
        SaveDataSet(*other, temp_.Path() / "Other" / "Portfolio.bin");
    }

    // Every dataset file as CSV rows keyed by file, to compare what a command left.
    std::map<std::string, std::string> Files()
    {
        std::map<std::string, std::string> files;
        // Walks every subfolder. Keys are paths relative to the temporary folder. Settings files
        // ending in .ini are skipped, so settings writes do not count as changed data.
        for (const auto &entry : fs::recursive_directory_iterator(temp_.Path()))
            if (entry.is_regular_file() && entry.path().extension() != ".ini")
                files[fs::relative(entry.path(), temp_.Path()).string()] = Bytes(entry.path());
        return files;
    }
    // Loads a fresh dataset of the named schema from the file. This shows what was saved,
    // independent of the workspace's in-memory rows.
    std::unique_ptr<Dataset> Load(const char *aDataset, const fs::path &aFile)
    {
        auto dataset = MakeDataset(aDataset);
        LoadDataSetFile(aFile, *dataset);
        return dataset;
    }
    // Returns one text per record in record order. std::get throws if a value in the column is not
    // a TextValue.
    std::vector<std::string> Column(const Dataset &aDataset, const char *aField)
    {
        std::vector<std::string> values;
        const auto place = static_cast<size_t>(aDataset.FieldIndex(aField));
        for (size_t i = 0; i < aDataset.RecordCount(); ++i)
            values.push_back(std::get<TextValue>(aDataset.RecordAt(i)[place]));
        return values;
    }

    // Members are built in declaration order, not in the order of the initializer list. temp_ must
    // stay first so its path exists before workspace_ uses it, and clock_ and workspace_ must come
    // before calculator_.
    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
    // The queue of scripted answers that each test fills before calling a command.
    test::ScriptedInteraction interaction_;
};

TEST_F(HoldingEditsTest, DeletingAHoldingTakesItsTransactionsAndNothingElse)
{
    const std::map<std::string, std::string> before = Files();
    // The ticker is given in lower case, and the test still expects KO to be removed.
    DeleteHoldings(workspace_, {"ko"});

    const std::map<std::string, std::string> after = Files();
    // The same count of files before and after shows that the delete neither creates nor removes a
    // file.
    ASSERT_EQ(after.size(), before.size());
    for (const auto &[file, bytes] : before) {
        // file is converted to a path for the comparison, so the path separator of the platform
        // does not matter.
        const bool written
            = file == fs::path("Main") / "Portfolio.bin" || file == fs::path("Main") / "purchasehistory.xml";
        EXPECT_EQ(after.at(file) != bytes, written) << file;
    }
    auto holdings = Load("cds", temp_.Path() / "Main" / "Portfolio.bin");
    EXPECT_EQ(Column(*holdings, "ticker"), (std::vector<std::string>{"PG", "USD"}));
    EXPECT_FALSE(holdings->Locate("ticker", Value("KO")));
    ASSERT_TRUE(holdings->Locate("ticker", Value("USD")));
    EXPECT_EQ(holdings->AsFloat("price_bought"), 900) << "cash is not moved";
    auto history = Load("cdsPurchaseHistory", temp_.Path() / "Main" / "purchasehistory.xml");
    std::vector<std::string> symbols = Column(*history, "symbol");
    // Sorted because only the remaining symbols are asserted, not their order in the file.
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"PG", "USD"}))
        << "both KO transactions went, the rest stayed";
    EXPECT_EQ(workspace_.cds.RecNo(), 0u) << "the first row is selected";
}

TEST_F(HoldingEditsTest, TheNewTagGoesToEverySelectedHoldingAndOnceIntoTheList)
{
    workspace_.Settings().SetTags(WriteTagList({"Income"}));
    // The second answer differs from the first only in case. It becomes KO's tag, but it is not
    // added to the list a second time.
    interaction_.promptAnswers = {std::string("Growth"), std::string("growth")};
    // With no tag given, UpdateTag uses one prompt answer for all three holdings.
    ASSERT_TRUE(UpdateTag(workspace_, interaction_, std::nullopt, {"KO", "PG", "USD"}));
    ASSERT_TRUE(UpdateTag(workspace_, interaction_, std::nullopt, {"KO"}));
    EXPECT_EQ(ReadTagList(workspace_.Settings().Tags()), (std::vector<std::string>{"Income", "Growth"}));
    auto holdings = Load("cds", temp_.Path() / "Main" / "Portfolio.bin");
    for (const char *ticker : {"PG", "USD"}) {
        ASSERT_TRUE(holdings->Locate("ticker", Value(ticker)));
        EXPECT_EQ(holdings->AsString("tag"), "Growth") << ticker;
    }
    ASSERT_TRUE(holdings->Locate("ticker", Value("KO")));
    EXPECT_EQ(holdings->AsString("tag"), "growth");

    // A nullopt answer stands for a cancelled prompt.
    interaction_.promptAnswers = {std::nullopt};
    EXPECT_FALSE(UpdateTag(workspace_, interaction_, std::nullopt, {"KO"}))
        << "a cancelled prompt changes nothing";
    // A tag passed in directly uses no prompt, so the queue, already emptied by the cancelled
    // answer, stays empty.
    EXPECT_TRUE(UpdateTag(workspace_, interaction_, std::string("Income"), {"KO"}));
    EXPECT_TRUE(interaction_.promptAnswers.empty());
}

TEST_F(HoldingEditsTest, RatingAndTaxAreAskedAgainUntilTheyAreNumbersOtherThanMinusOne)
{
    // For the rating, "abc", "-1" and "2.5" are each refused and asked again. Only "70" is stored.
    interaction_.promptAnswers
        = {std::string("abc"), std::string("-1"), std::string("2.5"), std::string("70")};
    ASSERT_TRUE(UpdateRating(workspace_, interaction_, {"KO"}));
    EXPECT_TRUE(interaction_.promptAnswers.empty()) << "three refused answers, then 70";
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cds.AsFloat("Rating_percent"), 70);

    workspace_.cds.Edit();
    workspace_.cds.Set("tax", 12.5);
    workspace_.cds.Post();
    // For the tax, "12,5" is refused, so only a dot works as the decimal separator. One accepted
    // answer is written to both selected holdings.
    interaction_.promptAnswers = {std::string("abc"), std::string("12,5"), std::string("12.5")};
    ASSERT_TRUE(UpdateTax(workspace_, interaction_, &calculator_, {"KO", "PG"}));
    EXPECT_TRUE(interaction_.promptAnswers.empty());
    for (const char *ticker : {"KO", "PG"}) {
        ASSERT_TRUE(workspace_.cds.Locate("ticker", Value(ticker)));
        EXPECT_EQ(workspace_.cds.AsFloat("tax"), 12.5) << ticker;
    }
    interaction_.promptAnswers = {std::nullopt};
    EXPECT_FALSE(UpdateRating(workspace_, interaction_, {"KO"}));
}

TEST_F(HoldingEditsTest, NumbersTheHoldingsCannotKeepAreAskedForAgain)
{
    // Each of these answers is refused, including "2e15", which parses as a finite number. The
    // next answer, 15, is then taken. SCOPED_TRACE names the answer in any failure.
    for (const char *refused : {"nan", "NaN", "inf", "-inf", "infinity", "1e400", "2e15", "0x10"}) {
        SCOPED_TRACE(refused);
        interaction_.promptAnswers = {std::string(refused), std::string("15")};
        ASSERT_TRUE(UpdateTax(workspace_, interaction_, &calculator_, {"KO"}));
        EXPECT_TRUE(interaction_.promptAnswers.empty()) << "refused, then 15";
        ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
        EXPECT_EQ(workspace_.cds.AsFloat("tax"), 15);
    }
    // A rating this large is refused in the same way, and 80 is taken.
    interaction_.promptAnswers = {std::string("9000000000000000000"), std::string("80")};
    ASSERT_TRUE(UpdateRating(workspace_, interaction_, {"KO"}));
    EXPECT_TRUE(interaction_.promptAnswers.empty());
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cds.AsFloat("Rating_percent"), 80);
}

TEST_F(HoldingEditsTest, TheSectorReachesOtherPortfoliosOnlyFromTheScreener)
{
    // Setting a holding's sector writes it to the screener row, but not to the PG held in Other.
    ASSERT_TRUE(UpdateHoldingsSector(workspace_, interaction_, std::string("Food"), {"PG"}));
    EXPECT_EQ(Load("cds", temp_.Path() / "Other" / "Portfolio.bin")->AsString("industry"), "Staples");
    auto screener = Load("cdsScreener", temp_.Path() / "Screener.bin");
    ASSERT_TRUE(screener->Locate("ticker", Value("PG")));
    EXPECT_EQ(screener->AsString("industry"), "Food");

    interaction_.promptAnswers = {std::string("Household")};
    // Setting the screener sector from a prompt spreads to every portfolio that holds PG, here
    // both Other and Main.
    ASSERT_TRUE(UpdateScreenerSector(workspace_, interaction_, std::nullopt, {"PG"}));
    EXPECT_EQ(Load("cds", temp_.Path() / "Other" / "Portfolio.bin")->AsString("industry"), "Household");
    auto holdings = Load("cds", temp_.Path() / "Main" / "Portfolio.bin");
    ASSERT_TRUE(holdings->Locate("ticker", Value("PG")));
    EXPECT_EQ(holdings->AsString("industry"), "Household");
    // One entry per distinct sector. KO and T keep Staples, and PG now has Household.
    EXPECT_EQ(ScreenerSectors(workspace_.cdsScreener), (std::vector<std::string>{"Household", "Staples"}));
}

TEST_F(HoldingEditsTest, ASymbolHeldInAnyPortfolioStaysInTheScreener)
{
    // PG leaves Main but is still held in Other.
    DeleteHoldings(workspace_, {"PG"});
    interaction_.answers = {true};
    // PG is refused with a message and T is deleted after the yes answer, so only T is returned
    // and only T leaves the saved screener.
    const std::vector<std::string> deleted = DeleteScreenerSymbols(workspace_, interaction_, {"PG", "T"});
    EXPECT_EQ(deleted, std::vector<std::string>{"T"});
    EXPECT_EQ(interaction_.messages,
              (std::vector<std::string>{
                  "Cannot delete PG, it's in one of your portfolios. If needed, change the symbol",
                  "Symbols: T were deleted successfully"}));
    auto screener = Load("cdsScreener", temp_.Path() / "Screener.bin");
    EXPECT_EQ(Column(*screener, "ticker"), (std::vector<std::string>{"KO", "PG"}));

    interaction_.answers = {false};
    interaction_.messages.clear();
    EXPECT_TRUE(DeleteScreenerSymbols(workspace_, interaction_, {"PG"}).empty());
    // PG is refused again, so exactly one message is shown and nothing is returned.
    EXPECT_EQ(interaction_.messages.size(), 1u) << "PG is still held in Other";
}

TEST_F(HoldingEditsTest, DeletingDividendHistoryAsksForOneSymbolAndNotForThePortfolio)
{
    // The first question is declined, and the row count stays at 2. The second is accepted.
    interaction_.answers = {false, true};
    EXPECT_FALSE(DeleteDividendHistory(workspace_, interaction_, "KO"));
    EXPECT_EQ(workspace_.cdsDividendHistory.RecordCount(), 2u);
    EXPECT_TRUE(DeleteDividendHistory(workspace_, interaction_, "KO"));
    EXPECT_EQ(interaction_.questions.at(0), "This will delete all dividend history for KO, continue?");
    EXPECT_EQ(Column(*Load("cdsDividendHistory", temp_.Path() / "dividendshistory.bin"), "ticker"),
              std::vector<std::string>{"PG"});
    // Deleting the portfolio's history takes the tickers given, without a question. With KO
    // already gone, removing PG empties the file.
    DeletePortfolioHistory(workspace_, {"PG", "USD"});
    EXPECT_EQ(Load("cdsDividendHistory", temp_.Path() / "dividendshistory.bin")->RecordCount(), 0u);
}

TEST_F(HoldingEditsTest, PortfolioHistoryCoversEveryHoldingTheListWouldShowWithoutItsFindText)
{
    GridView myAssets("grdMyAssets", "ticker");
    myAssets.SetFindFields({"ticker"});
    // The find text narrows the shown rows to KO alone.
    myAssets.SetFindText("KO");
    ASSERT_EQ(myAssets.ShownRows(workspace_.cds).size(), 1u);
    // The listed tickers ignore the find text and include all three holdings. The find text is
    // left cleared afterwards.
    const std::vector<std::string> listed = ListedHoldingTickers(workspace_.cds, myAssets);
    EXPECT_EQ(listed, (std::vector<std::string>{"KO", "PG", "USD"}));
    EXPECT_EQ(myAssets.FindText(), "");
    DeletePortfolioHistory(workspace_, listed);
    EXPECT_EQ(Load("cdsDividendHistory", temp_.Path() / "dividendshistory.bin")->RecordCount(), 0u);
}

TEST(HoldingsMenu, ItemsFollowThePageTheSelectionAndTheView)
{
    // The baseline is one holding of a non-cash sector selected, with all portfolios shown but not
    // the all-portfolios view.
    HoldingsMenuContext myAssets;
    myAssets.selectedHoldings = 1;
    myAssets.firstSelectedSector = "Staples";
    myAssets.allPortfoliosShown = true;
    HoldingsMenuState state = HoldingsMenu(myAssets);
    EXPECT_TRUE(state.editStock && state.remove && state.updateProperties && state.moveCopy
                && state.exportPortfolio);
    EXPECT_FALSE(state.dividendHistory || state.exportMatrix || state.deleteHistory);

    HoldingsMenuContext cash = myAssets;
    cash.firstSelectedSector = "Cash";
    // A cash holding or a second selected holding disables editing of the stock.
    EXPECT_FALSE(HoldingsMenu(cash).editStock);
    HoldingsMenuContext two = myAssets;
    two.selectedHoldings = 2;
    EXPECT_FALSE(HoldingsMenu(two).editStock);

    HoldingsMenuContext all = myAssets;
    // The all-portfolios view turns off every item that changes a holding, but keeps editing the
    // stock and conditional formatting.
    all.allPortfoliosView = true;
    state = HoldingsMenu(all);
    EXPECT_FALSE(state.remove || state.updateProperties || state.moveCopy || state.addNewStock
                 || state.changeSymbol);
    EXPECT_TRUE(state.editStock && state.conditionalFormatting);

    HoldingsMenuContext dividends;
    // On the page the test calls dividends, deleting history needs a selected dividend row.
    dividends.page = 2;
    EXPECT_FALSE(HoldingsMenu(dividends).deleteHistory);
    dividends.dividendRowSelected = true;
    state = HoldingsMenu(dividends);
    EXPECT_TRUE(state.deleteHistory && state.deleteAndRedownload && state.dividendHistory);
    EXPECT_FALSE(state.remove || state.editStock);

    HoldingsMenuContext matrix;
    // On the page the test calls matrix, one selected row enables editing of the stock and
    // exporting the matrix.
    matrix.page = 6;
    matrix.selectedMatrixRows = 1;
    state = HoldingsMenu(matrix);
    EXPECT_TRUE(state.editStock && state.exportMatrix);
}

} // namespace
} // namespace perennia
