/*
 * Tests the computed holding fields and matrix total, then a HoldingCalculator working on a
 * Workspace: portions of market value, the holdings grid's footer totals, shares held before an
 * ex-day drawn from the purchase history, and income from the dividend history. Field tests give a
 * bare dataset an OnCalcFields handler that calls CalculateHoldingFields, so values are filled as
 * rows are posted. CalculatorTest opens a portfolio in a temporary folder with a fixed clock and a
 * commission function that always returns 0; tests that expect portions and saving to follow posts
 * call Attach first, while share counts are asked of the calculator directly.
 */
#include <AssetTotals.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <SymbolIndexes.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace perennia {
namespace {

using test::Add;
using test::D;
using test::Fields;

// A value of a computed field; NaN when it is empty.
double Field(const Dataset &aDataset, const std::string &aField)
{
    return aDataset.IsNullField(aField) ? std::nan("") : aDataset.AsFloat(aField);
}

TEST(HoldingFieldsTest, ComputedFieldsOfTheWorkedExamples)
{
    struct Case
    {
        std::string name;
        Fields row;
        std::map<std::string, double> expected; // NaN: empty
    };
    const double empty = std::nan("");
    // Ten shares: invested 10 × 50 = 500, value 550, pl 50, change 50 / 500 = 10 %; total_dividend
    // is one payment net of tax, 0.5 × 10 × 75 % = 3.75, and YOC the net yearly dividend over the
    // price paid, 0.5 × 4 × 75 % / 50 = 3 %.
    const Case cases[] = {
        {"ten shares",
         {{"stocks", 10.0},
          {"price_bought", 50.0},
          {"last_price", 55.0},
          {"next_dividend", 0.5},
          {"dividend_frequency", int64_t{4}},
          {"tax", 25.0}},
         {{"total_invested", 500},
          {"total_current_value", 550},
          {"total_dividend", 3.75},
          {"YOC", 3.0},
          {"pl", 50},
          {"percent_change", 10.0},
          {"Securities", 0}}},
        {"short position",
         {{"stocks", -10.0}, {"price_bought", 50.0}, {"last_price", 45.0}},
         {{"total_invested", -500}, {"total_current_value", -450}, {"pl", 50}, {"percent_change", 10.0}}},
        {"cash",
         {{"stocks", 1.0}, {"price_bought", 800.0}, {"last_price", 900.0}, {"stock_type", int64_t{CASH}}},
         {{"pl", 0}, {"percent_change", 0}}},
        {"collateral at the rating's percentage",
         {{"stocks", 10.0}, {"last_price", 100.0}, {"Rating_percent", 70.0}},
         {{"Securities", 700.0}, {"YOC", 0}, {"percent_change", empty}}},
        {"no rating",
         {{"stocks", 10.0}, {"last_price", 100.0}, {"Rating_percent", 0.0}},
         {{"Securities", 0}}},
        {"no price", {{"stocks", 10.0}, {"last_price", 0.0}, {"Rating_percent", 70.0}}, {{"Securities", 0}}},
    };
    for (const Case &c : cases) {
        auto cds = MakeDataset("cds");
        // Set before the row is added, so the fields are computed as Add posts it.
        cds->OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
        Add(*cds, c.row);
        for (const auto &[field, expected] : c.expected) {
            // Expected NaN means the field must be null; NaN never compares equal, so IsNullField
            // checks it.
            if (std::isnan(expected))
                EXPECT_TRUE(cds->IsNullField(field)) << c.name << ": " << field;
            else
                EXPECT_DOUBLE_EQ(Field(*cds, field), expected) << c.name << ": " << field;
        }
    }
}

TEST(HoldingFieldsTest, AlternativeYieldWeighsTheSaleCommissionAndTheTaxOnTheGain)
{
    auto cds = MakeDataset("cds");
    // Captured by reference, so later changes alter what the handler returns on the next post.
    double commission = 7;
    cds->OnCalcFields = [&](Dataset &aHoldings) {
        // The commission callback is given the share count and the cost at the last price, 10 × 55
        // = 550, both checked inside.
        CalculateHoldingFields(aHoldings, [&](double aStocks, double aCost) {
            EXPECT_DOUBLE_EQ(aStocks, aHoldings.AsFloat("stocks"));
            EXPECT_DOUBLE_EQ(aCost, aHoldings.AsFloat("stocks") * aHoldings.AsFloat("last_price"));
            return commission;
        });
    };
    Add(*cds, {{"stocks", 10.0},
               {"price_bought", 50.0},
               {"last_price", 55.0},
               {"next_dividend", 0.5},
               {"dividend_frequency", int64_t{4}},
               {"tax", 25.0}});
    // Proceeds 543, gain 43, net proceeds 543 − 43 × 25 % = 532.25; yearly dividend 20.
    EXPECT_DOUBLE_EQ(Field(*cds, "alternative_yield"), 20 / 532.25 * 100);

    cds->Edit();
    cds->Set("tax", 100.0);
    cds->Post();
    EXPECT_TRUE(cds->IsNullField("alternative_yield")) << "nothing left after tax";

    // Net proceeds of 0 need a negative share count: proceeds 500 against a cost of −500, taxed at half.
    commission = -600;
    cds->Edit();
    cds->Set("stocks", -10.0);
    cds->Set("last_price", 10.0);
    cds->Set("tax", 50.0);
    cds->Post();
    EXPECT_TRUE(cds->IsNullField("alternative_yield"));
}

TEST(HoldingFieldsTest, MatrixTotalLeavesNextYearOut)
{
    auto matrix = MakeDataset("cdsMatrix");
    matrix->OnCalcFields = CalculateMatrixTotal;
    Add(*matrix,
        {{"january", 1.5}, {"june", 2.0}, {"december", 0.25}, {"january_ny", 100.0}, {"february_ny", 9.0}});
    // Only January to December are added, 1.5 + 2 + 0.25 = 3.75; the next-year months (100 and 9)
    // are left out.
    EXPECT_DOUBLE_EQ(matrix->AsFloat("total_div"), 3.75);
}

class CalculatorTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so temp_ exists before workspace_ uses its path and
    // workspace_ before calculator_ takes it.
    CalculatorTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , calculator_(workspace_, clock_, [](double, double) { return 0.0; })
    {
        // Creates the portfolio's folder before opening it; PortfolioFile lies inside it.
        std::filesystem::create_directories(temp_.Path() / "Main");
        workspace_.OpenPortfolio("Main");
    }

