/*
 * Tests the symbol change, which splits or renames one symbol across the screener file and the
 * holdings and transaction files of the portfolio folders. It also covers the form and the
 * Continue command that build and run the request. The fixture writes three portfolio folders plus
 * screener and dividend files to disk, then opens Main and loads its files into the workspace.
 * ApplySymbolChange takes the workspace, a SymbolChangeRequest and a date, and returns the
 * rewritten files in order. Tests reload those files, compare backups and snapshot the whole
 * folder to show that a refused request writes nothing.
 */
#include <AtomicFile.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <StockWindow.h>
#include <SymbolChange.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using test::Add;
using test::D;

// One transaction row; WritePortfolio also uses it as a running total per symbol.
struct Purchase
{
    std::string symbol;
    double shares;
    double total;
    double commissions;
};

// "Main" (the open portfolio) holds 150 XYZ bought in two lots and 5 ABC; "Other" holds 10.5 XYZ; "Idle"
// holds only PG. The screener holds XYZ (Main's 150) and ABC; the dividend history has an XYZ payment.
class SymbolChangeTest : public ::testing::Test
{
protected:
    SymbolChangeTest()
        : workspace_(temp_.Path(), temp_.Path())
    {
        // Main's XYZ is 100 shares for 2000 (20 each) and 50 for 1250 (25 each), so 150 shares at
        // 3250 / 150 = 21.67. Other's 10.5 shares for 210 average 20.
        WritePortfolio("Main", {{"XYZ", 100, 2000, 10}, {"XYZ", 50, 1250, 0}, {"ABC", 5, 150, 3}});
        WritePortfolio("Other", {{"XYZ", 10.5, 210, 0}});
        WritePortfolio("Idle", {{"PG", 1, 100, 0}});
        auto screener = MakeDataset("cdsScreener");
        Add(*screener, {{"ticker", std::string("XYZ")},
                        {"company_name", std::string("Xyz Corp")},
                        {"industry", std::string("Old sector")},
                        {"stocks", 150.0},
                        {"last_price", 30.0},
                        {"next_dividend", 0.5},
                        {"dividend_frequency", int64_t{4}}});
        Add(*screener,
            {{"ticker", std::string("ABC")}, {"company_name", std::string("Abc Inc")}, {"stocks", 5.0}});
        SaveDataSet(*screener, temp_.Path() / "Screener.bin");
        auto dividends = MakeDataset("cdsDividendHistory");
        Add(*dividends, {{"ticker", std::string("XYZ")}, {"amount", 0.5}, {"pay_day", D(2024, 3, 1)}});
        SaveDataSet(*dividends, temp_.Path() / "dividendshistory.bin");

        // The portfolio is opened before its files are loaded into the open datasets, so the
        // workspace starts as the disk holds it.
        test::OpenNewPortfolio(workspace_, "Main");
        LoadDataSetFile(temp_.Path() / "Screener.bin", workspace_.cdsScreener);
        LoadDataSetFile(temp_.Path() / "Main" / "Portfolio.bin", workspace_.cds);
        LoadDataSetFile(temp_.Path() / "Main" / "purchasehistory.xml", workspace_.cdsPurchaseHistory);
    }

