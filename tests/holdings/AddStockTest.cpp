/*
 * Tests the add-to-portfolio and add-to-screener commands against a real workspace, batch engine
 * and batch merge in a temporary folder with a fixed clock. The fixture opens a "Main" portfolio
 * with a fixed commission, a tax deduction and a US dollar cash holding. Services() hands each
 * command a lookup lambda that records every symbol it is asked about, and a wait callback that
 * drains the queued main thread until the batch ends. Each test calls AddToPortfolio,
 * AddToScreener or ProcessNewStock with a scripted interaction and a transaction dialog. It then
 * checks the holdings, screener and purchase-history datasets, the files saved under the portfolio
 * folder, and the messages and questions shown.
 */
#include <AddStock.h>
#include <BatchEngine.h>
#include <BatchMerge.h>
#include <Calendar.h>
#include <Commissions.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <QueuedMainThread.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Transactions.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// The add commands through the real batch engine and merge, with a lookup the test answers and no web:
// the financial-info step has nothing to fetch, so the row is what the add request wrote.
class AddStockTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, not in this list's order. temp_ therefore exists
    // before workspace_ takes its path, and mainThread_ exists before engine_ takes it.
    AddStockTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
        , calculator_(workspace_, clock_, {})
        , engine_(workspace_, mainThread_, {})
    {
        // The portfolio must be open before the commission plan and tax deduction are saved, since
        // both go through workspace_.Portfolio().
        test::OpenNewPortfolio(workspace_, "Main");
        calculator_.Attach();
        // The merge runs with this fixture's workspace, clock and interaction, so merged rows land
        // in the datasets the tests read back.
        engine_.SetMerge([this](const BatchJob &aJob) {
            return MergeBatch({workspace_, clock_, {}, interaction_}, aJob);
        });
        // A fixed commission of 7 is expected on the new holding and its transaction in place of
        // the dialog's 99.
        CommissionPlan plan;
        plan.fixedSelected = true;
        plan.fixedCommission = 7;
        SaveCommissionSettings(workspace_.Portfolio(), plan);
        // The first test expects this 25 in the new holding's tax field.
        workspace_.Portfolio().SetTaxDeduction(25);
        // A cash row priced at 5000 that purchases are paid from: buying 10 at 25 with commission
        // 7 should leave 5000 - 250 - 7 = 4743.
        Add(workspace_.cds, {{"ticker", Value("USD")},
                             {"company_name", Value("US Dollar")},
                             {"industry", Value("Cash")},
                             {"stock_type", int64_t{CASH}},
                             {"stocks", 1.0},
                             {"price_bought", 5000.0},
                             {"last_price", 5000.0}});
    }

    // Each call builds fresh services, but all of them share lookups_, so a test sees every lookup
    // made across its calls.
    AddStockServices Services()
    {
        return {
            workspace_, engine_, interaction_,
            [this](std::string_view aSymbol) {
                lookups_.emplace_back(aSymbol);
                // Only "KO" is known. Any other symbol gets an empty identity, which the "zzz"
                // case expects to be reported as not found.
                return aSymbol == "KO" ? CompanyIdentity{"Coca-Cola", "Staples", REGULAR} : CompanyIdentity{};
            },
            [this] {
                // Blocks by running queued main-thread work until the workspace says no batch is
                // running.
                mainThread_.DrainUntil([this] { return !workspace_.BatchRunning; });
            }};
    }
    // The dialog checks that the command passes -1 as commissions and answers with the total as
    // shares times price, so Buys(10, 25) gives a total of 250, bought on 3 June 2024 with
    // commission 99.
    TransactionDialog Buys(double aShares, double aPrice)
    {
        return [=](const PurchaseDetailsInput &aInput) -> std::optional<TransactionValues> {
            EXPECT_EQ(aInput.commissions, -1);
            return TransactionValues{
                aInput.symbol, aShares, aShares * aPrice, aPrice, MakeDateTime(D(2024, 6, 3)), 99};
        };
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
    test::ScriptedInteraction interaction_;
    QueuedMainThread mainThread_;
    BatchEngine engine_;
    // Symbols in the order the lookup received them, after the command has normalised the entry.
    std::vector<std::string> lookups_;
};