    // A negative share count records a sale and is subtracted from the holding.
    void Buy(const std::string &aSymbol, double aShares, DateTime aWhen)
    {
        Add(workspace_.cdsPurchaseHistory, {{"symbol", aSymbol}, {"shares", aShares}, {"buy_date", aWhen}});
    }
    void Pay(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount, bool aSpecial = false)
    {
        Add(workspace_.cdsDividendHistory, {{"ticker", aTicker},
                                            {"ex_day", aExDay},
                                            {"pay_day", aPayDay},
                                            {"amount", aAmount},
                                            {"special", aSpecial}});
    }
    // Read back to see whether a change was written to disk.
    std::filesystem::path PortfolioFile() const { return temp_.Path() / "Main" / "Portfolio.bin"; }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
};

TEST_F(CalculatorTest, PortionsFollowEveryPostAndDeleteAndAreSaved)
{
    calculator_.Attach();
    Dataset &cds = workspace_.cds;
    for (const char *ticker : {"KO", "PEP", "MO"})
        Add(cds, {{"ticker", std::string(ticker)}, {"stocks", 1.0}, {"last_price", 1.0}});
    // Three equal values of 1 each give 100 / 3, rounded to two decimals as 33.33.
    for (cds.First(); !cds.Eof(); cds.Next())
        EXPECT_DOUBLE_EQ(cds.AsFloat("portion"), 33.33)
            << cds.AsString("ticker") << ": they need not add up to 100";

    cds.Locate("ticker", std::string("PEP"));
    cds.Delete();
    auto saved = MakeDataset("cds");
    // The file already holds two rows at 50 % each, so a delete both recalculates the portions and
    // saves.
    LoadDataSetFile(PortfolioFile(), *saved);
    ASSERT_EQ(saved->TotalRecordCount(), 2u);
    for (saved->First(); !saved->Eof(); saved->Next()) {
        EXPECT_DOUBLE_EQ(saved->AsFloat("portion"), 50.0);
        EXPECT_DOUBLE_EQ(saved->AsFloat("total_current_value"), 1.0)
            << "computed fields are saved with the row";
    }

    cds.Locate("ticker", std::string("MO"));
    cds.Edit();
    cds.Set("stocks", 3.0);
    cds.Post();
    EXPECT_EQ(cds.AsString("ticker"), "MO") << "the current row stays";
    // MO holds 3 of a total value of 4, so 75 %.
    EXPECT_DOUBLE_EQ(cds.AsFloat("portion"), 75.0);

    // Without any market value no share can be formed.
    for (cds.First(); !cds.Eof(); cds.Next()) {
        cds.Edit();
        cds.Set("last_price", 0.0);
        cds.Post();
    }
    for (cds.First(); !cds.Eof(); cds.Next())
        EXPECT_TRUE(cds.IsNullField("portion")) << cds.AsString("ticker");
}