    void WritePortfolio(const std::string &aName, const std::vector<Purchase> &aPurchases)
    {
        fs::create_directories(temp_.Path() / aName);
        auto holdings = MakeDataset("cds");
        auto history = MakeDataset("cdsPurchaseHistory");
        std::map<std::string, Purchase> sums;
        // Transactions are dated a day apart from 2024-01-01 in list order, and each carries the
        // portfolio's name.
        int day = 1;
        for (const Purchase &purchase : aPurchases) {
            Add(*history, {{"symbol", purchase.symbol},
                           {"shares", purchase.shares},
                           {"total_price", purchase.total},
                           {"share_price", purchase.total / purchase.shares},
                           {"commissions", purchase.commissions},
                           {"buy_date", MakeDateTime(D(2024, 1, day++))},
                           {"portfolio", aName}});
            // try_emplace inserts a zero sum only for a symbol's first transaction and returns the
            // existing entry after that.
            Purchase &sum
                = sums.try_emplace(purchase.symbol, Purchase{purchase.symbol, 0, 0, 0}).first->second;
            sum.shares += purchase.shares;
            sum.total += purchase.total;
            sum.commissions += purchase.commissions;
        }
        // One holding row per symbol, in the map's symbol order. Its price_bought is the total
        // over the shares, and its income of 7 is what a merge later adds up.
        for (const auto &[symbol, sum] : sums)
            Add(*holdings, {{"ticker", symbol},
                            {"company_name", symbol + " old name"},
                            {"industry", std::string("Old sector")},
                            {"stocks", sum.shares},
                            {"price_bought", sum.total / sum.shares},
                            {"commissions", sum.commissions},
                            {"last_price", 30.0},
                            {"income", 7.0}});
        SaveDataSet(*holdings, temp_.Path() / aName / "Portfolio.bin");
        SaveDataSet(*history, temp_.Path() / aName / "purchasehistory.xml");
    }

    std::unique_ptr<Dataset> Load(const char *aDataset, const fs::path &aFile) const
    {
        auto dataset = MakeDataset(aDataset);
        LoadDataSetFile(temp_.Path() / aFile, *dataset);
        return dataset;
    }

    // Every file of the data folder with its bytes.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        // Backup folders are walked too, so a backup written by a refused request would also show
        // as a difference.
        for (const auto &entry : fs::recursive_directory_iterator(temp_.Path()))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadWholeFile(entry.path());
        return files;
    }

    SymbolChangeRequest Split(double aFrom, double aTo) const
    {
        // A split keeps XYZ as the new symbol and passes the ratio. The price of 0 is the one the
        // price test shows keeping the stored price.
        return {"XYZ", "XYZ", true, aFrom, aTo, {"Xyz Corporation", "Industrials", REGULAR}, 0};
    }
    SymbolChangeRequest Rename(const std::string &aTo, double aPrice = 0) const
    {
        // A rename uses a 1/1 ratio, and the new name is the symbol followed by " Holdings".
        return {"XYZ", aTo, false, 1, 1, {aTo + " Holdings", "Technology", REGULAR}, aPrice};
    }

    test::TempFolder temp_;
    Workspace workspace_;
};

// The shares of aSymbol's transactions with their totals, in file order.
std::vector<std::pair<double, double>> Transactions(const Dataset &aHistory, const std::string &aSymbol)
{
    std::vector<std::pair<double, double>> rows;
    // TotalRecordCount and RecordAt read every stored row, so a filter on the dataset hides none.
    // std::get throws if a field holds another type.
    for (size_t i = 0; i < aHistory.TotalRecordCount(); ++i) {
        const Dataset::Record &row = aHistory.RecordAt(i);
        if (std::get<TextValue>(row[static_cast<size_t>(aHistory.FieldIndex("symbol"))]) == aSymbol)
            rows.emplace_back(std::get<double>(row[static_cast<size_t>(aHistory.FieldIndex("shares"))]),
                              std::get<double>(row[static_cast<size_t>(aHistory.FieldIndex("total_price"))]));
    }
    return rows;
}

TEST(ScaleSharesTest, ScalesExactlyWithoutRoundingFractionsAway)
{
    struct Case
    {
        double shares, from, to, expected;
    };
    // Shares are multiplied by to over from: 15 x 3 / 2 = 22.5 and 150 x 1 / 10 = 15, with the
    // fraction kept.
    for (const Case &c : {Case{150, 1, 2, 300}, Case{15, 2, 3, 22.5}, Case{150, 10, 1, 15},
                          Case{10.5, 1, 1, 10.5}, Case{0.3, 1, 3, 0.9}}) {
        EXPECT_DOUBLE_EQ(ScaleShares(c.shares, c.from, c.to), c.expected)
            << c.shares << " at " << c.from << "/" << c.to;
    }
}

