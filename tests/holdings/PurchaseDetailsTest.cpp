/*
 * Drives PurchaseDetails, the state behind a purchase or sale entry, through edits of shares,
 * price, total, currency and commission plan, and checks what each edit leaves in the other
 * fields. The fixture opens each entry with a fixed clock. It also supplies a converter that logs
 * each call and applies 0.8 euros per dollar, and a price source that logs the symbol asked for
 * and answers 41.5. Accept checks an entry against the 1e15 bound and converts a foreign total
 * back to dollars. The order of edits before Accept matters, because each edit recomputes the
 * other fields from what is already set.
 */
#include <Calendar.h>
#include <PurchaseDetails.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace perennia {
namespace {

using test::D;

// Half a percent of the total with a floor of 7, so any total up to 1400 costs 7; the fixed
// commission of 4 is the value expected after PlanChosen(2).
CommissionPlan PercentPlan()
{
    CommissionPlan plan;
    plan.percentSelected = true;
    plan.percentPerTransaction = 0.5;
    plan.percentMinimum = 7;
    plan.fixedCommission = 4;
    return plan;
}

class PurchaseDetailsTest : public ::testing::Test
{
protected:
    // Each entry gets the given plan, the logging converter and a price callback bound to this
    // fixture, so a test can change currentPrice_ or read the logs after calling into the entry.
    PurchaseDetails Open(PurchaseDetailsInput aInput, CommissionPlan aPlan = PercentPlan())
    {
        return PurchaseDetails(std::move(aInput),
                               {aPlan, convert_,
                                [this](std::string_view aSymbol) {
                                    priceAskedFor_.emplace_back(aSymbol);
                                    return currentPrice_;
                                }},
                               clock_);
    }

