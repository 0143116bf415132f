/*
 * Tests how stock transactions and cash balance updates are recorded in a portfolio.
 * TransactionsTest opens a portfolio named Main in a temporary folder, using a fixed clock and an
 * attached HoldingCalculator, and seeds holdings through AddCash and AddStock. Each
 * UpdatePurchaseHistory call writes history rows, moves the default dollar cash row when one
 * exists, and saves to disk. CashUpdateTest adds a scripted interaction, a RecordingCashBox that
 * logs editor callbacks, and a logging converter, so UpdateCashBalance's checks, prompts and
 * writes can be followed in order. Average price and the quick calculator are tested as plain
 * functions.
 */
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <ExchangeRateCommands.h>
#include <ExchangeRates.h>
#include <FakeWeb.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Transactions.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;
using test::Fields;

class TransactionsTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so temp_ exists before workspace_ is given its path.
    // The clock is fixed at 11:30, which pins "now" and "yesterday" for the cash tests.
    TransactionsTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 11, 30))
        , workspace_(temp_.Path(), temp_.Path())
        , calculator_(workspace_, clock_, {})
    {
        test::OpenNewPortfolio(workspace_, "Main");
        calculator_.Attach();
    }

    void AddCash(const std::string &aCode, const std::string &aPurpose, double aAmount)
    {
        // A cash holding is one share whose bought and last prices both equal the amount, and
        // Cash() reads the balance back from those fields.
        Add(workspace_.cds, {{"ticker", aCode},
                             {"company_name", aPurpose},
                             {"industry", std::string("Cash")},
                             {"stock_type", int64_t{CASH}},
                             {"stocks", 1.0},
                             {"price_bought", aAmount},
                             {"last_price", aAmount}});
    }
    void AddStock(const std::string &aTicker)
    {
        Add(workspace_.cds, {{"ticker", aTicker}, {"company_name", aTicker + " Inc."}, {"stocks", 10.0}});
    }
    // Saves the current row's ID, reads a field from the USD "US Dollar" cash row, then locates
    // the saved ID again. This lets a test check that its own current row was left in place. The
    // EXPECT fails if no such cash row exists.
    double Cash(const std::string &aField = "price_bought")
    {
        Dataset &cds = workspace_.cds;
        const Value current = cds.Get("ID");
        EXPECT_TRUE(LocateCashHolding(cds, "USD", "US Dollar"));
        const double amount = cds.AsFloat(aField);
        cds.Locate("ID", current);
        return amount;
    }
    // The transactions as (symbol, shares, total), oldest first.
    std::vector<std::tuple<std::string, double, double>> Transactions()
    {
        std::vector<std::tuple<std::string, double, double>> rows;
        const Dataset &history = workspace_.cdsPurchaseHistory;
        const auto symbol = static_cast<size_t>(history.FieldIndex("symbol"));
        const auto shares = static_cast<size_t>(history.FieldIndex("shares"));
        const auto total = static_cast<size_t>(history.FieldIndex("total_price"));
        // i-- > 0 tests before decrementing, so the unsigned index runs from the last record down
        // to 0 and stops without wrapping.
        for (size_t i = history.RecordCount(); i-- > 0;) {
            const Dataset::Record &row = history.RecordAt(i);
            rows.emplace_back(std::get<TextValue>(row[symbol]), std::get<double>(row[shares]),
                              std::get<double>(row[total]));
        }
        return rows;
    }
    // The Main portfolio's files sit in a folder of that name under the temp path.
    std::filesystem::path File(const char *aName) const { return temp_.Path() / "Main" / aName; }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
};