TEST_F(SymbolChangeTest, SplitsAndRenamesRewriteTheScreenerBothPortfoliosAndTheirTransactions)
{
    struct Case
    {
        const char *name;
        SymbolChangeRequest request;
        double factor;     // of every share count
        double mainPrice;  // Main's price_bought, derived from its scaled transactions
        double otherPrice; // Other's
    };
    // Main's price is 3250 over the scaled 150 shares: 3250 / 300 = 10.83, 3250 / 225 = 14.44 and
    // 3250 / 15 = 216.67. Other's is 210 over the scaled 10.5: 10, 13.33 and 200.
    const Case cases[] = {
        {"2-for-1", Split(1, 2), 2, 10.83, 10},
        {"3-for-2", Split(2, 3), 1.5, 14.44, 13.33},
        {"1-for-10", Split(10, 1), 0.1, 216.67, 200},
        {"rename with fractions", Rename("NEW"), 1, 21.67, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case copies the fixture's folder into a fresh one, so no case sees another's
        // rewrites.
        test::TempFolder folder;
        fs::copy(temp_.Path(), folder.Path(), fs::copy_options::recursive);
        Workspace workspace(folder.Path(), folder.Path());
        test::OpenNewPortfolio(workspace, "Main");
        LoadDataSetFile(folder.Path() / "Screener.bin", workspace.cdsScreener);

        const std::vector<RewrittenFile> written = ApplySymbolChange(workspace, c.request, D(2024, 6, 15));

        const std::string symbol = c.request.toSymbol;
        // Five files come back in this order: the screener, Main's holdings and transactions, then
        // Other's. Idle holds no XYZ and is left out, and written[2] counts Main's two XYZ
        // transactions.
        ASSERT_EQ(written.size(), 5u);
        EXPECT_EQ(written[0].file, "Screener.bin");
        EXPECT_EQ(written[0].records, 1u);
        auto screener = MakeDataset("cdsScreener");
        LoadDataSetFile(folder.Path() / "Screener.bin", *screener);
        ASSERT_TRUE(screener->Locate("ticker", Value(symbol)));
        EXPECT_DOUBLE_EQ(screener->AsFloat("stocks"), 150 * c.factor);
        EXPECT_EQ(screener->AsString("company_name"), c.request.identity.name);
        EXPECT_EQ(screener->RecordCount(), 2u);

        for (const auto &[portfolio, shares, price] :
             {std::tuple{"Main", 150.0, c.mainPrice}, std::tuple{"Other", 10.5, c.otherPrice}}) {
            SCOPED_TRACE(portfolio);
            auto holdings = MakeDataset("cds");
            auto history = MakeDataset("cdsPurchaseHistory");
            LoadDataSetFile(folder.Path() / portfolio / "Portfolio.bin", *holdings);
            LoadDataSetFile(folder.Path() / portfolio / "purchasehistory.xml", *history);
            ASSERT_TRUE(holdings->Locate("ticker", Value(symbol)));
            EXPECT_EQ(holdings->AsString("ticker"), symbol);
            EXPECT_DOUBLE_EQ(holdings->AsFloat("stocks"), shares * c.factor);
            EXPECT_DOUBLE_EQ(holdings->AsFloat("price_bought"), price);
            EXPECT_EQ(holdings->AsString("company_name"), c.request.identity.name);
            // After a rename no XYZ transaction is left; a split keeps XYZ, so its rows are still
            // found.
            EXPECT_EQ(Transactions(*history, "XYZ").empty(), symbol != "XYZ");
            for (const auto &[txShares, total] : Transactions(*history, symbol)) {
                EXPECT_TRUE(total == 2000 || total == 1250 || total == 210) << total;
                // Totals stay as they were, so each row is told apart by its total. Its shares
                // must be the original count times the factor.
                const double before = total == 2000 ? 100 : total == 1250 ? 50 : 10.5;
                EXPECT_DOUBLE_EQ(txShares, before * c.factor);
            }
        }
        EXPECT_EQ(written[1].file, "Main/Portfolio.bin");
        EXPECT_EQ(written[2].file, "Main/purchasehistory.xml");
        EXPECT_EQ(written[2].records, 2u);
        EXPECT_EQ(written[4].file, "Other/purchasehistory.xml");
        // The open portfolio follows its rewritten files at once.
        ASSERT_TRUE(workspace.cds.Locate("ticker", Value(symbol)));
        EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("stocks"), 150 * c.factor);
        EXPECT_EQ(Transactions(workspace.cdsPurchaseHistory, symbol).size(), 2u);
        // The dividend history keeps the old symbol.
        auto dividends = MakeDataset("cdsDividendHistory");
        LoadDataSetFile(folder.Path() / "dividendshistory.bin", *dividends);
        EXPECT_TRUE(dividends->Locate("ticker", Value("XYZ")));
        // Idle was not touched and not backed up.
        EXPECT_FALSE(fs::exists(folder.Path() / "Idle" / "Portfolios"));
    }
}