    // An input with a default DateTime takes this day, 2024-06-15.
    test::FixedClock clock_{MakeDateTime(D(2024, 6, 15), 9)};
    double currentPrice_ = 41.5;
    std::vector<std::string> priceAskedFor_;
    // Each conversion appends the currency and date, plus " to USD" when converting back to
    // dollars, so a test can check which conversions ran and in which direction.
    std::vector<std::string> conversions_;
    // Euros per dollar: 0.8.
    AmountConverter convert_
        = [this](double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite) {
              conversions_.push_back(std::string(aCurrency) + " " + FormatIsoDate(DateOf(aDay))
                                     + (aOpposite ? " to USD" : ""));
              // Back to dollars divides: 10000 euros become 12500 dollars, while 1660 dollars show
              // as 1328 euros.
              return aOpposite ? aAmount / 0.8 : aAmount * 0.8;
          };
};

TEST_F(PurchaseDetailsTest, OpeningSetsSharesPriceDateAndTheCommissionOfThePlan)
{
    // Ten shares at 60 give 600; half a percent of that is 3, below the floor, so the commission
    // is the minimum of 7.
    PurchaseDetails details = Open({"KO", 10, 60, DateTime{}, 0, -1});
    EXPECT_DOUBLE_EQ(details.Total(), 600.0);
    EXPECT_EQ(details.TransactionDate(), D(2024, 6, 15)) << "no date: today";
    EXPECT_EQ(details.PlanIndex(), 1) << "the plan selected in the settings";
    EXPECT_DOUBLE_EQ(details.Commission(), 7.0);
    EXPECT_TRUE(details.ChangeCommissions());

    // An edited transaction keeps its commission until a plan is chosen.
    PurchaseDetails edited = Open({"KO", 10, 60, MakeDateTime(D(2024, 1, 2), 14), 0, 3.5});
    EXPECT_EQ(edited.TransactionDate(), D(2024, 1, 2));
    EXPECT_DOUBLE_EQ(edited.Commission(), 3.5);
    EXPECT_FALSE(edited.ChangeCommissions());
    EXPECT_EQ(edited.PlanIndex(), -1);
    // With no plan chosen, even 2000 shares at 60, a 120000 total, leave the kept 3.5 untouched.
    edited.SharesEdited(2000);
    EXPECT_DOUBLE_EQ(edited.Commission(), 3.5);
    // Choosing plan 2 replaces the kept commission with 4.0.
    edited.PlanChosen(2);
    EXPECT_DOUBLE_EQ(edited.Commission(), 4.0);
}

TEST_F(PurchaseDetailsTest, SharesPriceAndTotalAreCoupled)
{
    PurchaseDetails details = Open({"KO", 0, 0, DateTime{}, 0, -1});
    // With zero shares an entered price is not kept.
    details.PriceEdited(12);
    EXPECT_DOUBLE_EQ(details.Price(), 0.0) << "no shares: no price";

    details.SharesEdited(3);
    // 31.67 over 3 shares is 10.5566..., kept as 10.56 in cents.
    details.TotalEdited(31.67);
    EXPECT_DOUBLE_EQ(details.Price(), 10.56) << "the price in cents";
    // A typed price keeps all its digits, and the total becomes 3 × 10.556 = 31.668 unrounded.
    details.PriceEdited(10.556);
    EXPECT_DOUBLE_EQ(details.Total(), 3 * 10.556) << "the total is not rounded";
    EXPECT_DOUBLE_EQ(details.Price(), 10.556) << "and it does not run the total's rule";
    EXPECT_FALSE(details.PriceEdited(-1)) << "no negative price";
    EXPECT_DOUBLE_EQ(details.Price(), 10.556);

    // With a price, new shares give the total, and the total gives the price again in cents.
    details.SharesEdited(4);
    // 4 × 10.556 = 42.224; dividing back by 4 gives 10.556, which the total's rule rounds to
    // 10.56.
    EXPECT_DOUBLE_EQ(details.Total(), 4 * 10.556);
    EXPECT_DOUBLE_EQ(details.Price(), 10.56);

    // With a total but no price (a total below half a cent a share), new shares give the price.
    PurchaseDetails byTotal = Open({"KO", 0, 0, DateTime{}, 0, -1});
    byTotal.SharesEdited(1);
    // 0.004 for one share rounds to 0.00 in cents, so Price reads 0 while the total stays 0.004.
    byTotal.TotalEdited(0.004);
    EXPECT_DOUBLE_EQ(byTotal.Price(), 0.0);
    // Now the total drives: 0.004 over 2 shares is 0.002, left unrounded.
    byTotal.SharesEdited(2);
    EXPECT_DOUBLE_EQ(byTotal.Price(), 0.002) << "not rounded";
    EXPECT_DOUBLE_EQ(byTotal.Total(), 0.004);

    details.SharesEdited(0);
    EXPECT_DOUBLE_EQ(details.Price(), 0.0);
    EXPECT_DOUBLE_EQ(details.Total(), 0.0);
}

TEST_F(PurchaseDetailsTest, ASaleAlwaysHasANegativeTotal)
{
    // Minus five shares make a sale, and a positive total typed for it is stored negated.
    PurchaseDetails details = Open({"KO", -5, 0, DateTime{}, 5, -1});
    EXPECT_TRUE(details.TotalEdited(500));
    EXPECT_DOUBLE_EQ(details.Total(), -500.0);
    // 500 over 5 shares gives 100; half a percent of 500 is 2.5, raised to the 7 minimum.
    EXPECT_DOUBLE_EQ(details.Price(), 100.0);
    EXPECT_DOUBLE_EQ(details.Commission(), 7.0) << "the minimum applies to a sale";
    // A negative total typed into a sale returns false yet is stored as -400, giving a price of
    // 80; Accept then reports nothing.
    EXPECT_FALSE(details.TotalEdited(-400));
    EXPECT_EQ(details.Accept(), std::nullopt);
    EXPECT_DOUBLE_EQ(details.Total(), -400.0);
    EXPECT_DOUBLE_EQ(details.Price(), 80.0);
}

TEST_F(PurchaseDetailsTest, OkNeedsSharesAndPriceTogether)
{
    // Shares and price must be both set or both zero; both zero is an empty entry and passes.
    EXPECT_EQ(PurchaseEntryError(0, 12), std::string("Please enter shares and price"));
    EXPECT_EQ(PurchaseEntryError(5, 0), std::string("Please enter shares and price"));
    EXPECT_EQ(PurchaseEntryError(0, 0), std::nullopt) << "no purchase";
    EXPECT_EQ(PurchaseEntryError(5, 12), std::nullopt);

    PurchaseDetails details = Open({"KO", 0, 0, DateTime{}, 0, -1});
    EXPECT_EQ(details.Accept(), std::nullopt);
    details.SharesEdited(10);
    EXPECT_EQ(details.Accept(), std::string("Please enter shares and price"));
    // 1000 over 10 shares gives a price of 100; a dollar total needs no conversion, so nothing is
    // logged.
    details.TotalEdited(1000);
    EXPECT_EQ(details.Accept(), std::nullopt);
    EXPECT_DOUBLE_EQ(details.Total(), 1000.0);
    EXPECT_DOUBLE_EQ(details.Price(), 100.0);
    EXPECT_TRUE(conversions_.empty()) << "a dollar total is not converted";
}

TEST_F(PurchaseDetailsTest, OkRefusesAmountsNoFileCanKeep)
{
    // The first case's product overflows past the finite numbers and the message names the shares;
    // 1e8 × 1e8 = 1e16 breaks the total; 2 × 1e300 stays finite, but the price itself is beyond; a
    // sale reports its negative total.
    const struct
    {
        const char *label;
        double shares;
        double price;
        std::string message;
    } kCases[] = {
        {"a total past the finite numbers", 1e300, 1e300,
         "The number of shares 1e+300 is beyond 1e+15, the largest amount this program records"},
        {"a total beyond the bound", 1e8, 1e8,
         "The total price 1e+16 is beyond 1e+15, the largest amount this program records"},
        {"a price beyond the bound", 2, 1e300,
         "The price per share 1e+300 is beyond 1e+15, the largest amount this program records"},
        {"a sale beyond the bound", -1e8, 1e8,
         "The total price -1e+16 is beyond 1e+15, the largest amount this program records"},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        PurchaseDetails details
            = Open({"KO", testCase.shares, testCase.price, DateTime{}, 0, -1}, CommissionPlan{});
        EXPECT_EQ(details.Accept(), testCase.message);
    }
    // 1e5 shares at 1e10 give exactly 1e15, which passes, so the bound includes itself.
    PurchaseDetails largest = Open({"KO", 1e5, 1e10, DateTime{}, 0, -1}, CommissionPlan{});
    EXPECT_EQ(largest.Accept(), std::nullopt) << "a total of 1e15 is kept";

    // A total within the bound that its currency's conversion takes beyond it.
    PurchaseDetails euros = Open({"KO", 1, 9e14, DateTime{}, 0, -1}, CommissionPlan{});
    // 9e14 euros is within the bound, but converting back divides by 0.8 and gives 1.125e15
    // dollars.
    euros.CurrencyChosen(1);
    EXPECT_EQ(
        euros.Accept(),
        "The total price in dollars 1.125e+15 is beyond 1e+15, the largest amount this program records");
}

TEST_F(PurchaseDetailsTest, OkConvertsTheTotalFromTheTransactionCurrency)
{
    PurchaseDetails details = Open({"SAP", 30, 0, MakeDateTime(D(2024, 2, 1)), 0, -1});
    details.CurrencyChosen(1);
    details.TotalEdited(10000);
    // Before Accept the commission is half a percent of the 10000 euro total, 50.
    EXPECT_DOUBLE_EQ(details.Commission(), 50.0);
    // Accept converts once at the transaction date: 10000 / 0.8 = 12500 dollars, 12500 / 30 =
    // 416.666... rounded to 416.67, and the commission becomes 0.5 percent of 12500, 62.5.
    EXPECT_EQ(details.Accept(), std::nullopt);
    EXPECT_EQ(conversions_, std::vector<std::string>{"EUR 2024-02-01 to USD"});
    EXPECT_DOUBLE_EQ(details.Total(), 12500.0);
    EXPECT_DOUBLE_EQ(details.Price(), 416.67);
    EXPECT_DOUBLE_EQ(details.Commission(), 62.5) << "recomputed on the dollar total";
}

TEST_F(PurchaseDetailsTest, RetrieveCurrentPriceAndSoldAll)
{
    PurchaseDetails details = Open({"KO", 0, 0, DateTime{}, 40, -1});
    // Without shares the price source is not called at all.
    EXPECT_EQ(details.RetrieveCurrentPrice(), std::string("Please enter number of shares"));
    EXPECT_TRUE(priceAskedFor_.empty());

    details.SharesEdited(10);
    // The price source answers 41.5 for KO, so 10 shares give a total of 415.
    EXPECT_EQ(details.RetrieveCurrentPrice(), std::nullopt);
    EXPECT_EQ(priceAskedFor_, std::vector<std::string>{"KO"});
    EXPECT_DOUBLE_EQ(details.Total(), 415.0);
    EXPECT_DOUBLE_EQ(details.Price(), 41.5);

    // SoldAll takes the fifth input value, 40, as minus 40 shares and keeps the fetched price: -40
    // × 41.5 = -1660.
    EXPECT_EQ(details.SoldAll(), std::nullopt);
    EXPECT_DOUBLE_EQ(details.Shares(), -40.0);
    EXPECT_DOUBLE_EQ(details.Total(), -1660.0);
    EXPECT_DOUBLE_EQ(details.Price(), 41.5);

    // In euros the dollar total is shown in euros, and OK brings it back to dollars.
    details.CurrencyChosen(1);
    // In euros the fetched dollar total shows as -1660 × 0.8 = -1328, and Accept divides by 0.8
    // back to -1660.
    details.RetrieveCurrentPrice();
    EXPECT_DOUBLE_EQ(details.Total(), -1328.0);
    EXPECT_EQ(details.Accept(), std::nullopt);
    EXPECT_DOUBLE_EQ(details.Total(), -1660.0);

    // With a fifth input value of 0 there is nothing to sell, and SoldAll reports an error.
    PurchaseDetails nothingHeld = Open({"KO", 0, 0, DateTime{}, 0, -1});
    EXPECT_EQ(nothingHeld.SoldAll(), std::string("Please enter number of shares"));
}

} // namespace
} // namespace perennia
