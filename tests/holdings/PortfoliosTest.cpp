/*
 * Tests Portfolios against a temporary data folder in which each portfolio is a subfolder holding
 * a holdings file and a purchase history. The fixture writes those folders with WritePortfolio,
 * then Start opens one portfolio and loads its files the way the program does at launch, and only
 * then builds Portfolios, so the writes must come before Start. Portfolios reads the batch flag
 * through a lambda on each call, so a test can set processing_ after Start. Each test drives a
 * Portfolios command, then checks the scripted interaction's recorded messages and questions, the
 * workspace's datasets and settings, and the files on disk.
 */
#include <Calendar.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <HoldingCalculator.h>
#include <Portfolios.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Text.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using test::Add;
using test::D;

// One holding and its single purchase: a share count, a price per share and the commissions paid,
// all copied into both files by WritePortfolio.
struct Lot
{
    std::string ticker;
    double stocks;
    double price;
    double commissions;
};

class PortfoliosTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so temp_ exists before workspace_ takes its path;
    // the clock is fixed so code that reads the time sees one moment.
    PortfoliosTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 11, 30))
        , workspace_(temp_.Path(), temp_.Path())
    {}

    fs::path Folder(const std::string &aName) const { return temp_.Path() / aName; }

    // A portfolio folder with its holdings and one purchase per holding.
    void WritePortfolio(const std::string &aName, const std::vector<Lot> &aLots)
    {
        // The holdings row and the purchase row carry the same figures, and each purchase is
        // tagged with the portfolio's name, which Transactions reads back; KO with 10 shares at 20
        // gets a total_price of 200.
        fs::create_directories(Folder(aName));
        auto holdings = MakeDataset("cds");
        auto history = MakeDataset("cdsPurchaseHistory");
        for (const Lot &lot : aLots) {
            Add(*holdings, {{"ticker", lot.ticker},
                            {"company_name", lot.ticker + " Inc."},
                            {"stocks", lot.stocks},
                            {"price_bought", lot.price},
                            {"commissions", lot.commissions}});
            Add(*history, {{"symbol", lot.ticker},
                           {"shares", lot.stocks},
                           {"share_price", lot.price},
                           {"total_price", lot.stocks * lot.price},
                           {"commissions", lot.commissions},
                           {"buy_date", MakeDateTime(D(2024, 1, 2))},
                           {"portfolio", aName}});
        }
        // Holdings go to Portfolio.bin and purchases to purchasehistory.xml inside the portfolio's
        // folder, the two names the other tests read back.
        SaveDataSet(*holdings, Folder(aName) / "Portfolio.bin");
        SaveDataSet(*history, Folder(aName) / "purchasehistory.xml");
    }

    // Opens aName as the program does at start (its files loaded) and makes the portfolio list.
    void Start(const std::string &aName)
    {
        // The holdings load under FileTest::Exists while the history loads under
        // FileTest::ValidBinFile, so each file passes a different check before it is read.
        test::OpenNewPortfolio(workspace_, aName);
        LoadPersistentDataset(workspace_.FileOf(workspace_.cds), workspace_.cds, FileTest::Exists);
        LoadPersistentDataset(workspace_.FileOf(workspace_.cdsPurchaseHistory), workspace_.cdsPurchaseHistory,
                              FileTest::ValidBinFile);
        // Built after the datasets are loaded so it starts from the open portfolio's data; the
        // lambda returns processing_ as it stands at each call.
        portfolios_ = std::make_unique<Portfolios>(workspace_, interaction_, [this] { return processing_; });
    }

    void AddScreenerSymbol(const std::string &aTicker, double aStocks)
    {
        // The screener lives in the data folder's root, outside any portfolio; its stocks column
        // is what a switch or an initialise rewrites.
        Add(workspace_.cdsScreener, {{"ticker", aTicker}, {"stocks", aStocks}});
    }

    static std::map<std::string, std::vector<double>> ReadHoldings(const fs::path &aFile)
    {
        auto holdings = MakeDataset("cds");
        // Reads the file into a fresh dataset, so the result shows what is on disk and not the
        // workspace's copy.
        LoadDataSetFile(aFile, *holdings);
        return Lots(*holdings);
    }
    // ticker -> {stocks, price_bought, commissions}
    static std::map<std::string, std::vector<double>> Lots(Dataset &aHoldings)
    {
        // Keys keep the ticker's spelling and compare case-sensitively, so "KO" and "ko" are
        // separate keys, and a ticker stored twice keeps only its last row.
        std::map<std::string, std::vector<double>> lots;
        for (aHoldings.First(); !aHoldings.Eof(); aHoldings.Next())
            lots[aHoldings.AsString("ticker")]
                = {aHoldings.AsFloat("stocks"), aHoldings.AsFloat("price_bought"),
                   aHoldings.AsFloat("commissions")};
        return lots;
    }
    // symbol/portfolio of every transaction of a file
    static std::vector<std::string> ReadTransactions(const fs::path &aFile)
    {
        auto history = MakeDataset("cdsPurchaseHistory");
        // A file that fails validBinFile, such as a missing one, gives an empty list rather than a
        // load attempt.
        if (validBinFile(aFile))
            LoadDataSetFile(aFile, *history);
        return Transactions(*history);
    }
    static std::vector<std::string> Transactions(Dataset &aHistory)
    {
        std::vector<std::string> rows;
        for (aHistory.First(); !aHistory.Eof(); aHistory.Next())
            rows.push_back(aHistory.AsString("symbol") + "/" + aHistory.AsString("portfolio"));
        // Sorting makes the result independent of row order; the sort is by byte value, so
        // upper-case symbols come first: "T/B" sorts before "ko/B".
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static std::string Bytes(const fs::path &aFile)
    {
        std::ifstream in(aFile, std::ios::binary);
        // The file's raw contents, compared before and after a step to prove the file was never
        // rewritten.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    test::ScriptedInteraction interaction_;
    // Stands in for a running batch; every portfolio command is refused while it is true.
    bool processing_ = false;
    // Null until Start is called.
    std::unique_ptr<Portfolios> portfolios_;
};

TEST_F(PortfoliosTest, RefusesNamesThatAreEmptyReservedTakenOrNotAFolder)
{
    WritePortfolio("Main", {});
    Start("Main");
    // Names are trimmed and compared without regard to case, so "  all PORTFOLIOS " is reserved
    // and "MAIN" clashes with Main; names that leave the data folder are refused as not being a
    // folder.
    const std::pair<std::string, std::string_view> cases[] = {
        {"", kPortfolioNameMissing},
        {"   ", kPortfolioNameMissing},
        {"All Portfolios", kPortfolioNameReserved},
        {"  all PORTFOLIOS ", kPortfolioNameReserved},
        {"general", kPortfolioNameReserved},
        {"MAIN", kPortfolioNameExists},
        {"../Outside", kPortfolioNameNotFolder},
        {"..", kPortfolioNameNotFolder},
    };
    for (const auto &[name, message] : cases) {
        SCOPED_TRACE(name);
        // Cleared for each case so it must show exactly one message.
        interaction_.messages.clear();
        EXPECT_EQ(portfolios_->CreatePortfolio(name), std::nullopt);
        EXPECT_EQ(interaction_.messages, std::vector<std::string>{std::string(message)});
    }
    EXPECT_EQ(portfolios_->Names(), std::vector<std::string>{"Main"});
    EXPECT_EQ(workspace_.Folder().Portfolios(), std::vector<std::string>{"Main"});
    // "../Outside" would land beside the temporary folder; nothing may be created there.
    EXPECT_FALSE(fs::exists(temp_.Path().parent_path() / "Outside"));
}

TEST_F(PortfoliosTest, CreatesTheFolderAndSettingsAndIncludesTheNewPortfolio)
{
    WritePortfolio("Main", {});
    Start("Main");
    workspace_.Settings().SetIncludedPortfolios({"Main"});

    // The name is trimmed before use, and the trimmed name is returned.
    EXPECT_EQ(portfolios_->CreatePortfolio("  Growth "), "Growth");

    EXPECT_TRUE(fs::is_regular_file(Folder("Growth") / "Settings.ini"));
    EXPECT_EQ(portfolios_->Names(), (std::vector<std::string>{"Main", "Growth"}));
    // The stored list begins with a comma and quotes each name; the new portfolio is appended
    // after the included ones.
    EXPECT_EQ(workspace_.Settings().IncludedPortfolios(), ",\"Main\",\"Growth\"");
    EXPECT_TRUE(portfolios_->AllPortfoliosOffered());
    // Tab lookup ignores case; General takes tab 0, Main tab 1 and Growth tab 2.
    EXPECT_EQ(portfolios_->IndexOfPortfolioTab("GROWTH"), 2);
    EXPECT_EQ(portfolios_->IndexOfPortfolioTab("General"), 0);
    // Creating a portfolio does not open it.
    EXPECT_EQ(workspace_.Settings().LastPortfolio(), "Main");
}

TEST_F(PortfoliosTest, ThePromptForANewPortfolioAsksUntilTheNameIsTakenOrCancelled)
{
    WritePortfolio("Main", {});
    Start("Main");
    // The empty answer and "main" are refused with a message and the prompt repeats; "Growth" is
    // accepted, and the second call reads the cancelled answer.
    interaction_.promptAnswers = {"", "main", "Growth", std::nullopt};

    EXPECT_EQ(portfolios_->PromptNewPortfolio(), "Growth");
    EXPECT_EQ(interaction_.messages,
              (std::vector<std::string>{"Portfolio name is missing", "Portfolio name already exists"}));
    EXPECT_EQ(portfolios_->PromptNewPortfolio(), std::nullopt);
    EXPECT_EQ(portfolios_->Names(), (std::vector<std::string>{"Main", "Growth"}));
}

TEST_F(PortfoliosTest, EveryPortfolioCommandIsRefusedDuringABatch)
{
    WritePortfolio("Main", {{"KO", 10, 20, 5}});
    WritePortfolio("Other", {});
    Start("Main");
    // Set after construction; it still takes effect because Portfolios reads it through the
    // lambda.
    processing_ = true;

    EXPECT_EQ(portfolios_->CreatePortfolio("New"), std::nullopt);
    EXPECT_EQ(portfolios_->PromptNewPortfolio(), std::nullopt);
    EXPECT_EQ(portfolios_->SwitchTo("Other"), Portfolios::SwitchResult::Refused);
    EXPECT_EQ(portfolios_->RenamePortfolio(), std::nullopt);
    EXPECT_EQ(portfolios_->DeleteCurrentPortfolio(), std::nullopt);
    EXPECT_FALSE(portfolios_->InitializeTransactions());

    // The prompt is refused with the same message as a direct create, and each refusal is only a
    // message: no question is asked and the checks below show nothing changed.
    EXPECT_EQ(interaction_.messages,
              (std::vector<std::string>{"You can't create a new portfolio in the middle of processing",
                                        "You can't create a new portfolio in the middle of processing",
                                        "You can't switch portfolios in the middle of processing",
                                        "You can't rename a portfolio in the middle of processing",
                                        "You can't delete a portfolio in the middle of processing",
                                        "You can't initialize transactions in the middle of processing"}));
    EXPECT_TRUE(interaction_.questions.empty());
    EXPECT_EQ(workspace_.Folder().Portfolios().size(), 2u);
    EXPECT_EQ(workspace_.Settings().LastPortfolio(), "Main");
    EXPECT_EQ(Lots(workspace_.cds).size(), 1u);
}

TEST_F(PortfoliosTest, SwitchLoadsThePortfolioAndItsSharesIntoTheScreener)
{
    WritePortfolio("Main", {{"KO", 10, 20, 5}});
    WritePortfolio("Other", {{"PG", 7, 30, 1}, {"T", 3, 15, 0}});
    Start("Main");
    // The screener keeps its own rows: "pg" is spelled in lower case and XOM belongs to no
    // portfolio.
    AddScreenerSymbol("KO", 10);
    AddScreenerSymbol("pg", 0);
    AddScreenerSymbol("XOM", 4);

    // The name matches Other without regard to case.
    EXPECT_EQ(portfolios_->SwitchTo("other"), Portfolios::SwitchResult::Switched);

    EXPECT_EQ(workspace_.Settings().LastPortfolio(), "Other");
    EXPECT_EQ(workspace_.PortfolioFolder(), Folder("Other"));
    EXPECT_EQ(workspace_.Portfolio().File().Path().parent_path(), Folder("Other"));
    EXPECT_EQ(Lots(workspace_.cds), ReadHoldings(Folder("Other") / "Portfolio.bin"));
    EXPECT_EQ(Transactions(workspace_.cdsPurchaseHistory), (std::vector<std::string>{"PG/Other", "T/Other"}));
    // The screener's shares follow the open portfolio (symbols matched without regard to case) and are
    // saved.
    auto screener = MakeDataset("cdsScreener");
    LoadDataSetFile(temp_.Path() / "Screener.bin", *screener);
    std::map<std::string, double> shares;
    for (screener->First(); !screener->Eof(); screener->Next())
        shares[screener->AsString("ticker")] = screener->AsFloat("stocks");
    // Each screener row takes the new portfolio's share count: KO drops from 10 to 0 since Other
    // has no KO, "pg" matches PG and takes 7, XOM drops to 0; T is not added, and "pg" keeps its
    // spelling.
    EXPECT_EQ(shares, (std::map<std::string, double>{{"KO", 0}, {"XOM", 0}, {"pg", 7}}));
    EXPECT_FALSE(interaction_.progressVisible);

    // Switching to the open portfolio, or to an empty name, does nothing.
    EXPECT_EQ(portfolios_->SwitchTo("Other"), Portfolios::SwitchResult::Unchanged);
    EXPECT_EQ(portfolios_->SwitchTo(""), Portfolios::SwitchResult::Unchanged);
}

TEST_F(PortfoliosTest, SwitchToAPortfolioWithoutFilesOpensItEmpty)
{
    WritePortfolio("Main", {{"KO", 10, 20, 5}});
    fs::create_directories(Folder("Empty"));
    Start("Main");

    // Empty has no files, so both datasets must be cleared rather than keep Main's rows.
    EXPECT_EQ(portfolios_->SwitchTo("Empty"), Portfolios::SwitchResult::Switched);
    EXPECT_TRUE(workspace_.cds.IsEmpty());
    EXPECT_TRUE(workspace_.cdsPurchaseHistory.IsEmpty());
}

TEST_F(PortfoliosTest, AllPortfoliosMergesTheIncludedPortfoliosBySymbol)
{
    WritePortfolio("A", {{"KO", 10, 20, 5}, {"PG", 2, 100, 1}});
    // B spells the symbol in lower case, and C is left out of the included list so its 1000 KO
    // shares must not appear.
    WritePortfolio("B", {{"ko", 10, 30, 7}, {"T", 4, 15, 2}});
    WritePortfolio("C", {{"KO", 1000, 1, 0}});
    Start("A");
    workspace_.Settings().SetIncludedPortfolios({"A", "B"});

    // KO from A and B merges: 10 + 10 = 20 shares, price (10*20 + 10*30) / 20 = 25, commissions 5
    // + 7 = 12.
    ASSERT_TRUE(portfolios_->ShowAllPortfolios(false));

    // Which spelling of the symbol stays depends on which portfolio the data folder lists first.
    std::map<std::string, std::vector<double>> lots;
    for (const auto &[ticker, lot] : Lots(workspace_.cds))
        lots[ToUpperAscii(ticker)] = lot;
    EXPECT_EQ(lots, (std::map<std::string, std::vector<double>>{
                        {"KO", {20, 25, 12}}, {"PG", {2, 100, 1}}, {"T", {4, 15, 2}}}));
    // Transactions are not merged; each keeps its own symbol spelling and portfolio name.
    EXPECT_EQ(Transactions(workspace_.cdsPurchaseHistory),
              (std::vector<std::string>{"KO/A", "PG/A", "T/B", "ko/B"}));
    EXPECT_EQ(workspace_.Settings().LastPortfolio(), "All Portfolios");
    EXPECT_EQ(workspace_.Settings().LastBeforeAllPortfolios(), "A");
    // The open folder stays A, whose name is kept as the portfolio to return to.
    EXPECT_EQ(workspace_.PortfolioFolder(), Folder("A"));
    // A second request while the aggregate is shown returns false; passing true rebuilds it
    // anyway.
    EXPECT_FALSE(portfolios_->ShowAllPortfolios(false));
    EXPECT_TRUE(portfolios_->ShowAllPortfolios(true));
    EXPECT_EQ(Lots(workspace_.cds).size(), 3u);
}

TEST_F(PortfoliosTest, TheAggregateIsNeverWrittenToAPortfolio)
{
    WritePortfolio("A", {{"KO", 10, 20, 5}});
    WritePortfolio("B", {{"KO", 10, 30, 7}});
    Start("A");
    // The calculator is attached to the workspace before the aggregate is shown and stays attached
    // through the switch back to A.
    HoldingCalculator calculator(workspace_, clock_, {});
    calculator.Attach();
    // Snapshots of A's files as written, to be compared after the edits.
    const std::string holdingsBefore = Bytes(Folder("A") / "Portfolio.bin");
    const std::string historyBefore = Bytes(Folder("A") / "purchasehistory.xml");

    portfolios_->ShowAllPortfolios(false);
    // An edit of a holding saves through the holdings' after-post handler; an explicit save of either
    // dataset is left alone as well.
    workspace_.cds.First();
    workspace_.cds.Edit();
    workspace_.cds.Set("stocks", 1.0);
    workspace_.cds.Post();
    workspace_.Save(workspace_.cdsPurchaseHistory);

    // Neither the posted edit nor the explicit save may reach A's files while the aggregate is
    // shown.
    EXPECT_EQ(Bytes(Folder("A") / "Portfolio.bin"), holdingsBefore);
    EXPECT_EQ(Bytes(Folder("A") / "purchasehistory.xml"), historyBefore);

    // Back in one portfolio, its saves reach its files again.
    ASSERT_EQ(portfolios_->ChoosePortfolioLink("A"), Portfolios::SwitchResult::Switched);
    // Leaving the aggregate clears the remembered portfolio and reloads A's own KO row, 10 at 20
    // with 5 commissions, not the merged one.
    EXPECT_EQ(workspace_.Settings().LastBeforeAllPortfolios(), std::nullopt);
    EXPECT_EQ(Lots(workspace_.cds), (std::map<std::string, std::vector<double>>{{"KO", {10, 20, 5}}}));
    workspace_.cds.First();
    workspace_.cds.Edit();
    workspace_.cds.Set("stocks", 11.0);
    workspace_.cds.Post();
    // The post reaches the file again, read back as 11 shares.
    EXPECT_EQ(ReadHoldings(Folder("A") / "Portfolio.bin").at("KO")[0], 11);
}

TEST_F(PortfoliosTest, AtLeastOneIncludedPortfolioStaysChecked)
{
    WritePortfolio("A", {});
    WritePortfolio("B", {});
    Start("A");
    using Items = std::vector<std::pair<std::string, bool>>;
    // A stored list naming none of the portfolios includes them all.
    workspace_.Settings().SetIncludedPortfolios({"Gone"});
    // The items come in link order, which is the data folder's.
    const auto sorted = [](Items aItems) {
        std::sort(aItems.begin(), aItems.end());
        return aItems;
    };
    EXPECT_EQ(sorted(portfolios_->IncludedItems()), (Items{{"A", true}, {"B", true}}));

    // Unchecking A leaves B as the only name stored.
    EXPECT_EQ(sorted(portfolios_->ToggleIncluded("A")), (Items{{"A", false}, {"B", true}}));
    EXPECT_EQ(workspace_.Settings().IncludedPortfolios(), ",\"B\"");
    // B is the last one checked, so unchecking it is refused and the list stays as it was.
    EXPECT_EQ(sorted(portfolios_->ToggleIncluded("B")), (Items{{"A", false}, {"B", true}}));
    EXPECT_EQ(workspace_.Settings().IncludedPortfolios(), ",\"B\"");
    EXPECT_FALSE(portfolios_->IsIncluded("A"));
    EXPECT_EQ(sorted(portfolios_->ToggleIncluded("A")), (Items{{"A", true}, {"B", true}}));
}

TEST_F(PortfoliosTest, RenameAsksAgainForATakenOrReservedName)
{
    WritePortfolio("Main", {});
    WritePortfolio("Other", {});
    Start("Main");
    // The current name itself is refused like a taken one; " all portfolios " and "General" are
    // reserved and "OTHER" matches Other; the empty answer has its own message and the cancel ends
    // the prompt.
    interaction_.promptAnswers = {"main", " all portfolios ", "General", "OTHER", "", std::nullopt};

    EXPECT_EQ(portfolios_->RenamePortfolio(), std::nullopt);

    const std::string refused = "Portfolio name must not exist and cannot be \"All Portfolios\"";
    EXPECT_EQ(interaction_.messages,
              (std::vector<std::string>{refused, refused, refused, refused, "Portfolio name is missing"}));
    // All six answers are consumed: the prompt repeats after each refusal until the cancel.
    EXPECT_TRUE(interaction_.promptAnswers.empty());
    EXPECT_TRUE(fs::is_directory(Folder("Main")));
    EXPECT_EQ(workspace_.Settings().LastPortfolio(), "Main");
}

TEST_F(PortfoliosTest, RenameMovesTheFolderAndRewritesEveryTransaction)
{
    WritePortfolio("Main", {{"KO", 10, 20, 5}, {"PG", 1, 90, 0}});
    WritePortfolio("Other", {});
    Start("Main");
    // Main leads the included list, so the renamed entry must keep that place.
    workspace_.Settings().SetIncludedPortfolios({"Main", "Other"});
    interaction_.promptAnswers = {"Income"};

    const auto renamed = portfolios_->RenamePortfolio();

    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->oldName, "Main");
    EXPECT_EQ(renamed->newName, "Income");
    EXPECT_FALSE(fs::exists(Folder("Main")));
    EXPECT_EQ(workspace_.PortfolioFolder(), Folder("Income"));
    EXPECT_EQ(workspace_.Portfolio().File().Path().parent_path(), Folder("Income"));
    EXPECT_EQ(workspace_.Settings().LastPortfolio(), "Income");
    // The new name takes Main's place at the front.
    EXPECT_EQ(workspace_.Settings().IncludedPortfolios(), ",\"Income\",\"Other\"");
    EXPECT_EQ(portfolios_->Names(), (std::vector<std::string>{"Income", "Other"}));
    // The history is read from disk, proving every transaction's portfolio field was rewritten to
    // the new name.
    EXPECT_EQ(ReadTransactions(Folder("Income") / "purchasehistory.xml"),
              (std::vector<std::string>{"KO/Income", "PG/Income"}));
    EXPECT_EQ(ReadHoldings(Folder("Income") / "Portfolio.bin").size(), 2u);
}