TEST_F(SymbolChangeTest, ASplitKeepsEachTotalAndGivesThePricePerShareOfTheNewShares)
{
    // With a 2-to-3 ratio, 100 shares become 100 x 3 / 2 = 150 while the 2000 total is kept, so
    // the new share price is 2000 / 150.
    ApplySymbolChange(workspace_, Split(2, 3), D(2024, 6, 15));

    auto history = Load("cdsPurchaseHistory", "Main/purchasehistory.xml");
    ASSERT_TRUE(history->Locate("total_price", Value(2000.0)));
    EXPECT_DOUBLE_EQ(history->AsFloat("shares"), 150);
    EXPECT_DOUBLE_EQ(history->AsFloat("share_price"), 2000.0 / 150);
}

TEST_F(SymbolChangeTest, ARatioOfZeroOrBeyondTheFieldIsRefusedAndWritesNothing)
{
    const auto before = Files();
    // Zero and negative parts are refused, and so is the 1/1000 ratio. Both the check and the
    // command give kRatioProblem, and the folder snapshot stays unchanged.
    for (const auto &[from, to] :
         {std::pair{0.0, 2.0}, std::pair{1.0, 0.0}, std::pair{-1.0, 2.0}, std::pair{1.0, 1000.0}}) {
        EXPECT_EQ(SymbolChangeProblem(Split(from, to)), std::string(kRatioProblem));
        try {
            ApplySymbolChange(workspace_, Split(from, to), D(2024, 6, 15));
            ADD_FAILURE() << "a ratio of " << from << "/" << to << " was taken";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(error.what(), std::string(kRatioProblem));
        }
    }
    EXPECT_EQ(Files(), before);
}

TEST_F(SymbolChangeTest, ARenameIntoAHeldSymbolAddsTheSharesAndCommissionsAndDerivesThePriceAgain)
{
    // Main already holds ABC, so XYZ merges into it. That gives 150 + 5 = 155 shares, 10 + 0 + 3 =
    // 13 in commissions and 7 + 7 = 14 income. The transactions walked in buy order give (2000 +
    // 1250 + 150) / 155 = 21.94.
    const std::vector<RewrittenFile> written = ApplySymbolChange(workspace_, Rename("ABC"), D(2024, 6, 15));

    auto holdings = Load("cds", "Main/Portfolio.bin");
    EXPECT_FALSE(holdings->Locate("ticker", Value("XYZ")));
    ASSERT_TRUE(holdings->Locate("ticker", Value("ABC")));
    EXPECT_DOUBLE_EQ(holdings->AsFloat("stocks"), 155);
    EXPECT_DOUBLE_EQ(holdings->AsFloat("commissions"), 13);
    // 100 at 20, 50 at 25, 5 at 30: the average of the walk in buy order.
    EXPECT_DOUBLE_EQ(holdings->AsFloat("price_bought"), 21.94);
    EXPECT_DOUBLE_EQ(holdings->AsFloat("income"), 14);
    EXPECT_EQ(holdings->AsString("company_name"), "ABC Holdings");
    // The other portfolio has no ABC: its XYZ is renamed.
    auto other = Load("cds", "Other/Portfolio.bin");
    ASSERT_TRUE(other->Locate("ticker", Value("ABC")));
    EXPECT_EQ(other->AsString("industry"), "Technology");
    EXPECT_DOUBLE_EQ(other->AsFloat("stocks"), 10.5);

    auto screener = Load("cdsScreener", "Screener.bin");
    EXPECT_FALSE(screener->Locate("ticker", Value("XYZ")));
    ASSERT_TRUE(screener->Locate("ticker", Value("ABC")));
    EXPECT_DOUBLE_EQ(screener->AsFloat("stocks"), 155);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0].records, 2u);
    EXPECT_EQ(written[1].file, "Main/Portfolio.bin");
    EXPECT_EQ(written[1].records, 2u);
}

