/*
 * Builds the DRIP list of dividends paid on held shares in the last year, prices the shares a
 * payment buys back, and records a reinvestment into the holding, the cash and the files.
 * BuildDripList fills a DRIP dataset from the workspace and the calculator's view of holdings for
 * a given day; DripPurchaseInput turns its current row and a price into a purchase;
 * RecordDripPurchase applies one and FinishDriping moves the last DRIP day. The fixture gives the
 * calculator a rate function that always returns 0.
 */
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Drip.h>
#include <HoldingCalculator.h>
#include <PurchaseDetails.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <tuple>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// Portfolio "Main" on 2024-06-15: 100 KO bought 2023-01-03, 10 PG bought 2024-05-01 and 1,000 dollars of
// cash; the last DRIP was 2024-01-01.
class DripTest : public ::testing::Test
{
protected:
    DripTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
    {
        test::OpenNewPortfolio(workspace_, "Main");
        // Payments on or before 2024-01-01 go to the already-DRIPed section, later ones to the
        // since-last-DRIP section.
        workspace_.Settings().SetLastDRIPed(D(2024, 1, 1));
        Add(workspace_.cds, {{"ticker", std::string("KO")},
                             {"company_name", std::string("Coca-Cola Co")},
                             {"stocks", 100.0},
                             {"price_bought", 20.0},
                             {"commissions", 7.0}});
        Add(workspace_.cds,
            {{"ticker", std::string("PG")}, {"company_name", std::string("P&G")}, {"stocks", 10.0}});
        Add(workspace_.cds, {{"ticker", std::string("USD")},
                             {"company_name", std::string("US Dollar")},
                             {"industry", std::string("Cash")},
                             {"stock_type", int64_t{CASH}},
                             {"stocks", 1.0},
                             {"price_bought", 1000.0},
                             {"last_price", 1000.0}});
        // The purchase dates decide which payments each holding was entitled to.
        Buy("KO", 100, 2000, 7, D(2023, 1, 3));
        Buy("PG", 10, 1500, 0, D(2024, 5, 1));
        // Attached after the holdings and purchases are added.
        calculator_.Attach();
    }

    void Buy(const std::string &aSymbol, double aShares, double aTotal, double aCommission, Date aDay)
    {
        Add(workspace_.cdsPurchaseHistory, {{"symbol", aSymbol},
                                            {"shares", aShares},
                                            {"total_price", aTotal},
                                            {"share_price", aTotal / aShares},
                                            {"commissions", aCommission},
                                            {"buy_date", MakeDateTime(aDay)},
                                            {"portfolio", std::string("Main")}});
    }
    void Dividend(const std::string &aSymbol, double aAmount, Date aExDay, Date aPayDay)
    {
        Add(workspace_.cdsDividendHistory,
            {{"ticker", aSymbol}, {"amount", aAmount}, {"ex_day", aExDay}, {"pay_day", aPayDay}});
    }

    // Rebuilds the DRIP list for today and returns each row's symbol, company, pay date, amount
    // and section in list order.
    std::vector<std::tuple<std::string, std::string, Date, double, std::string>> List()
    {
        auto drip = MakeDripDataset();
        BuildDripList(workspace_, calculator_, clock_.Today(), *drip);
        std::vector<std::tuple<std::string, std::string, Date, double, std::string>> rows;
        for (drip->First(); !drip->Eof(); drip->Next())
            rows.emplace_back(drip->AsString("symbol"), drip->AsString("company"), drip->AsDate("DivDate"),
                              drip->AsFloat("Amount"), drip->AsString("section"));
        return rows;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    // A default member initializer, so it runs after workspace_ and clock_, which are declared
    // before it.
    HoldingCalculator calculator_{workspace_, clock_, [](double, double) {
                                      return 0.0;
                                  }};
};

TEST_F(DripTest, TheListHoldsTheLastYearsPaymentsOfHeldSharesBySectionNewestFirst)
{
    Dividend("KO", 0.44, D(2023, 6, 1), D(2023, 6, 14));  // a day more than a year ago
    Dividend("KO", 0.46, D(2023, 6, 1), D(2023, 6, 15));  // a year ago to the day
    Dividend("KO", 0.46, D(2023, 9, 14), D(2023, 10, 1)); // before the last DRIP
    Dividend("KO", 0.485, D(2024, 3, 14), D(2024, 4, 1));
    Dividend("KO", 0.5, D(2024, 5, 10), D(2024, 5, 15));  // last month
    Dividend("KO", 0.5, D(2024, 6, 14), D(2024, 7, 1));   // not paid yet
    Dividend("PG", 0.94, D(2024, 4, 18), D(2024, 5, 15)); // bought after its ex-day
    Dividend("PG", 0.94, D(2024, 5, 1), D(2024, 6, 1));   // bought on its ex-day: no part of it
    Dividend("PEP", 1.2, D(2024, 5, 1), D(2024, 6, 1));   // not held

    // Expected: pay day within a year up to today (2023-06-15 in, 2023-06-14 and the unpaid
    // 2024-07-01 out), shares held on the ex day, newest first. Amounts are shares × dividend: 100
    // × 0.5 = 50, 100 × 0.485 = 48.5, 100 × 0.46 = 46.
    const auto rows = List();

    using Row = std::tuple<std::string, std::string, Date, double, std::string>;
    const std::string since(kSinceLastDrip);
    const std::string already(kAlreadyDriped);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (Row{"KO", "Coca-Cola Co", D(2024, 5, 15), 50, since}));
    EXPECT_EQ(rows[1], (Row{"KO", "Coca-Cola Co", D(2024, 4, 1), 48.5, since}));
    // The two 0.46 payments were paid before the last DRIP day, so they are already DRIPed.
    EXPECT_EQ(rows[2], (Row{"KO", "Coca-Cola Co", D(2023, 10, 1), 46, already}));
    EXPECT_EQ(rows[3], (Row{"KO", "Coca-Cola Co", D(2023, 6, 15), 46, already}));