TEST_F(PortfoliosTest, ARenameWhoseFolderCannotMoveChangesNothing)
{
    WritePortfolio("Main", {{"KO", 10, 20, 5}});
    Start("Main");
    // Something that is not a portfolio already takes the name in the data folder.
    std::ofstream(temp_.Path() / "Notes") << "x";
    for (const std::string name : {"Notes", "a/b"}) {
        SCOPED_TRACE(name);
        interaction_.messages.clear();
        interaction_.promptAnswers = {name};
        EXPECT_EQ(portfolios_->RenamePortfolio(), std::nullopt);
        ASSERT_EQ(interaction_.messages.size(), 1u);
        // rfind from position 0 finds only a match at the start, so this checks that the message
        // begins with the text.
        EXPECT_EQ(interaction_.messages[0].rfind("The portfolio could not be renamed to \"" + name + "\"", 0),
                  0u);
        EXPECT_TRUE(fs::is_directory(Folder("Main")));
        EXPECT_EQ(workspace_.Settings().LastPortfolio(), "Main");
        EXPECT_EQ(portfolios_->Names(), std::vector<std::string>{"Main"});
        EXPECT_EQ(ReadTransactions(Folder("Main") / "purchasehistory.xml"),
                  std::vector<std::string>{"KO/Main"});
    }
}