TEST_F(SymbolChangeTest, APriceThatCouldNotBeFetchedKeepsTheStoredOneAndAFetchedOneGivesTheYield)
{
    // A price of 0 keeps the stored 30, and 4 x 0.5 / 30 gives 6.67. Renaming again with 25 gives
    // 4 x 0.5 / 25 = 8.
    ApplySymbolChange(workspace_, Rename("NEW", 0), D(2024, 6, 15));
    auto screener = Load("cdsScreener", "Screener.bin");
    ASSERT_TRUE(screener->Locate("ticker", Value("NEW")));
    EXPECT_DOUBLE_EQ(screener->AsFloat("last_price"), 30);
    EXPECT_DOUBLE_EQ(screener->AsFloat("dividend_yield"), 6.67);

    ApplySymbolChange(workspace_, {"NEW", "NEXT", false, 1, 1, {"Next", "Tech", REGULAR}, 25},
                      D(2024, 6, 15));
    screener = Load("cdsScreener", "Screener.bin");
    ASSERT_TRUE(screener->Locate("ticker", Value("NEXT")));
    EXPECT_DOUBLE_EQ(screener->AsFloat("last_price"), 25);
    EXPECT_DOUBLE_EQ(screener->AsFloat("dividend_yield"), 8);
}

TEST_F(SymbolChangeTest, EveryChangedPortfolioIsBackedUpAsItWasBeforeTheRewrite)
{
    // Both files are read before the change, so the backups, named with the given date as year,
    // month and day, can be compared byte for byte. Main's own file must have changed.
    const std::string mainBefore = ReadWholeFile(temp_.Path() / "Main" / "Portfolio.bin");
    const std::string otherHistory = ReadWholeFile(temp_.Path() / "Other" / "purchasehistory.xml");

    ApplySymbolChange(workspace_, Split(1, 2), D(2024, 6, 15));

    EXPECT_EQ(ReadWholeFile(temp_.Path() / "Main" / "Portfolios" / "Portfolio_20240615.bin"), mainBefore);
    EXPECT_EQ(ReadWholeFile(temp_.Path() / "Other" / "Portfolios" / "purchasehistory_20240615.xml"),
              otherHistory);
    EXPECT_NE(ReadWholeFile(temp_.Path() / "Main" / "Portfolio.bin"), mainBefore);
}