TEST_F(TransactionsTest, APurchaseIsPaidFromTheDollarCashAndAnEditMovesItByTheDifference)
{
    AddCash("USD", "US Dollar", 5000);
    AddStock("KO");
    workspace_.cds.Locate("ticker", std::string("KO"));

    UpdatePurchaseHistory(workspace_, clock_, {"KO", 10, 1000, 100, MakeDateTime(D(2024, 6, 10)), 7}, true,
                          true);
    // 5000 less the total of 1000 less the commission of 7 gives 3993, written to both the bought
    // and the last price.
    EXPECT_DOUBLE_EQ(Cash(), 3993.0);
    EXPECT_DOUBLE_EQ(Cash("last_price"), 3993.0);
    EXPECT_EQ(workspace_.cds.AsString("ticker"), "KO") << "the holdings' current row stays";
    using Row = std::tuple<std::string, double, double>;
    // Besides the trade, a USD row records the new balance as one share priced at that balance.
    EXPECT_EQ(Transactions(), (std::vector<Row>{{"KO", 10, 1000}, {"USD", 1, 3993}}));

    Dataset &history = workspace_.cdsPurchaseHistory;
    ASSERT_TRUE(history.Locate("symbol", std::string("KO")));
    EXPECT_EQ(history.AsString("portfolio"), "Main");
    EXPECT_EQ(history.AsDateTime("buy_date"), MakeDateTime(D(2024, 6, 10)));
    ASSERT_TRUE(history.Locate("symbol", std::string("USD")));
    EXPECT_EQ(history.AsDateTime("buy_date"), clock_.NowLocal()) << "the balance is recorded now";
    EXPECT_DOUBLE_EQ(history.AsFloat("share_price"), 3993.0);

    history.Locate("symbol", std::string("KO"));
    // The same trade, now totalling 900 instead of 1000, moves the cash back by the difference:
    // 3993 + 100 = 4093. One more USD balance row brings the history to three rows.
    UpdatePurchaseHistory(workspace_, clock_, {"KO", 10, 900, 90, MakeDateTime(D(2024, 6, 10)), 7}, false,
                          true);
    EXPECT_DOUBLE_EQ(Cash(), 4093.0);
    EXPECT_EQ(history.TotalRecordCount(), 3u);

    // A sale brings the proceeds less the commission.
    UpdatePurchaseHistory(workspace_, clock_, {"KO", -5, -500, 100, MakeDateTime(D(2024, 6, 12)), 7}, true,
                          true);
    // The sale of 5 shares for -500 adds 500 less the commission of 7: 4093 + 500 - 7 = 4586. With
    // its balance row, the history holds five rows.
    EXPECT_DOUBLE_EQ(Cash(), 4586.0);

    // Both files are written.
    auto savedHistory = MakeDataset("cdsPurchaseHistory");
    // Reloading both files from disk shows the saves happened. The cash row is then found using
    // lower-case names.
    LoadDataSetFile(File("purchasehistory.xml"), *savedHistory);
    EXPECT_EQ(savedHistory->TotalRecordCount(), 5u);
    auto savedHoldings = MakeDataset("cds");
    LoadDataSetFile(File("Portfolio.bin"), *savedHoldings);
    ASSERT_TRUE(LocateCashHolding(*savedHoldings, "usd", "us dollar"));
    EXPECT_DOUBLE_EQ(savedHoldings->AsFloat("price_bought"), 4586.0);
}