TEST_F(AddStockTest, APurchaseMakesAHoldingWithOneTransactionPaidFromTheCash)
{
    // Spaces and case are expected to be normalised away: the lookup sees "KO".
    std::string entry = " k o";
    ASSERT_EQ(AddToPortfolio(Services(), entry, Buys(10, 25), {}), AddCommandResult::Added);
    EXPECT_EQ(entry, "") << "the entry is cleared";
    EXPECT_EQ(lookups_, std::vector<std::string>{"KO"});

    Dataset &cds = workspace_.cds;
    ASSERT_TRUE(cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(cds.AsFloat("stocks"), 10);
    EXPECT_EQ(cds.AsFloat("price_bought"), 25);
    EXPECT_EQ(cds.AsFloat("commissions"), 7) << "the plan's commission, not the dialog's";
    EXPECT_EQ(cds.AsString("company_name"), "Coca-Cola");
    EXPECT_EQ(cds.AsFloat("tax"), 25);
    ASSERT_TRUE(LocateCashHolding(cds, "USD", "US Dollar"));
    // LocateCashHolding moves the cursor to the cash row, so price_bought here is the cash
    // balance: 5000 - 250 - 7.
    EXPECT_EQ(cds.AsFloat("price_bought"), 5000 - 250 - 7.0);
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cdsScreener.AsString("industry"), "Staples");
    EXPECT_TRUE(workspace_.cdsScreener.AsBoolean("manual"));

    // Read from the saved file rather than the in-memory dataset, to prove the transaction was
    // written to disk.
    auto transactions = MakeDataset("cdsPurchaseHistory");
    LoadDataSetFile(temp_.Path() / "Main" / "purchasehistory.xml", *transactions);
    ASSERT_TRUE(transactions->Locate("symbol", Value("KO")));
    EXPECT_EQ(transactions->AsFloat("total_price"), 250);
    EXPECT_EQ(transactions->AsFloat("commissions"), 7);
    EXPECT_EQ(transactions->AsDateTime("buy_date"), MakeDateTime(D(2024, 6, 3)));
    auto saved = MakeDataset("cds");
    LoadDataSetFile(temp_.Path() / "Main" / "Portfolio.bin", *saved);
    EXPECT_TRUE(saved->Locate("ticker", Value("KO")));
}

TEST_F(AddStockTest, ACancelledDialogAddsToTheScreenerOnly)
{
    std::string entry = "ko";
    // Returning no values cancels the purchase; the command still reports Added because the
    // screener row is kept.
    const TransactionDialog cancel = [](const PurchaseDetailsInput &) {
        return std::optional<TransactionValues>();
    };
    ASSERT_EQ(AddToPortfolio(Services(), entry, cancel, {}), AddCommandResult::Added);
    EXPECT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
    EXPECT_FALSE(workspace_.cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cdsPurchaseHistory.RecordCount(), 0u);
}

TEST_F(AddStockTest, TheEntryIsCheckedAndAKnownSymbolOffersItsDetails)
{
    struct Case
    {
        bool portfolio;
        std::string entry;
        std::vector<bool> answers;
        AddCommandResult result;
        std::vector<std::string> messages;
        std::vector<std::string> edited;
    };
    // ABC is in both the screener and the holdings, so the AlreadyThere cases fire for either
    // command.
    Add(workspace_.cdsScreener, {{"ticker", Value("ABC")}});
    Add(workspace_.cds, {{"ticker", Value("ABC")}, {"stocks", 1.0}});
    // Blank entry is missing; ABC with a yes answer opens its details, with a no answer opens
    // nothing; ZZZ is unknown to the lookup and is reported as not found.
    const Case cases[] = {
        {false, "   ", {}, AddCommandResult::SymbolMissing, {"Symbol is missing"}, {}},
        {false, " ab c", {true}, AddCommandResult::AlreadyThere, {}, {"ABC"}},
        {false, "abc", {false}, AddCommandResult::AlreadyThere, {}, {}},
        {true, "ABC ", {true}, AddCommandResult::AlreadyThere, {}, {"ABC"}},
        {false, "zzz", {}, AddCommandResult::NotAdded, {SymbolNotFoundMessage("ZZZ")}, {}},
    };
    for (const Case &c : cases) {
        // Per-case answers are queued, and earlier messages and questions are cleared so each case
        // checks only its own.
        interaction_.answers.assign(c.answers.begin(), c.answers.end());
        interaction_.messages.clear();
        interaction_.questions.clear();
        std::vector<std::string> edited;
        const EditStock edit = [&edited](const std::string &aTicker) {
            edited.push_back(aTicker);
        };
        std::string entry = c.entry;
        const AddCommandResult result = c.portfolio ? AddToPortfolio(Services(), entry, Buys(1, 1), edit)
                                                    : AddToScreener(Services(), entry, edit);
        EXPECT_EQ(result, c.result) << c.entry;
        EXPECT_EQ(interaction_.messages, c.messages) << c.entry;
        EXPECT_EQ(edited, c.edited) << c.entry;
        // Either answer to the details question clears the entry.
        if (c.result == AddCommandResult::AlreadyThere) {
            EXPECT_EQ(interaction_.questions.at(0), "ABC is already in the "
                                                        + std::string(c.portfolio ? "portfolio" : "screener")
                                                        + ", do you want to view its details?");
            EXPECT_EQ(entry, "");
        }
    }
    EXPECT_EQ(SymbolNotFoundMessage("ZZZ"), "There was a problem retrieving the name of symbol: ZZZ\r\n"
                                            "Make sure this symbol exists in Google Finance\r\n"
                                            "Try adding a required prefix to the symbol");
    EXPECT_FALSE(workspace_.cdsScreener.Locate("ticker", Value("ZZZ")));
    // The failed lookup must not leave a batch started.
    EXPECT_FALSE(engine_.Processing()) << "a symbol not found leaves no batch behind";
}