TEST_F(SymbolChangeTest, RequestsThatCannotRunAreRefusedBeforeAnythingIsWritten)
{
    const auto before = Files();
    struct Case
    {
        const char *name;
        SymbolChangeRequest request;
        std::string message;
    };
    // Each request is refused with its own message before any file is touched, so the snapshot
    // taken above must match the folder afterwards.
    const Case cases[] = {
        {"held nowhere",
         {"QQQ", "QQQ", true, 1, 2, {"Q", "S", REGULAR}, 0},
         "QQQ is in neither the screener nor any portfolio"},
        {"no new symbol", {"XYZ", "", false, 1, 1, {"Q", "S", REGULAR}, 0}, "Symbol is missing"},
        {"the same symbol without Split", Rename("XYZ"), std::string(kSameSymbol)},
        {"no name of the new symbol", {"XYZ", "NEW", false, 1, 1, {}, 0}, std::string(kGetNewTickerInfo)},
        {"a split naming another symbol",
         {"XYZ", "NEW", true, 1, 2, {"N", "S", REGULAR}, 0},
         "A split keeps the symbol: the new symbol must be XYZ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ApplySymbolChange(workspace_, c.request, D(2024, 6, 15));
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    EXPECT_EQ(Files(), before);
}

TEST_F(SymbolChangeTest, ContinueIsRefusedDuringABatchAndInTheAllPortfoliosView)
{
    // The lookup names every symbol "<symbol> Co", so the form can fill in the new symbol's
    // details.
    SymbolChangeForm form([](std::string_view aSymbol) {
        return CompanyIdentity{std::string(aSymbol) + " Co", "Tech", REGULAR};
    });
    form.FromSymbolEdited("xyz");
    form.ToSymbolEdited("new");
    form.ToSymbolLeft();
    const auto before = Files();
    test::ScriptedInteraction interaction;
    // The fifth argument set to true gets the batch message, and the All Portfolios view gets its
    // own. In Main, answering no to the confirmation question ends without a message. None of
    // these writes a file.
    EXPECT_FALSE(ContinueSymbolChange(workspace_, interaction, form, {}, true, D(2024, 6, 15)));
    workspace_.Settings().SetLastPortfolio("All Portfolios");
    EXPECT_FALSE(ContinueSymbolChange(workspace_, interaction, form, {}, false, D(2024, 6, 15)));
    workspace_.Settings().SetLastPortfolio("Main");
    interaction.answers = {false};
    EXPECT_FALSE(ContinueSymbolChange(workspace_, interaction, form, {}, false, D(2024, 6, 15)));
    EXPECT_EQ(interaction.messages, (std::vector<std::string>{std::string(kSymbolChangeDuringBatch),
                                                              std::string(kSymbolChangeInAllPortfolios)}));
    EXPECT_EQ(interaction.questions, std::vector<std::string>{std::string(kNewTickerInfoCorrect)});
    EXPECT_EQ(Files(), before);

    interaction.answers = {true};
    // Answering yes with a fetched price of 12.5 runs the change. The open portfolio's dataset
    // shows NEW with that price and the looked-up name at once.
    const auto written = ContinueSymbolChange(
        workspace_, interaction, form, [](std::string_view) { return 12.5; }, false, D(2024, 6, 15));
    ASSERT_TRUE(written);
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("NEW")));
    EXPECT_DOUBLE_EQ(workspace_.cds.AsFloat("last_price"), 12.5);
    EXPECT_EQ(workspace_.cds.AsString("company_name"), "NEW Co");
}

TEST_F(SymbolChangeTest, AnOpenStockWindowGoesOnWithTheNewSymbolAndSavesItsRewrittenHolding)
{
    test::FixedClock clock(MakeDateTime(D(2024, 6, 15), 10));
    {
        // The window opens on XYZ before the change, and FollowSymbolChange moves it to NEW. Close
        // then saves the rewritten holding: 150 shares at 3250 / 150 = 21.67 in the new sector,
        // with the transaction filter taken off.
        StockWindow window({workspace_, clock, nullptr, nullptr}, "XYZ");
        ApplySymbolChange(workspace_, Rename("NEW"), D(2024, 6, 15));
        window.FollowSymbolChange("NEW", "NEW Holdings", "Technology", false);
        EXPECT_EQ(window.Symbol(), "NEW");
        EXPECT_EQ(window.CompanyName(), "NEW Holdings");
        EXPECT_EQ(window.Footers().shares, 150);
        window.Close();
    }
    auto holdings = Load("cds", "Main/Portfolio.bin");
    EXPECT_FALSE(holdings->Locate("ticker", Value("XYZ")));
    ASSERT_TRUE(holdings->Locate("ticker", Value("NEW")));
    EXPECT_DOUBLE_EQ(holdings->AsFloat("stocks"), 150);
    EXPECT_DOUBLE_EQ(holdings->AsFloat("price_bought"), 21.67);
    EXPECT_EQ(holdings->AsString("industry"), "Technology");
    EXPECT_EQ(workspace_.cdsPurchaseHistory.FilterText(), "");
}