TEST_F(TransactionsTest, ValuesNoFileCanKeepAreRefusedBeforeAnythingIsWritten)
{
    AddCash("USD", "US Dollar", -5000);
    AddStock("KO");
    const DateTime day = MakeDateTime(D(2024, 6, 10));
    const double inf = std::numeric_limits<double>::infinity();
    // The first case has both 1e300 shares and an infinite total, and its message names the
    // shares, so shares are checked before the total. The last case fails on the resulting cash:
    // -5000 - 1e15 - 7 = -1000000000005007.
    const struct
    {
        const char *label;
        TransactionValues values;
        std::string message;
    } kCases[] = {
        {"an infinite total",
         {"KO", 1e300, inf, 1e300, day, 7},
         "The number of shares 1e+300 is beyond 1e+15, the largest amount this program records"},
        {"a total not a number",
         {"KO", 10, std::numeric_limits<double>::quiet_NaN(), 10, day, 7},
         "The total price is not a finite number"},
        {"a commission beyond the bound",
         {"KO", 10, 100, 10, day, 2e15},
         "The commission 2e+15 is beyond 1e+15, the largest amount this program records"},
        {"a day past 9999-12-31",
         {"KO", 10, 100, 10, DateTime{int64_t{3652060} * kMsecsPerDay}, 7},
         "The date of the transaction is not between 0001-01-01 and 9999-12-31"},
        {"a symbol longer than its field",
         {std::string(21, 'K'), 10, 100, 10, day, 7},
         "The symbol " + std::string(21, 'K') + " is longer than 20 characters"},
        {"a purchase the cash cannot pay",
         {"KO", 1e15, 1e15, 1, day, 7},
         "The dollar cash balance -1000000000005007 is beyond 1e+15, the largest amount this program "
         "records"},
    };
    // Each case must throw std::invalid_argument with its text. It must leave no history row,
    // leave the history in Browse state, keep the cash at -5000 and write no history file.
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        try {
            UpdatePurchaseHistory(workspace_, clock_, testCase.values, true, true);
            ADD_FAILURE() << "recorded";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(error.what(), testCase.message);
        }
        EXPECT_EQ(workspace_.cdsPurchaseHistory.TotalRecordCount(), 0u);
        EXPECT_EQ(workspace_.cdsPurchaseHistory.State(), DatasetState::Browse);
        EXPECT_DOUBLE_EQ(Cash(), -5000.0);
        EXPECT_FALSE(std::filesystem::exists(File("purchasehistory.xml")));
    }
    // Amounts of exactly 1e15 in size pass on both signs, so the bound is inclusive.
    EXPECT_EQ(TransactionProblem({"KO", -1e15, -1e15, 1, day, 1e15}), std::nullopt) << "the bound is kept";
}

TEST_F(TransactionsTest, OnlyTheDefaultDollarCashMoves)
{
    AddCash("USD", "Savings", 5000);
    AddCash("EUR", "Euro", 5000);
    // The only USD row has the purpose Savings, and the other row is EUR, so neither counts as the
    // default dollar cash. The trade is still stored.
    UpdatePurchaseHistory(workspace_, clock_, {"KO", 10, 1000, 100, MakeDateTime(D(2024, 6, 10)), 7}, true,
                          true);
    EXPECT_EQ(workspace_.cdsPurchaseHistory.TotalRecordCount(), 1u) << "stored, and no cash moved";
    for (workspace_.cds.First(); !workspace_.cds.Eof(); workspace_.cds.Next())
        EXPECT_DOUBLE_EQ(workspace_.cds.AsFloat("price_bought"), 5000.0);

    // The matching ignores letter case.
    AddCash("usd", "us dollar", 100);
    // The sale of 1 share for -20 with a commission of 1 lands on the lower-case usd / us dollar
    // row: 100 + 20 - 1 = 119.
    UpdatePurchaseHistory(workspace_, clock_, {"T", -1, -20, 20, MakeDateTime(D(2024, 6, 10)), 1}, true,
                          true);
    EXPECT_DOUBLE_EQ(Cash(), 119.0);
}

// At start-up every portfolio is opened in turn while LastPortfolio still names the current one; a
// transaction then belongs to the portfolio whose files are open.
TEST_F(TransactionsTest, ATransactionBelongsToThePortfolioWhoseFilesAreOpen)
{
    std::filesystem::create_directories(temp_.Path() / "Other");
    workspace_.OpenPortfolio("Other");
    UpdatePurchaseHistory(workspace_, clock_, {"KO", 1, 50, 50, MakeDateTime(D(2024, 6, 10)), 0}, true,
                          false);
    EXPECT_EQ(workspace_.cdsPurchaseHistory.AsString("portfolio"), "Other");
}