TEST_F(PortfoliosTest, DeletingOpensThePreviousTabAfterTheLastAndTheLastOtherwise)
{
    // By place in the tab strip: the deleted tab, then the tab opened in its place (before the deletion).
    const std::pair<size_t, size_t> cases[] = {{2, 1}, {0, 2}, {1, 2}};
    for (const auto &[deletedTab, openedTab] : cases) {
        SCOPED_TRACE(deletedTab);
        // Each case gets its own folder, workspace and Portfolios, since a deletion removes one of
        // the three folders for good.
        test::TempFolder folder;
        Workspace workspace(folder.Path(), folder.Path());
        for (const std::string name : {"A", "B", "C"})
            fs::create_directories(folder.Path() / name);
        workspace.OpenGlobalSettings();
        test::ScriptedInteraction interaction;
        // One yes, for the single confirmation the deletion asks.
        interaction.answers = {true};
        Portfolios portfolios(workspace, interaction, {});
        const std::vector<std::string> tabs = portfolios.Names();
        ASSERT_EQ(tabs.size(), 3u);
        test::OpenNewPortfolio(workspace, tabs[deletedTab]);
        // All three are included so the check below shows the deleted one leave the list.
        workspace.Settings().SetIncludedPortfolios(tabs);
        std::vector<std::string> remaining = tabs;
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(deletedTab));

        const auto deleted = portfolios.DeleteCurrentPortfolio();

        ASSERT_TRUE(deleted);
        EXPECT_EQ(interaction.questions,
                  std::vector<std::string>{
                      "This will delete all the portfolio's related information, are you sure?"});
        EXPECT_FALSE(fs::exists(folder.Path() / tabs[deletedTab]));
        EXPECT_EQ(portfolios.Names(), remaining);
        EXPECT_EQ(deleted->opened, tabs[openedTab]);
        EXPECT_EQ(workspace.Settings().LastPortfolio(), tabs[openedTab]);
        EXPECT_EQ(workspace.PortfolioFolder(), folder.Path() / tabs[openedTab]);
        // The first item is empty, as the stored string begins with a comma; the two survivors
        // follow in folder order.
        EXPECT_EQ(workspace.Settings().IncludedPortfolioItems(),
                  (std::vector<std::string>{"", remaining[0], remaining[1]}));
    }
}