TEST_F(CalculatorTest, MyAssetsTotalsOfCalculatedHoldings)
{
    calculator_.Attach();
    Dataset &cds = workspace_.cds;
    Add(cds, {{"ticker", std::string("KO")}, {"stocks", 10.0}, {"price_bought", 50.0}, {"last_price", 55.0}});
    Add(cds, {{"ticker", std::string("T")}, {"stocks", -10.0}, {"price_bought", 50.0}, {"last_price", 45.0}});
    Add(cds, {{"ticker", std::string("EUR")},
              {"stock_type", int64_t{CASH}},
              {"stocks", 1.0},
              {"price_bought", 1000.0},
              {"last_price", 1100.0}});
    // KO is worth 550 at a cost of 500 and T −450 at −500, so market value 100, cost 0 and pl 50 +
    // 50 = 100; the cash row adds nothing to these totals.
    const FooterTotals totals = MyAssetsTotals(cds, GridView(kPortfolioGrid));
    EXPECT_DOUBLE_EQ(*totals.values[kMarketValueTotal], 100.0) << "the cash row shows its value but adds 0";
    EXPECT_DOUBLE_EQ(*totals.values[kCostTotal], 0.0);
    EXPECT_DOUBLE_EQ(*totals.values[kPlTotal], 100.0);
    EXPECT_FALSE(totals.values[kChangeTotal].has_value()) << "a cost total of 0 gives no change total";
    cds.Locate("ticker", std::string("EUR"));
    // Portions include cash and signed values: 1100 / (550 − 450 + 1100) = 91.67 %.
    EXPECT_DOUBLE_EQ(cds.AsFloat("portion"), 91.67) << "portions count cash rows";
}

TEST_F(CalculatorTest, SharesHeldCountTransactionsBeforeTheExDay)
{
    Buy("KO", 100, MakeDateTime(D(2024, 3, 14), 15));
    Buy("KO", 50, MakeDateTime(D(2024, 3, 15), 10)); // on the ex-day: too late
    Buy("ko", -30, MakeDateTime(D(2024, 1, 10)));
    Buy("PEP", 10, MakeDateTime(D(2020, 1, 1)));
    const DateTime exDay = MakeDateTime(D(2024, 3, 15));
    // Only transactions strictly before the ex-day's midnight count, symbols match without case:
    // 100 − 30 = 70.
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", exDay), 70.0);
    // A day later the purchase made on the ex-day counts too: 100 + 50 − 30 = 120.
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("Ko", MakeDateTime(D(2024, 3, 16))), 120.0);
    // The sale at midnight on that day is not before it, and nothing earlier exists.
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", MakeDateTime(D(2024, 1, 10))), 0.0);
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("MO", exDay), 0.0);
}