TEST_F(TransactionsTest, TheAllPortfoliosViewLeavesThePortfolioUnset)
{
    workspace_.Settings().SetLastPortfolio("All Portfolios");
    UpdatePurchaseHistory(workspace_, clock_, {"KO", 1, 50, 50, MakeDateTime(D(2024, 6, 10)), 0}, true,
                          false);
    EXPECT_TRUE(workspace_.cdsPurchaseHistory.IsNullField("portfolio"));
}

TEST_F(TransactionsTest, AveragePriceWalksTheTransactionsOldestFirst)
{
    Dataset &history = workspace_.cdsPurchaseHistory;
    const auto add = [&](int aDay, double aShares, double aTotal) {
        Add(history, {{"symbol", std::string("KO")},
                      {"shares", aShares},
                      {"total_price", aTotal},
                      {"commissions", 99.0},
                      {"buy_date", MakeDateTime(D(2024, 1, aDay))}});
    };
    // Added out of order: the walk follows the dates.
    add(2, 10, 1200);
    add(1, 10, 1000);
    // Taken by date, the buys are 10 shares for 1000 and then 10 for 1200: 2200 / 20 = 110. The
    // commission of 99 on each row does not enter the average.
    EXPECT_DOUBLE_EQ(CalculateAveragePrice(history), 110.0);
    add(3, -5, -600);
    EXPECT_DOUBLE_EQ(CalculateAveragePrice(history), 110.0) << "a sale keeps the average";
    // The day-4 sale brings the 20 - 5 - 15 shares to zero, so the day-5 buy of 1 share for 50
    // alone sets the average to 50.
    add(4, -15, -1700);
    add(5, 1, 50);
    EXPECT_DOUBLE_EQ(CalculateAveragePrice(history), 50.0) << "a closed position starts afresh";

    // The filter leaves only the two 10-share buys, giving 110 again.
    history.SetFilter("shares > 5");
    EXPECT_DOUBLE_EQ(CalculateAveragePrice(history), 110.0) << "only the transactions shown";
    history.ClearFilter();

    history.EmptyDataset();
    add(1, -10, -500);
    // Opening a short of 10 for -500 gives 500 / 10 = 50. A second short of 10 at 70 each still
    // leaves the average at 50.
    EXPECT_DOUBLE_EQ(CalculateAveragePrice(history), 50.0) << "a short opened at its own price";
    add(2, -10, -700);
    EXPECT_DOUBLE_EQ(CalculateAveragePrice(history), 50.0);
}

// Logs each callback as a word in call order, so tests can compare the exact sequence
// UpdateCashBalance drives.
class RecordingCashBox final : public CashBox
{
public:
    void ResetBorders() override { events.push_back("reset borders"); }
    void MarkInvalid(CashEditor aEditor) override
    {
        events.push_back(aEditor == CashEditor::Currency  ? "currency"
                         : aEditor == CashEditor::Purpose ? "purpose"
                                                          : "amount");
    }
    void ResetAmount() override { events.push_back("reset amount"); }
    std::vector<std::string> events;
};

class CashUpdateTest : public TransactionsTest
{
protected:
    // Events are cleared first, so each check sees only this call's callbacks. The currency is an
    // index, and nullopt means none was chosen.
    bool Update(std::optional<int> aCurrency, double aAmount, const std::string &aPurpose)
    {
        box_.events.clear();
        return UpdateCashBalance(workspace_, clock_, convert_, interaction_, box_,
                                 {aCurrency, aAmount, aPurpose});
    }

    test::ScriptedInteraction interaction_;
    RecordingCashBox box_;
    std::vector<std::string> conversions_;
    // Logs the currency and day, adding " to USD" when the opposite flag is set, and returns 0.9
    // of the amount so converted values are easy to predict.
    AmountConverter convert_
        = [this](double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite) {
              conversions_.push_back(std::string(aCurrency) + " " + FormatIsoDateTime(aDay)
                                     + (aOpposite ? " to USD" : ""));
              return aAmount * 0.9;
          };
};