TEST_F(PortfoliosTest, DeletingTheOnlyPortfolioOffersToInitialiseIt)
{
    WritePortfolio("Main", {{"KO", 10, 20, 5}});
    Start("Main");
    AddScreenerSymbol("KO", 10);
    AddScreenerSymbol("PG", 0);

    // No to the only question leaves the files in place.
    interaction_.answers = {false};
    EXPECT_EQ(portfolios_->DeleteCurrentPortfolio(), std::nullopt);
    EXPECT_TRUE(fs::exists(Folder("Main") / "Portfolio.bin"));

    // The first yes accepts initialising and the second answers the follow-up "Are you sure?".
    interaction_.answers = {true, true};
    // No portfolio was deleted, so the result is still empty.
    EXPECT_EQ(portfolios_->DeleteCurrentPortfolio(), std::nullopt);

    EXPECT_EQ(interaction_.questions,
              (std::vector<std::string>{
                  "You can't delete the last portfolio, do you want to initialize all its transactions?",
                  "You can't delete the last portfolio, do you want to initialize all its transactions?",
                  "Are you sure?"}));
    // Initialising removes both files but keeps the folder and empties the loaded datasets.
    EXPECT_TRUE(fs::is_directory(Folder("Main")));
    EXPECT_FALSE(fs::exists(Folder("Main") / "Portfolio.bin"));
    EXPECT_FALSE(fs::exists(Folder("Main") / "purchasehistory.xml"));
    EXPECT_TRUE(workspace_.cds.IsEmpty());
    EXPECT_TRUE(workspace_.cdsPurchaseHistory.IsEmpty());
    auto screener = MakeDataset("cdsScreener");
    LoadDataSetFile(temp_.Path() / "Screener.bin", *screener);
    // The screener keeps both rows, with their share counts set to 0.
    ASSERT_EQ(screener->RecordCount(), 2u);
    for (screener->First(); !screener->Eof(); screener->Next())
        EXPECT_EQ(screener->AsFloat("stocks"), 0) << screener->AsString("ticker");
}