TEST_F(CalculatorTest, SharesHeldFollowEveryChangeOfTheHistory)
{
    Dataset &history = workspace_.cdsPurchaseHistory;
    const DateTime later = MakeDateTime(D(2025, 1, 1));
    Buy("KO", 100, MakeDateTime(D(2024, 1, 1)));
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 100.0);

    Buy("KO", 5, MakeDateTime(D(2024, 2, 1)));
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 105.0) << "append";

    // Changing the symbol moves the 100 shares from KO to PEP.
    history.Locate("shares", 100.0);
    history.Edit();
    history.Set("symbol", "PEP");
    history.Post();
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 5.0) << "edit";
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("PEP", later), 100.0);

    history.Locate("shares", 5.0);
    history.Delete();
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 0.0) << "delete";

    // Changes made while the display is off are seen at once.
    history.DisableControls();
    Buy("KO", 7, MakeDateTime(D(2024, 3, 1)));
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 7.0);
    history.Edit();
    history.Set("shares", 8.0);
    history.Post();
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 8.0);
    history.EnableControls();

    // A filter the caller keeps stays, and the index still sees every transaction.
    history.SetFilter("symbol='PEP'");
    history.First();
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 8.0);
    EXPECT_EQ(history.FilterText(), "symbol='PEP'");
    EXPECT_EQ(history.AsString("symbol"), "PEP");

    workspace_.cdsPurchaseHistory.EmptyDataset();
    EXPECT_DOUBLE_EQ(calculator_.GetStocksNumber("KO", later), 0.0) << "another portfolio's history";
}

// The rule as written: filter the history to the symbol and add up in its order.
double SharesByFilteredWalk(Dataset &aHistory, const std::string &aSymbol, DateTime aExDate)
{
    // The filter text is built from the symbol unescaped; the test's symbols contain no quotes.
    aHistory.SetFilter("symbol='" + aSymbol + "'");
    double shares = 0;
    for (aHistory.First(); !aHistory.Eof(); aHistory.Next())
        if (aHistory.AsDateTime("buy_date") < aExDate)
            shares += aHistory.AsFloat("shares");
    // Cleared again so the next question starts from the whole history.
    aHistory.ClearFilter();
    return shares;
}

TEST_F(CalculatorTest, SharesHeldEqualTheFilteredWalkToTheLastBit)
{
    Dataset &history = workspace_.cdsPurchaseHistory;
    // A fixed seed keeps the random history the same on every run.
    std::mt19937 random(20240615);
    std::uniform_int_distribution<int> symbol(0, 4);
    std::uniform_int_distribution<int> day(0, 400);
    std::uniform_real_distribution<double> shares(-50, 100);
    const Date start = D(2023, 1, 1);
    // 600 transactions over five symbols and 401 days; shares are rounded to three decimals, and
    // every 97th has no date.
    for (int i = 0; i < 600; ++i) {
        // Fractional shares, repeated days and times, and some transactions without a date.
        const Value when
            = i % 97 == 0 ? Value() : Value(MakeDateTime(Date{start.day + day(random)}, i % 3 * 8));
        Add(history, {{"symbol", "S" + std::to_string(symbol(random))},
                      {"shares", std::round(shares(random) * 1000) / 1000},
                      {"buy_date", when}});
    }
    for (int i = 0; i < 200; ++i) {
        const std::string name = "S" + std::to_string(symbol(random));
        const DateTime exDate = MakeDateTime(Date{start.day + day(random)});
        const double indexed = calculator_.GetStocksNumber(name, exDate);
        // Exact equality, not a tolerance, so the index must add the same numbers in the same
        // order as the walk.
        EXPECT_EQ(indexed, SharesByFilteredWalk(history, name, exDate))
            << name << " " << FormatIsoDate(DateOf(exDate));
    }
    // A cursor over one symbol keeps its last sum between questions: asked in any order, on days with
    // and between transactions, it answers what the walk does.
    TransactionIndex index(history);
    for (int s = 0; s <= 4; ++s) {
        const std::string name = "S" + std::to_string(s);
        TransactionIndex::SharesCursor cursor(index.TransactionsOf(name));
        for (int i = 0; i < 60; ++i) {
            // Ex-dates at midnight or 08:00 fall both on days with transactions and between them.
            const DateTime exDate = MakeDateTime(Date{start.day + day(random)}, i % 2 * 8);
            // Each date is asked twice, so a repeat answer from the kept sum is also checked.
            for (int again = 0; again < 2; ++again)
                EXPECT_EQ(cursor.SharesBefore(exDate), SharesByFilteredWalk(history, name, exDate))
                    << name << " " << FormatIsoDateTime(exDate);
        }
    }
    // The random symbols run from S0 to S4, so S9 has no transactions.
    TransactionIndex::SharesCursor none(index.TransactionsOf("S9"));
    EXPECT_EQ(none.SharesBefore(MakeDateTime(start)), 0.0) << "a symbol without transactions";
}