TEST(SymbolChangeFormTest, LeavingTheFieldsTickingSplitAndEditingFollowTheWindowsRules)
{
    int lookups = 0;
    // The lookups counter lets the test check that ticking Split looks the symbol up once. "NONE"
    // gets an empty identity.
    SymbolChangeForm form([&lookups](std::string_view aSymbol) {
        ++lookups;
        return aSymbol == "NONE" ? CompanyIdentity{}
                                 : CompanyIdentity{std::string(aSymbol) + " Co", "Tech", 0};
    });
    test::ScriptedInteraction interaction;

    form.FromSymbolEdited("ko");
    // Leaving the field upper-cases the symbol and fills its details. A request still needs a
    // checked new symbol, so this one is refused with kGetNewTickerInfo.
    form.FromSymbolLeft();
    EXPECT_EQ(form.FromSymbol(), "KO");
    EXPECT_EQ(form.FromDetails(), "Ticker: KO\nCompany: KO Co\nSector: Tech");
    EXPECT_FALSE(form.Request(interaction));

    // A new symbol without a name leaves no details and Continue refused.
    form.ToSymbolEdited("none");
    form.ToSymbolLeft();
    EXPECT_EQ(form.ToDetails(), "");
    EXPECT_FALSE(form.NewSymbolChecked());
    EXPECT_FALSE(form.Request(interaction));

    form.ToSymbolEdited("pep");
    form.ToSymbolLeft();
    EXPECT_TRUE(form.NewSymbolChecked());
    EXPECT_TRUE(form.ToSymbolEnabled());
    EXPECT_FALSE(form.Split());
    EXPECT_FALSE(form.RatioEnabled());
    ASSERT_TRUE(form.Request(interaction));
    // Editing the new symbol asks for its details again.
    form.ToSymbolEdited("PEPX");
    EXPECT_FALSE(form.NewSymbolChecked());
    EXPECT_FALSE(form.Request(interaction));

    // The same symbol as the one to change ticks Split and locks the field.
    form.ToSymbolEdited("ko");
    form.ToSymbolLeft();
    EXPECT_TRUE(form.Split());
    EXPECT_FALSE(form.ToSymbolEnabled());

    // Un-ticking clears the new symbol; ticking again copies the symbol to change and looks it up.
    form.SplitClicked(false);
    EXPECT_EQ(form.ToSymbol(), "");
    EXPECT_EQ(form.ToDetails(), "");
    EXPECT_TRUE(form.ToSymbolEnabled());
    EXPECT_FALSE(form.NewSymbolChecked());
    const int before = lookups;
    form.SplitClicked(true);
    EXPECT_EQ(lookups, before + 1);
    EXPECT_EQ(form.ToSymbol(), "KO");
    EXPECT_TRUE(form.Split());
    EXPECT_TRUE(form.RatioEnabled());
    EXPECT_FALSE(form.ToSymbolEnabled());
    EXPECT_TRUE(form.NewSymbolChecked());
    // A 1/2 ratio gives a split request that keeps KO. A zero part is then refused with
    // kRatioProblem.
    form.ratioFrom = 1;
    form.ratioTo = 2;
    const std::optional<SymbolChangeRequest> request = form.Request(interaction);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->split);
    EXPECT_EQ(request->toSymbol, "KO");
    form.ratioFrom = 0;
    EXPECT_FALSE(form.Request(interaction));

    // Ticking Split without a symbol to change does nothing.
    SymbolChangeForm empty([](std::string_view) { return CompanyIdentity{"X", "Y", 0}; });
    empty.SplitClicked(true);
    EXPECT_FALSE(empty.Split());

    // Four refusals in order: three for the new symbol's details and the last for the ratio. The
    // requests that succeed add no message.
    EXPECT_EQ(interaction.messages,
              (std::vector<std::string>{std::string(kGetNewTickerInfo), std::string(kGetNewTickerInfo),
                                        std::string(kGetNewTickerInfo), std::string(kRatioProblem)}));
}

} // namespace
} // namespace perennia