TEST_F(PortfoliosTest, NoToADeleteOrInitialiseQuestionChangesNothing)
{
    WritePortfolio("Main", {{"KO", 10, 20, 5}});
    WritePortfolio("Other", {});
    Start("Main");
    // With Other present the delete asks a plain confirmation, and the initialise asks its own
    // question; both answers are no.
    interaction_.answers = {false, false};

    EXPECT_EQ(portfolios_->DeleteCurrentPortfolio(), std::nullopt);
    EXPECT_FALSE(portfolios_->InitializeTransactions());

    EXPECT_EQ(portfolios_->Names().size(), 2u);
    EXPECT_EQ(ReadHoldings(Folder("Main") / "Portfolio.bin").size(), 1u);
    EXPECT_EQ(Lots(workspace_.cds).size(), 1u);
}

TEST_F(PortfoliosTest, CopyMergesIntoTheTargetAndLeavesTheSourceAlone)
{
    WritePortfolio("Main", {{"KO", 5, 10, 1}, {"PG", 2, 50, 3}, {"T", 1, 15, 0}});
    WritePortfolio("Other", {{"KO", 15, 20, 2}});
    Start("Main");

    // "other" matches Other and "pg" matches PG without regard to case; NONE is in neither
    // portfolio and is skipped.
    portfolios_->CopyHoldingsTo("other", {"KO", "pg", "NONE"});

    // KO merges into Other's row: 15 + 5 = 20 shares, price (15*20 + 5*10) / 20 = 17.5,
    // commissions 2 + 1 = 3; PG is added unchanged and T stays behind.
    EXPECT_EQ(ReadHoldings(Folder("Other") / "Portfolio.bin"),
              (std::map<std::string, std::vector<double>>{{"KO", {20, 17.5, 3}}, {"PG", {2, 50, 3}}}));
    // Other keeps its own KO purchase and gains the copied KO and PG ones, all tagged with Other's
    // name.
    EXPECT_EQ(ReadTransactions(Folder("Other") / "purchasehistory.xml"),
              (std::vector<std::string>{"KO/Other", "KO/Other", "PG/Other"}));
    EXPECT_EQ(ReadHoldings(Folder("Main") / "Portfolio.bin").size(), 3u);
    EXPECT_EQ(Lots(workspace_.cds).size(), 3u);
    // The message uses the target name as it was passed, lower case.
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{"Stocks were transferred to other"});
}