TEST_F(CashUpdateTest, MissingChoicesAreMarkedAndNothingChanges)
{
    // A missing currency, or a purpose of blanks only, is marked after the borders reset, and the
    // call returns false.
    EXPECT_FALSE(Update(std::nullopt, 100, "Euro"));
    EXPECT_EQ(box_.events, (std::vector<std::string>{"reset borders", "currency"}));
    EXPECT_FALSE(Update(1, 100, "  "));
    EXPECT_EQ(box_.events, (std::vector<std::string>{"reset borders", "purpose"}));

    // A zero amount asks before clearing. The scripted "no" marks the amount, and nothing is
    // written.
    interaction_.answers = {false};
    EXPECT_FALSE(Update(1, 0, "Euro"));
    EXPECT_EQ(interaction_.questions,
              std::vector<std::string>{"Are you sure you want to clear this currency?"});
    EXPECT_EQ(box_.events, (std::vector<std::string>{"reset borders", "amount"}));
    EXPECT_EQ(workspace_.cds.TotalRecordCount(), 0u);
    EXPECT_EQ(workspace_.cdsPurchaseHistory.TotalRecordCount(), 0u);
}

TEST_F(CashUpdateTest, AnAmountNoFileCanKeepIsMarkedAndNothingChanges)
{
    const struct
    {
        double amount;
        std::string message;
    } kCases[] = {
        {std::numeric_limits<double>::infinity(), "The amount is not a finite number"},
        {std::numeric_limits<double>::quiet_NaN(), "The amount is not a finite number"},
        {-2e15, "The amount -2e+15 is beyond 1e+15, the largest amount this program records"},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.message);
        interaction_.messages.clear();
        EXPECT_FALSE(Update(1, testCase.amount, "Travel"));
        EXPECT_EQ(box_.events, (std::vector<std::string>{"reset borders", "amount"}));
        EXPECT_EQ(interaction_.messages, std::vector<std::string>{testCase.message});
    }
    // Euros that are dollars beyond the bound at the day's rate.
    convert_ = [](double aAmount, DateTime, std::string_view, bool) {
        return aAmount * 2;
    };
    interaction_.messages.clear();
    // The doubling converter turns 9e14 into 1.8e15 dollars, which is over the bound, although
    // 9e14 itself is within it.
    EXPECT_FALSE(Update(1, 9e14, "Travel"));
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{
                  "The amount in dollars 1.8e+15 is beyond 1e+15, the largest amount this program records"});
    EXPECT_EQ(workspace_.cds.TotalRecordCount(), 0u);
    EXPECT_EQ(workspace_.cdsPurchaseHistory.TotalRecordCount(), 0u);
    const std::vector<std::string> purposes = workspace_.Settings().CashPurposes();
    EXPECT_EQ(std::find(purposes.begin(), purposes.end(), "Travel"), purposes.end())
        << "the new purpose is not kept either";
}

