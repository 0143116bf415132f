/*
 * Credits dividends paid since the last run to the dollar cash holding and records that as a cash
 * transaction. The fixture holds 100 KO with a tax of 25 bought before the payments, opens a
 * portfolio with the fixed clock at 2024-06-15 08:00 and attaches a HoldingCalculator, whose
 * dividend index CreditReceivedDividends reads. Successive calls with the clock moved show that
 * the last-run time bounds which payments count, so a payment is credited once.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <DividendCrediting.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Transactions.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace perennia {
namespace {

using test::Add;
using test::D;
using test::Fields;

class DividendCreditingTest : public ::testing::Test
{
protected:
    // temp_ is declared before workspace_ and workspace_ before calculator_, so each exists when
    // the next is built from it.
    DividendCreditingTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 8))
        , workspace_(temp_.Path(), temp_.Path())
        , calculator_(workspace_, clock_, {})
    {
        test::OpenNewPortfolio(workspace_, "Main");
        calculator_.Attach();
        // The tax of 25 cuts each KO payment by a quarter: 100 shares × 0.5 = 50, less 25%, gives
        // 37.5.
        Add(workspace_.cds, {{"ticker", std::string("KO")}, {"stocks", 100.0}, {"tax", 25.0}});
        Add(workspace_.cdsPurchaseHistory,
            {{"symbol", std::string("KO")}, {"shares", 100.0}, {"buy_date", MakeDateTime(D(2024, 1, 2))}});
    }

    // The cash holding the credit goes to: its stocks stay 1 and the amount sits in price_bought
    // and last_price.
    void AddDollarCash(double aAmount)
    {
        Add(workspace_.cds, {{"ticker", std::string("USD")},
                             {"company_name", std::string("US Dollar")},
                             {"stock_type", int64_t{CASH}},
                             {"stocks", 1.0},
                             {"price_bought", aAmount},
                             {"last_price", aAmount}});
    }
    void Pay(const std::string &aTicker, Date aPayDay, double aAmount)
    {
        Add(workspace_.cdsDividendHistory, {{"ticker", aTicker},
                                            {"ex_day", D(2024, 5, 1)},
                                            {"pay_day", aPayDay},
                                            {"amount", aAmount},
                                            {"special", false}});
    }
    // Fails the test if the USD cash row cannot be found, then reads the field from it.
    double Cash(const char *aField)
    {
        EXPECT_TRUE(LocateCashHolding(workspace_.cds, "USD", "US Dollar"));
        return workspace_.cds.AsFloat(aField);
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
};

TEST_F(DividendCreditingTest, DividendsReceivedSinceTheLastRunAreAddedToTheDollarCash)
{
    AddDollarCash(1000);
    Pay("KO", D(2024, 6, 14), 0.5);  // paid yesterday
    Pay("KO", D(2024, 6, 16), 0.5);  // paid tomorrow
    Pay("PEP", D(2024, 6, 14), 9.0); // not held
    // A payment without a pay day is never counted as received, whenever the last run was.
    Add(workspace_.cdsDividendHistory,
        {{"ticker", std::string("KO")}, {"ex_day", D(2024, 5, 1)}, {"amount", 100.0}, {"special", false}});
    // The calculator's index tells the history's order, so the pay days are read from it.
    ASSERT_NE(calculator_.Dividends().InHistoryOrder(), nullptr);
    // Of the four payments, only the KO one paid yesterday counts: 37.5.
    EXPECT_DOUBLE_EQ(CreditReceivedDividends(workspace_, calculator_, clock_), 37.5);
    EXPECT_DOUBLE_EQ(Cash("price_bought"), 1037.5);
    EXPECT_DOUBLE_EQ(Cash("last_price"), 1037.5);
    // The run's time becomes the new last-run time, which bounds the next call.
    EXPECT_EQ(workspace_.Portfolio().LastDivCalc(), clock_.NowLocal());

    Dataset &transactions = workspace_.cdsPurchaseHistory;
    // The KO purchase from the fixture plus one USD transaction recording the new cash balance of
    // 1037.5 at the run's time.
    ASSERT_EQ(transactions.TotalRecordCount(), 2u);
    ASSERT_TRUE(transactions.Locate("symbol", std::string("USD")));
    EXPECT_DOUBLE_EQ(transactions.AsFloat("shares"), 1.0);
    EXPECT_DOUBLE_EQ(transactions.AsFloat("total_price"), 1037.5);
    EXPECT_DOUBLE_EQ(transactions.AsFloat("share_price"), 1037.5);
    EXPECT_EQ(transactions.AsDateTime("buy_date"), clock_.NowLocal());

    // A second start the same day adds nothing.
    clock_.Set(MakeDateTime(D(2024, 6, 15), 17));
    // Later the same day no pay day lies between the last run and now, so nothing is credited and
    // no transaction is added.
    EXPECT_DOUBLE_EQ(CreditReceivedDividends(workspace_, calculator_, clock_), 0.0);
    EXPECT_DOUBLE_EQ(Cash("price_bought"), 1037.5);
    EXPECT_EQ(transactions.TotalRecordCount(), 2u);

    // The next day the payment of the 16th has arrived.
    clock_.Set(MakeDateTime(D(2024, 6, 16), 8));
    // The payment of the 16th now falls in the window: 37.5 more brings the cash to 1075.
    EXPECT_DOUBLE_EQ(CreditReceivedDividends(workspace_, calculator_, clock_), 37.5);
    EXPECT_DOUBLE_EQ(Cash("price_bought"), 1075.0);
}

TEST_F(DividendCreditingTest, WithoutTheDollarCashNothingIsCredited)
{
    Pay("KO", D(2024, 6, 14), 0.5);
    // No USD cash row means no credit and no transaction, yet the last-run time still moves to
    // now.
    EXPECT_DOUBLE_EQ(CreditReceivedDividends(workspace_, calculator_, clock_), 0.0);
    EXPECT_EQ(workspace_.cdsPurchaseHistory.TotalRecordCount(), 1u);
    EXPECT_EQ(workspace_.Portfolio().LastDivCalc(), clock_.NowLocal());
}

} // namespace
} // namespace perennia