TEST_F(PortfoliosTest, MoveAlsoDeletesTheHoldingsAndTheirTransactionsHere)
{
    WritePortfolio("Main", {{"KO", 5, 10, 1}, {"PG", 2, 50, 3}});
    WritePortfolio("Other", {{"KO", 15, 20, 2}});
    Start("Main");
    // A holding with no purchase row and no commissions set, which reads back as 0.
    Add(workspace_.cds, {{"ticker", std::string("USD")},
                         {"company_name", std::string("US Dollar")},
                         {"industry", std::string("Cash")},
                         {"stocks", 1.0},
                         {"price_bought", 500.0}});
    workspace_.Save(workspace_.cds);
    // The symbol's dividends and its screener row are no part of a holding: they stay.
    Add(workspace_.cdsDividendHistory, {{"ticker", std::string("KO")},
                                        {"ex_day", D(2024, 3, 1)},
                                        {"pay_day", D(2024, 4, 1)},
                                        {"amount", 0.485}});
    workspace_.Save(workspace_.cdsDividendHistory);
    AddScreenerSymbol("KO", 5);
    workspace_.Save(workspace_.cdsScreener);
    const std::string dividendsBefore = Bytes(temp_.Path() / "dividendshistory.bin");
    const std::string screenerBefore = Bytes(temp_.Path() / "Screener.bin");

    portfolios_->MoveHoldingsTo("Other", {"KO"});

    // Other's KO merges as in the copy test: 20 shares at 17.5 with 3 in commissions.
    EXPECT_EQ(ReadHoldings(Folder("Other") / "Portfolio.bin").at("KO"), (std::vector<double>{20, 17.5, 3}));
    const auto expectedHere
        = std::map<std::string, std::vector<double>>{{"PG", {2, 50, 3}}, {"USD", {1, 500, 0}}};
    // Main keeps PG and the USD row, which has no purchase, both in memory and in its file.
    EXPECT_EQ(Lots(workspace_.cds), expectedHere);
    EXPECT_EQ(ReadHoldings(Folder("Main") / "Portfolio.bin"), expectedHere);
    // KO's purchase is removed from Main's history on disk and in memory alike.
    EXPECT_EQ(ReadTransactions(Folder("Main") / "purchasehistory.xml"), std::vector<std::string>{"PG/Main"});
    EXPECT_EQ(Transactions(workspace_.cdsPurchaseHistory), std::vector<std::string>{"PG/Main"});
    EXPECT_EQ(ReadTransactions(Folder("Other") / "purchasehistory.xml"),
              (std::vector<std::string>{"KO/Other", "KO/Other"}));
    // The dividend and screener files stay untouched, and the dividend row stays loaded.
    EXPECT_EQ(Bytes(temp_.Path() / "dividendshistory.bin"), dividendsBefore);
    EXPECT_EQ(Bytes(temp_.Path() / "Screener.bin"), screenerBefore);
    EXPECT_EQ(workspace_.cdsDividendHistory.RecordCount(), 1u);
}

TEST_F(PortfoliosTest, CopyingNeedsAnotherExistingPortfolio)
{
    WritePortfolio("Main", {{"KO", 5, 10, 1}});
    Start("Main");
    // The current portfolio and a name with no folder are both refused by throwing
    // std::invalid_argument.
    EXPECT_THROW(portfolios_->CopyHoldingsTo("Main", {"KO"}), std::invalid_argument);
    EXPECT_THROW(portfolios_->CopyHoldingsTo("Nowhere", {"KO"}), std::invalid_argument);
    // The refusal creates no folder for the unknown name.
    EXPECT_FALSE(fs::exists(Folder("Nowhere")));
}

} // namespace
} // namespace perennia