    // Finishing makes today the last DRIP day: every row is then "Already DRIPed".
    FinishDriping(workspace_, clock_.Today());
    // The last DRIP day is now today, so rebuilding puts every row in the already-DRIPed section.
    EXPECT_EQ(workspace_.Settings().LastDRIPed(clock_.Today()), clock_.Today());
    for (const Row &row : List())
        EXPECT_EQ(std::get<4>(row), already);
}

TEST_F(DripTest, APortfolioWithoutDividendsInTheLastYearListsNothing)
{
    Dividend("KO", 0.44, D(2022, 6, 1), D(2022, 6, 14));
    // A payment two years old is outside the window, so the list is empty.
    EXPECT_TRUE(List().empty());
}

TEST_F(DripTest, TheDialogGetsTheSharesTheAmountBuysAndNothingOpensWithoutAPrice)
{
    Dividend("KO", 0.5, D(2024, 5, 10), D(2024, 5, 15));
    auto drip = MakeDripDataset();
    BuildDripList(workspace_, calculator_, clock_.Today(), *drip);
    ASSERT_EQ(drip->RecordCount(), 1u);

    // The tax deduction is no reinvestment commission: unset, it is 0.
    workspace_.Portfolio().SetTaxDeduction(25);
    // Only the DRIP commission setting feeds this; the tax deduction set just before leaves it at
    // 0.
    EXPECT_EQ(DripCommission(workspace_.Portfolio()), 0);
    workspace_.Portfolio().SetDRIPCommissions(1.5);
    EXPECT_EQ(DripCommission(workspace_.Portfolio()), 1.5);

    // Shares are the amount over the price: 50 / 25 = 2; the 1.5 commission is passed on and does
    // not reduce the shares.
    const std::optional<PurchaseDetailsInput> input = DripPurchaseInput(*drip, 25, 1.5);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->symbol, "KO");
    EXPECT_EQ(input->shares, 2);
    EXPECT_EQ(input->sharePrice, 25);
    EXPECT_EQ(input->transactionDate, MakeDateTime(D(2024, 5, 15)));
    EXPECT_EQ(input->commissions, 1.5);
    // 50 / 30 = 1.666..., and the expected 1.67 shows shares rounded to two decimals.
    EXPECT_EQ(DripPurchaseInput(*drip, 30, 0)->shares, 1.67);
    // A zero, negative or NaN price gives no purchase input.
    for (const double price : {0.0, -1.0, std::nan("")})
        EXPECT_FALSE(DripPurchaseInput(*drip, price, 0)) << price;
}

TEST_F(DripTest, TheHoldingFollowsTheReinvestmentAtOnce)
{
    // Two KO shares for 50 at 25 each, paid 2024-05-15, with a commission of 1.5.
    RecordDripPurchase(workspace_, clock_, {"KO", 2, 50, 25, MakeDateTime(D(2024, 5, 15)), 1.5});

    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), 102);
    // Commissions add: 7 + 1.5 = 8.5.
    EXPECT_EQ(workspace_.cds.AsFloat("commissions"), 8.5);
    // The average cost becomes (2000 + 50) / 102 = 20.098..., and the test expects it as 20.1.
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 20.1);
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("USD")));
    // The cash pays both the shares and the commission: 1000 - 50 - 1.5 = 948.5.
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 1000 - 50 - 1.5);
    // Written: the holding and the transaction are in the portfolio's files.
    auto holdings = MakeDataset("cds");
    LoadDataSetFile(workspace_.FileOf(workspace_.cds), *holdings);
    ASSERT_TRUE(holdings->Locate("ticker", Value("KO")));
    EXPECT_EQ(holdings->AsFloat("stocks"), 102);
    auto history = MakeDataset("cdsPurchaseHistory");
    LoadDataSetFile(workspace_.FileOf(workspace_.cdsPurchaseHistory), *history);
    EXPECT_EQ(history->RecordCount(), 4u); // two purchases, the reinvestment and the cash balance after it
}

} // namespace
} // namespace perennia