TEST_F(CashUpdateTest, TheAmountBecomesTheBalance)
{
    workspace_.Portfolio().SetTaxDeduction(15);
    // Currency 1 gives the EUR row here. 1000 converted at 0.9 gives a last price of 900, and the
    // tax comes from the portfolio's 15.
    EXPECT_TRUE(Update(1, 1000, "Travel"));
    Dataset &cds = workspace_.cds;
    ASSERT_TRUE(LocateCashHolding(cds, "EUR", "travel"));
    EXPECT_DOUBLE_EQ(cds.AsFloat("price_bought"), 1000.0);
    EXPECT_DOUBLE_EQ(cds.AsFloat("last_price"), 900.0);
    EXPECT_EQ(conversions_, (std::vector<std::string>{"EUR 2024-06-14T00:00:00", "USD 2024-06-15T11:30:00"}))
        << "dollars to euros, yesterday; then the activity report's row in the dashboard currency";
    EXPECT_EQ(workspace_.cdsActivityReport.AsString("Activity"), "Updated cash amount");
    EXPECT_EQ(cds.AsString("industry"), "Cash");
    EXPECT_EQ(cds.AsInteger("stock_type"), CASH);
    EXPECT_DOUBLE_EQ(cds.AsFloat("stocks"), 1.0);
    EXPECT_DOUBLE_EQ(cds.AsFloat("Rating_percent"), 100.0);
    EXPECT_DOUBLE_EQ(cds.AsFloat("tax"), 15.0);
    EXPECT_EQ(cds.AsInteger("dividend_frequency"), 0);
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{"Travel updated successfully"});
    EXPECT_EQ(box_.events, (std::vector<std::string>{"reset borders", "reset amount"}));
    const std::vector<std::string> purposes = workspace_.Settings().CashPurposes();
    EXPECT_EQ(purposes.back(), "Travel") << "a new purpose joins the list";

    clock_.Set(MakeDateTime(D(2024, 6, 15), 12));
    // An hour later, the purpose, matched without regard to case, replaces the balance in the same
    // row, and the purpose list does not grow.
    EXPECT_TRUE(Update(1, 1200, "travel"));
    EXPECT_EQ(cds.TotalRecordCount(), 1u) << "the balance is replaced, not added to";
    EXPECT_DOUBLE_EQ(cds.AsFloat("price_bought"), 1200.0);
    EXPECT_EQ(workspace_.Settings().CashPurposes().size(), purposes.size());

    using Row = std::tuple<std::string, double, double>;
    EXPECT_EQ(Transactions(), (std::vector<Row>{{"EUR", 1, 1000}, {"EUR", 1, 1200}}));

    // Answering yes to the zero-amount question deletes the cash row, records a zero balance and
    // saves an empty holdings file.
    interaction_.answers = {true};
    clock_.Set(MakeDateTime(D(2024, 6, 15), 13));
    EXPECT_TRUE(Update(1, 0, "Travel"));
    EXPECT_EQ(cds.TotalRecordCount(), 0u) << "cleared";
    EXPECT_EQ(Transactions().back(), (Row{"EUR", 1, 0}));
    auto saved = MakeDataset("cds");
    LoadDataSetFile(File("Portfolio.bin"), *saved);
    EXPECT_EQ(saved->TotalRecordCount(), 0u);
    EXPECT_EQ(box_.events.back(), "reset amount");
}