TEST_F(AddStockTest, APurchaseNoFileCanKeepOrASaleIsRefusedAndNothingIsWritten)
{
    // Each case is refused. 1e10 shares at 1e10 give a total of 1e20, and 1e15 shares at 1 against
    // a zero balance give 0 - 1e15 - 7 = -1000000000000007, past the bound.
    const struct
    {
        const char *label;
        double shares;
        double price;
        std::string message;
    } kCases[] = {
        {"shares and price of 1e300", 1e300, 1e300,
         "The number of shares 1e+300 is beyond 1e+15, the largest amount this program records"},
        {"a total past the bound", 1e10, 1e10,
         "The total price 1e+20 is beyond 1e+15, the largest amount this program records"},
        {"a short of ten shares", -10, 25, std::string(kPurchaseNeedsShares)},
        {"a total the cash cannot pay", 1e15, 1,
         "The dollar cash balance -1000000000000007 is beyond 1e+15, "
         "the largest amount this program records"},
    };
    // Without cash, a purchase of 1e15 and its commission take the balance beyond the bound.
    ASSERT_TRUE(LocateCashHolding(workspace_.cds, "USD", "US Dollar"));
    // Zeroing the cash row makes the balance equal minus the purchase and commission in the last
    // case.
    workspace_.cds.Edit();
    workspace_.cds.Set("price_bought", 0.0);
    workspace_.cds.Set("last_price", 0.0);
    workspace_.cds.Post();
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        interaction_.messages.clear();
        std::string entry = "KO";
        EXPECT_EQ(AddToPortfolio(Services(), entry, Buys(testCase.shares, testCase.price), {}),
                  AddCommandResult::NotAdded);
        EXPECT_EQ(interaction_.messages, std::vector<std::string>{testCase.message});
        EXPECT_FALSE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
        EXPECT_FALSE(workspace_.cds.Locate("ticker", Value("KO")));
        EXPECT_EQ(workspace_.cdsPurchaseHistory.TotalRecordCount(), 0u);
        EXPECT_FALSE(engine_.Processing());
    }
    // Checked after all four cases: no case reached the lookup.
    EXPECT_TRUE(lookups_.empty()) << "refused before the sources are asked";
    EXPECT_FALSE(std::filesystem::exists(temp_.Path() / "Screener.bin"));
}

TEST_F(AddStockTest, ASymbolLongerThanItsFieldIsRefusedOnBothAddCommands)
{
    // 21 characters, one more than the 20 allowed.
    const std::string symbol = "ABCDEFGHIJKLMNOPQRSTU";
    for (const bool portfolio : {false, true}) {
        SCOPED_TRACE(portfolio ? "portfolio" : "screener");
        interaction_.messages.clear();
        std::string entry = symbol;
        bool dialogOpened = false;
        const TransactionDialog dialog = [&](const PurchaseDetailsInput &) {
            dialogOpened = true;
            return std::optional<TransactionValues>();
        };
        const AddCommandResult result = portfolio ? AddToPortfolio(Services(), entry, dialog, {})
                                                  : AddToScreener(Services(), entry, {});
        EXPECT_EQ(result, AddCommandResult::SymbolMissing);
        EXPECT_EQ(interaction_.messages,
                  std::vector<std::string>{"The symbol " + symbol + " is longer than 20 characters"});
        EXPECT_FALSE(dialogOpened);
    }
    // Called directly with an identity already supplied, the over-long symbol is still refused and
    // no screener row is made.
    EXPECT_EQ(ProcessNewStock(Services(), {symbol, 0, 0, Date{}, CompanyIdentity{"N", "S", REGULAR}}),
              AddResult::Refused);
    EXPECT_EQ(workspace_.cdsScreener.RecordCount(), 0u) << "no row under the cut symbol";
    EXPECT_TRUE(lookups_.empty());
}

TEST_F(AddStockTest, NoAddWhileABatchRuns)
{
    const GridView everyRow(kScreenerGrid);
    // Preparing a process marks the engine busy, so the add below must stop before any lookup.
    ASSERT_NE(engine_.PrepareProcess(true, everyRow, interaction_), nullptr);
    EXPECT_EQ(ProcessNewStock(Services(), {"KO", 0, 0, Date{}, std::nullopt}), AddResult::Busy);
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{"Wait for the current process to end"});
    EXPECT_TRUE(lookups_.empty());
    // Starting and draining the prepared batch leaves the workspace with no batch running when the
    // test ends.
    engine_.Start(BatchMode::Prices, {}, workspace_.cdsScreener, "");
    mainThread_.DrainUntil([this] { return !workspace_.BatchRunning; });
}

} // namespace
} // namespace perennia