TEST_F(CalculatorTest, IncomeIsTheNetDividendsReceivedSoFar)
{
    Buy("KO", 100, MakeDateTime(D(2023, 1, 5)));
    Buy("KO", 100, MakeDateTime(D(2024, 3, 1))); // on the second ex-day: not for that payment
    Pay("KO", D(2023, 6, 1), D(2023, 7, 1), 0.5);
    Pay("KO", D(2024, 3, 1), D(2024, 4, 1), 0.5);
    Pay("KO", D(2024, 5, 1), D(2024, 6, 15), 0.25);       // paid today: received
    Pay("KO", D(2024, 5, 20), D(2024, 6, 10), 1.0, true); // special dividends are income too
    Pay("KO", D(2024, 6, 1), D(2024, 6, 16), 0.5);        // paid tomorrow
    Pay("KO", D(2022, 6, 1), D(2022, 7, 1), 0.5);         // before any shares
    Pay("PEP", D(2023, 6, 1), D(2023, 7, 1), 9.0);
    // (0.5 × 100 + 0.5 × 100 + 0.25 × 200 + 1.0 × 200) × 75 %
    EXPECT_DOUBLE_EQ(calculator_.CalculateIncome("KO", 25), 262.5);

    // A filter on the dividend history must neither hide KO's payments nor be lost.
    workspace_.cdsDividendHistory.SetFilter("ticker='PEP'");
    calculator_.Attach();
    // Lower-case "ko" still matches "KO" payments; with tax 0 the income is the gross 262.5 / 75 %
    // = 350.
    Add(workspace_.cds, {{"ticker", std::string("ko")}, {"tax", 0.0}});
    // A cash row with no dividends gets an income of 0.
    Add(workspace_.cds, {{"ticker", std::string("USD")}, {"industry", std::string("Cash")}});
    workspace_.cds.Locate("ticker", std::string("ko"));
    EXPECT_DOUBLE_EQ(calculator_.CalculateIncome(), 350.0) << "the current holding, with its own tax";
    EXPECT_EQ(workspace_.cdsDividendHistory.FilterText(), "ticker='PEP'");

    // Removed first, so its absence afterwards shows that recalculating incomes posts without
    // saving.
    std::filesystem::remove(PortfolioFile());
    calculator_.RecalculateIncomes();
    // The current row is kept across the recalculation.
    EXPECT_EQ(workspace_.cds.AsString("ticker"), "ko");
    EXPECT_DOUBLE_EQ(workspace_.cds.AsFloat("income"), 350.0);
    workspace_.cds.Locate("ticker", std::string("USD"));
    EXPECT_DOUBLE_EQ(workspace_.cds.AsFloat("income"), 0.0);
    EXPECT_FALSE(std::filesystem::exists(PortfolioFile())) << "the after-post handler stays out of it";
}

} // namespace
} // namespace perennia