// The conversion fetches yesterday's missing rates, and that fetch refreshes every cash row of the
// portfolio; the balance written must still land on its own row.
TEST_F(CashUpdateTest, AFetchOfYesterdaysRatesLeavesTheOtherCashRowsTheirOwn)
{
    AddCash("ILS", "Israeli New Sheqel", 1000);
    AddCash("EUR", "Euro", 200);
    Dataset &cds = workspace_.cds;
    ASSERT_TRUE(LocateCashHolding(cds, "ILS", "Israeli New Sheqel"));
    const int64_t ilsId = cds.AsInteger("ID");
    ASSERT_TRUE(LocateCashHolding(cds, "EUR", "Euro"));
    // Both row IDs are kept so the test can show that the fetch's refresh of every cash row does
    // not move the written balance onto another row.
    const int64_t eurId = cds.AsInteger("ID");

    test::FakeWeb web;
    const std::string yesterdaysRates = "https://api.frankfurter.dev/v1/2024-06-14?base=USD";
    web.Answer(yesterdaysRates,
               R"({"amount":1.0,"base":"USD","date":"2024-06-14","rates":{"AUD":1.5,"CAD":1.4,"CHF":0.9,)"
               R"("EUR":0.925,"GBP":0.8,"ILS":3.75,"JPY":150}})");
    const auto rates = MakeExchangeRates(workspace_, web, clock_, &interaction_, {});
    const AmountConverter convert
        = [&rates](double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite) {
              return rates->GetAmountAfterER(aAmount, aDay, aCurrency, aOpposite, false);
          };

    // The update triggers exactly one rate request and leaves the holdings in Browse state, still
    // with two rows.
    ASSERT_TRUE(UpdateCashBalance(workspace_, clock_, convert, interaction_, box_, {1, 400, "Euro"}));
    EXPECT_EQ(web.Requests(), std::vector<std::string>{yesterdaysRates});
    EXPECT_EQ(cds.State(), DatasetState::Browse);
    EXPECT_EQ(cds.TotalRecordCount(), 2u);
    ASSERT_TRUE(LocateCashHolding(cds, "ILS", "Israeli New Sheqel"));
    EXPECT_EQ(cds.AsInteger("ID"), ilsId);
    EXPECT_DOUBLE_EQ(cds.AsFloat("price_bought"), 1000.0);
    // 1000 at a rate of 3.75 gives 3750, with the bought price untouched. The euro row gets 400 at
    // 0.925, which is 370.
    EXPECT_DOUBLE_EQ(cds.AsFloat("last_price"), 3750.0) << "refreshed at yesterday's rate, nothing else";
    ASSERT_TRUE(LocateCashHolding(cds, "EUR", "Euro"));
    EXPECT_EQ(cds.AsInteger("ID"), eurId);
    EXPECT_DOUBLE_EQ(cds.AsFloat("price_bought"), 400.0);
    EXPECT_DOUBLE_EQ(cds.AsFloat("last_price"), 370.0);
    using Row = std::tuple<std::string, double, double>;
    EXPECT_EQ(Transactions(), (std::vector<Row>{{"EUR", 1, 400}}));
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{"Euro updated successfully"});

    auto saved = MakeDataset("cds");
    LoadDataSetFile(File("Portfolio.bin"), *saved);
    ASSERT_TRUE(LocateCashHolding(*saved, "ILS", "Israeli New Sheqel"));
    EXPECT_DOUBLE_EQ(saved->AsFloat("price_bought"), 1000.0);
    ASSERT_TRUE(LocateCashHolding(*saved, "EUR", "Euro"));
    EXPECT_DOUBLE_EQ(saved->AsFloat("price_bought"), 400.0);
}

TEST_F(CashUpdateTest, ChoosingACurrencySelectsItsPurpose)
{
    const std::vector<std::string> purposes = {"US Dollar", "Savings", "euro"};
    // The purpose "euro" at index 2 matches currency 1 regardless of case, and the choice is
    // stored on the portfolio. Currency 2 matches no purpose in this list.
    EXPECT_EQ(CashCurrencyChosen(workspace_, 1, purposes), std::optional<size_t>(2));
    EXPECT_EQ(workspace_.Portfolio().CashCurrency(), 1);
    EXPECT_EQ(CashCurrencyChosen(workspace_, 2, purposes), std::nullopt);
}

TEST(QuickCalculatorTest, SharesTheMoneyBuys)
{
    // 1000 / 30 = 33.3, floored to 33 shares costing 990. 1000 / 12.5 is exactly 80, and 100 /
    // 33.3 gives 3 shares at 99.9. 10 / 30 buys none, and a zero amount or zero price gives no
    // result.
    EXPECT_EQ(QuickCalculatorResult(1000, 30), "33 (990$)");
    EXPECT_EQ(QuickCalculatorResult(1000, 12.5), "80 (1000$)");
    EXPECT_EQ(QuickCalculatorResult(100, 33.3), "3 (99.9$)");
    EXPECT_EQ(QuickCalculatorResult(10, 30), "0 (0$)");
    EXPECT_EQ(QuickCalculatorResult(0, 30), std::nullopt);
    EXPECT_EQ(QuickCalculatorResult(1000, 0), std::nullopt);
}

} // namespace
} // namespace perennia
