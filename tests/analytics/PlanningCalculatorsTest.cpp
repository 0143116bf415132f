/*
 * Tests the planning calculators over a workspace portfolio: the current-value label of the
 * time-to-freedom picker and reading its number back, time to freedom in worth and income modes
 * with growth, progress and cancelling, portfolio balancing by stock, yield and tag, when a
 * purchase can be afforded from dollar cash and the dividends to come, and the years and yearly
 * dividends of the dividend list. Holdings, cash, purchases and dividends are added through
 * fixture helpers. Sources hands each calculator the workspace, grid, clock and a converter that
 * logs every day it is asked for, so tests check both amounts and conversion dates.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <ListColumns.h>
#include <PlanningCalculators.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// A portfolio seen on 15 June 2024 at 09:00. Dollars convert into every other currency at a rate of 2, and
// the days conversions are asked for are noted.
class PlanningCalculatorsTest : public ::testing::Test
{
protected:
    // The clock stays at 15 June 2024, 09:00, and holding fields are derived by
    // CalculateHoldingFields.
    PlanningCalculatorsTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
    {
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
    }

    // Bought and last price are the same, so a holding is worth stocks × aPrice with no gain; an
    // empty aTag is stored as a null value.
    void Hold(const std::string &aTicker, double aStocks, double aPrice, int64_t aFrequency = 4,
              double aTax = 0, Value aYield = {}, const std::string &aTag = {})
    {
        Add(workspace_.cds, {{"ticker", aTicker},
                             {"company_name", aTicker + " Inc"},
                             {"stocks", aStocks},
                             {"price_bought", aPrice},
                             {"last_price", aPrice},
                             {"dividend_frequency", aFrequency},
                             {"tax", aTax},
                             {"dividend_yield", aYield},
                             {"tag", aTag.empty() ? Value() : Value(aTag)}});
    }
    // A cash row is one unit priced at aAmount, with stock type 3 and industry Cash; company_name
    // holds its purpose, which decides whether it is the dollar balance.
    void HoldCash(const std::string &aTicker, const std::string &aPurpose, double aAmount)
    {
        Add(workspace_.cds, {{"ticker", aTicker},
                             {"company_name", aPurpose},
                             {"industry", std::string("Cash")},
                             {"stock_type", int64_t{3}},
                             {"stocks", 1.0},
                             {"price_bought", aAmount},
                             {"last_price", aAmount}});
    }
    // The buy is stamped at 10:00 on its day.
    void Buy(const std::string &aSymbol, double aShares, Date aWhen)
    {
        Add(workspace_.cdsPurchaseHistory,
            {{"symbol", aSymbol}, {"shares", aShares}, {"buy_date", MakeDateTime(aWhen, 10)}});
    }
    void Pay(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount, bool aSpecial = false)
    {
        Add(workspace_.cdsDividendHistory, {{"ticker", aTicker},
                                            {"ex_day", aExDay},
                                            {"pay_day", aPayDay},
                                            {"amount", aAmount},
                                            {"special", aSpecial}});
    }
    // A quarterly holding of 100 shares taxed 25 % whose last regular dividend, 0.50, was paid last month:
    // 37.50 net comes in August, November, February, May...
    void HoldQuarterlyPaidLastMonth()
    {
        Hold("KO", 100, 60, 4, 25);
        Buy("KO", 100, D(2020, 1, 2));
        Pay("KO", D(2024, 2, 1), D(2024, 2, 10), 0.5);
        Pay("KO", D(2024, 5, 1), D(2024, 5, 10), 0.5);
        Pay("KO", D(2024, 5, 20), D(2024, 5, 30), 2.0, true); // special: never projected
    }
    CalculatorSources Sources()
    {
        // The converter leaves USD unchanged, doubles every other code and records the date of
        // each request in days_.
        return {workspace_, myAssets_, clock_,
                [this](double aAmount, DateTime aDay, std::string_view aCode, bool) {
                    days_.push_back(DateOf(aDay));
                    return aCode == "USD" ? aAmount : aAmount * 2;
                }};
    }
    std::vector<std::string> Lines(BalanceMode aMode)
    {
        std::vector<std::string> lines;
        // Each line reads "name action amount" with the amount in its shortest form, e.g. "A Sell
        // 34".
        for (const BalanceLine &line : RunPortfolioBalance(Sources(), aMode).lines)
            lines.push_back(line.name + " " + line.action + " " + FormatShortest(line.amount));
        return lines;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    const GridView myAssets_{kPortfolioGrid};
    // Cleared by the tests that check which days were converted.
    std::vector<Date> days_;
};

TEST_F(PlanningCalculatorsTest, CurrentValueLabelShowsWorthOrMonthlyIncomeInThePickersCurrency)
{
    // A is worth 100 × 10 = 1000 and B 50 × 60.125 = 3006.25, together 4006.25.
    Hold("A", 100, 10);
    Hold("B", 50, 60.125);
    HoldCash("USD", "US Dollar", 700); // cash adds nothing to the market value total
    struct Case
    {
        FreedomMode mode;
        double next365;
        int currency;
        bool hideCents;
        const char *label;
        double value;
    };
    // Currency 0 is dollars, left as they are; 1 and 5 are converted at 2. Income mode shows
    // next365 per month: 12030 / 12 = 1002.50. hideCents drops the cents from the label only.
    const Case cases[] = {
        {FreedomMode::Worth, 0, 0, false, "Current Worth: $4,006.25", 4006.25},
        {FreedomMode::Worth, 0, 0, true, "Current Worth: $4,006", 4006.25},
        {FreedomMode::Worth, 0, 1, false, "Current Worth: €8,012.50", 8012.5},
        {FreedomMode::Income, 12'030, 0, false, "Current Income (m): $1,002.50", 1002.5},
        {FreedomMode::Income, 12'030, 5, false, "Current Income (m): ¥2,005.00", 2005},
    };
    for (const Case &c : cases) {
        days_.clear();
        const FreedomCurrent current
            = TimeToFreedomCurrent(Sources(), c.mode, c.next365, c.currency, c.hideCents);
        EXPECT_EQ(current.label, c.label);
        EXPECT_DOUBLE_EQ(current.value, c.value) << c.label;
        EXPECT_TRUE(current.message.empty());
        // Each call converts once, dollars included, at the rate of the day before the clock's
        // day.
        ASSERT_EQ(days_.size(), 1u);
        EXPECT_EQ(days_[0], D(2024, 6, 14)) << "converted at yesterday's rate";
    }
    // Income mode with next365 at 0 gives only a message.
    const FreedomCurrent income = TimeToFreedomCurrent(Sources(), FreedomMode::Income, 0, 0, false);
    EXPECT_EQ(income.message, "Please move to dashboard in order to initialize data for this calculation");
    EXPECT_EQ(income.label, "");
}

TEST_F(PlanningCalculatorsTest, CurrentLabelValueReadsTheNumberAfterTheSign)
{
    const std::pair<const char *, double> cases[] = {
        {"Current Worth: $4,006.25", 4006.25},
        {"Current Worth: €8,012", 8012},
        {"Current Income (m): ¥-1,234.50", -1234.5},
        {"Current Worth: ₪0.00", 0},
        {"Current Worth", 0},
    };
    // The number is read after the currency sign, with its thousands separators dropped and its
    // sign kept; a label without one reads 0.
    for (const auto &[label, value] : cases)
        EXPECT_DOUBLE_EQ(CurrentLabelValue(label), value) << label;
}

TEST_F(PlanningCalculatorsTest, TimeToFreedomMessagesAndTheFreeCase)
{
    test::ScriptedInteraction interaction;
    // Fields run mode, current, target, growth, currency: current 120000 is already above target
    // 100000.
    TimeToFreedomInput input{FreedomMode::Worth, 120'000, 100'000, 0, 0};
    CalculatorResult result = RunTimeToFreedom(Sources(), input, &interaction);
    // With no holdings the calculator stops with a message and no result.
    EXPECT_EQ(result.message, "First add at least one stock to your portfolio");
    EXPECT_FALSE(result.result);

    Hold("A", 100, 10);
    result = RunTimeToFreedom(Sources(), input, &interaction);
    EXPECT_EQ(result.result, "You are free!!!");
    // The progress window is closed again even when the answer comes at once.
    EXPECT_FALSE(interaction.progressVisible);

    input.target = 130'000; // not free, and no dividend recorded at all
    result = RunTimeToFreedom(Sources(), input, &interaction);
    EXPECT_EQ(result.message, "No dividends to calculate");
    EXPECT_FALSE(result.result);
    EXPECT_FALSE(interaction.progressVisible);
}

TEST_F(PlanningCalculatorsTest, IncomeModeGrowsTheMonthlyIncomeOnceAYear)
{
    const std::string kOpening = "Calculating your time to freedom...";
    Hold("A", 100, 10);
    Pay("A", D(2024, 5, 1), D(2024, 5, 10), 0.5);
    struct Case
    {
        double current;
        double target;
        double growth;
        int currency;
        const char *result;
        std::vector<std::string> progress;
    };
    // At 10 % a year 1000 becomes 1100 after 12 months and 1210 after 24, first reaching 1200
    // then. A target equal to the current income still takes one year's step. At 5 % the 1050
    // after a year clears 1049.99. Currency 1 writes its sign after the amount.
    const Case cases[] = {
        {1000,
         1200,
         10,
         0,
         "24 months / 2 years",
         {kOpening, "12 months from now you will have 1,100.00$",
          "24 months from now you will have 1,210.00$"}},
        {1000, 1000, 10, 1, "12 months / 1 years", {kOpening, "12 months from now you will have 1,100.00€"}},
        {1000,
         1049.99,
         5,
         0,
         "12 months / 1 years",
         {kOpening, "12 months from now you will have 1,050.00$"}},
    };
    for (const Case &c : cases) {
        test::ScriptedInteraction interaction;
        const CalculatorResult result = RunTimeToFreedom(
            Sources(), {FreedomMode::Income, c.current, c.target, c.growth, c.currency}, &interaction);
        EXPECT_EQ(result.result, c.result);
        EXPECT_EQ(interaction.progressTexts, c.progress) << c.result;
        EXPECT_FALSE(interaction.progressVisible);
    }
    // Without growth the income never reaches the target: the run gives up rather than spin for ever.
    const CalculatorResult never
        = RunTimeToFreedom(Sources(), {FreedomMode::Income, 1000, 1200, 0, 0}, nullptr);
    EXPECT_EQ(never.result, "Not within 100 years");
}

TEST_F(PlanningCalculatorsTest, WorthModeAddsProjectedPaymentsGrownForEachWholeYearAhead)
{
    HoldQuarterlyPaidLastMonth();
    struct Case
    {
        double current;
        double target;
        double growth;
        const char *result;
        double amount;
    };
    // Years are the months divided by 12, to two places: 8 / 12 = 0.67. Case 1 is 1000 + 3 × 37.50
    // = 1112.50. Without growth, 150 + 37.50 = 187.50 misses 188 in August 2025, and November
    // makes 225 at month 17.
    const Case cases[] = {
        // 37.50 in August (month 2), November (5), February (8).
        {1000, 1100, 0, "8 months / 0.67 years", 1112.5},
        // Four payments before June 2025 make 150; August 2025 is the first a whole year ahead.
        {0, 188, 10, "14 months / 1.17 years", 191.25},
        {0, 188, 0, "17 months / 1.42 years", 225},
        {0, 0, 10, "0 months / 0 years", 0},
    };
    for (const Case &c : cases) {
        const CalculatorResult result
            = RunTimeToFreedom(Sources(), {FreedomMode::Worth, c.current, c.target, c.growth, 0}, nullptr);
        EXPECT_EQ(result.result, c.result);
        EXPECT_DOUBLE_EQ(result.amount, c.amount) << c.result;
    }
    // In another currency each payment converts at its own month's first day.
    days_.clear();
    // Target 100 in currency 1: each 37.50 becomes 75, so August and November make 150 at month 5.
    const CalculatorResult euros = RunTimeToFreedom(Sources(), {FreedomMode::Worth, 0, 100, 0, 1}, nullptr);
    EXPECT_EQ(euros.result, "5 months / 0.42 years");
    EXPECT_DOUBLE_EQ(euros.amount, 150);
    // Only the payments counted are converted, each on the first day of its month.
    EXPECT_EQ(days_, (std::vector<Date>{D(2024, 8, 1), D(2024, 11, 1)}));
}

TEST_F(PlanningCalculatorsTest, AnnouncedPaymentsCountOnceInTheirMonth)
{
    // 100 shares and a 1.00 dividend give 100 a payment, so a target of 150 needs two payments;
    // June counts as month 0.
    Hold("T", 100, 20, 4);
    Buy("T", 100, D(2021, 1, 4));
    struct Case
    {
        Date exDay;
        Date payDay;
        const char *result;
    };
    const Case cases[] = {
        // Paid later this month: 100 in the first month, and its projection in September.
        {D(2024, 6, 5), D(2024, 6, 25), "3 months / 0.25 years"},
        // Announced for next month: only its projection counts, then October.
        {D(2024, 7, 5), D(2024, 7, 20), "4 months / 0.33 years"},
        // Paid earlier this month: already received, so only its projections count, September and December.
        {D(2024, 6, 1), D(2024, 6, 10), "6 months / 0.5 years"},
    };
    for (const Case &c : cases) {
        // Each case starts from a history holding only its own payment.
        workspace_.cdsDividendHistory.EmptyDataset();
        Pay("T", c.exDay, c.payDay, 1.0);
        const CalculatorResult result
            = RunTimeToFreedom(Sources(), {FreedomMode::Worth, 0, 150, 0, 0}, nullptr);
        EXPECT_EQ(result.result, c.result) << FormatIsoDate(c.payDay);
    }
}

TEST_F(PlanningCalculatorsTest, CancellingLeavesNoResultAndClosesTheProgressWindow)
{
    HoldQuarterlyPaidLastMonth();
    test::ScriptedInteraction interaction;
    // cancelProgress has the scripted interaction cancel the run.
    interaction.cancelProgress = true;
    for (const FreedomMode mode : {FreedomMode::Worth, FreedomMode::Income}) {
        const CalculatorResult result = RunTimeToFreedom(Sources(), {mode, 10, 1000, 10, 0}, &interaction);
        EXPECT_FALSE(result.result);
        EXPECT_TRUE(result.message.empty());
        EXPECT_FALSE(interaction.progressVisible);
    }
}

TEST_F(PlanningCalculatorsTest, WorthModeWithoutIncomeGivesUp)
{
    Hold("A", 100, 10, 0); // frequency "N/A": nothing is projected
    Pay("A", D(2024, 5, 1), D(2024, 5, 10), 0.5);
    const CalculatorResult result
        = RunTimeToFreedom(Sources(), {FreedomMode::Worth, 10, 1000, 10, 0}, nullptr);
    // No income ever arrives, so the target is never reached and the search stops at 100 years.
    EXPECT_EQ(result.result, "Not within 100 years");
}

TEST_F(PlanningCalculatorsTest, BalanceByStockMakesHoldingsEqualInValue)
{
    EXPECT_EQ(RunPortfolioBalance(Sources(), BalanceMode::Stock).message,
              "First add at least one stock to your portfolio");
    Hold("b", 100, 10);                // 1000
    Hold("A", 100, 30);                // 3000
    HoldCash("USD", "US Dollar", 500); // left out: counts neither in the total nor as a holding
    // Each should be worth 2000: buy 100 of b; sell 33.33 of A, so 34.
    EXPECT_EQ(Lines(BalanceMode::Stock), (std::vector<std::string>{"A Sell 34", "b Buy 100"}));
    Hold("N", 10, 0); // no price: cannot be turned into shares
    // Now each should be worth 4000 / 3.
    EXPECT_EQ(Lines(BalanceMode::Stock), (std::vector<std::string>{"A Sell 56", "b Buy 33", "N No price 0"}));
}

TEST_F(PlanningCalculatorsTest, BalanceByYieldAndByTag)
{
    Hold("A", 100, 10, 4, 0, Value(3.0), "Growth"); // 1000
    Hold("B", 100, 30, 4, 0, Value(1.0), "Income"); // 3000
    Hold("C", 10, 5.05, 4, 0, Value(), "Income");   // 50.50, no yield
    // Cash, even with a yield of 0 and a tag, has no part in either.
    Add(workspace_.cds, {{"ticker", std::string("EUR")},
                         {"company_name", std::string("Euro")},
                         {"industry", std::string("Cash")},
                         {"stocks", 1.0},
                         {"last_price", 800.0},
                         {"dividend_yield", 0.0},
                         {"tag", std::string("Income")}});
    // Yield: B = 4, total 4050.50; A should be worth 3037.875 (+203.79 shares), B 1012.625 (-66.25 shares).
    EXPECT_EQ(Lines(BalanceMode::Yield), (std::vector<std::string>{"A Buy 203", "B Sell 67"}));

    // Tag: each of two tags should hold 2025.25: Growth has 1000, Income 3050.50 (its cash no part of it).
    EXPECT_EQ(Lines(BalanceMode::Tag), (std::vector<std::string>{"Growth Buy 1025", "Income Sell 1026"}));
}

TEST_F(PlanningCalculatorsTest, WhenCanIPurchaseCountsTheDollarCashAndTheDividendsToCome)
{
    HoldQuarterlyPaidLastMonth();
    HoldCash("USD", "Savings", 5000); // another purpose: not the dollar balance
    // The only dollar cash row has another purpose, so there is no dollar balance.
    EXPECT_EQ(RunWhenCanIPurchase(Sources(), 100).result, "No USD in portfolio");
    // Written in lower case, this row still counts as the dollar balance of 1000.
    HoldCash("usd", "us dollar", 1000);
    struct Case
    {
        double amount;
        const char *result;
    };
    // An amount below the balance is enough at once; an amount equal to it is reached in month 0.
    // 1100 needs August, November and February: 1000 + 3 × 37.50 = 1112.50 at month 8. 1037.50
    // needs only August's, at month 2.
    const Case cases[] = {
        {500, "You have enough"},
        {1100, "8mo (1,112.50$)"},
        {1000, "0mo (1,000.00$)"},
        {1037.5, "2mo (1,037.50$)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunWhenCanIPurchase(Sources(), c.amount).result, c.result) << c.amount;
    EXPECT_TRUE(days_.empty()) << "the purchase stays in dollars";

    workspace_.cdsDividendHistory.EmptyDataset();
    // With no dividend history nothing comes in, so 1100 is never reached.
    EXPECT_EQ(RunWhenCanIPurchase(Sources(), 1100).result, "Not within 100 years");
}

TEST_F(PlanningCalculatorsTest, DividendYearsRunFromTheOldestTransactionToThisYear)
{
    // With no transactions only the current year is listed.
    EXPECT_EQ(DividendYears(Sources()), std::vector<int>{2024});
    Buy("KO", 10, D(2022, 3, 1));
    Buy("PEP", 10, D(2021, 12, 31));
    // The years run from the oldest buy's year, 2021, through 2024, whatever the symbol.
    EXPECT_EQ(DividendYears(Sources()), (std::vector<int>{2021, 2022, 2023, 2024}));
}

TEST_F(PlanningCalculatorsTest, DividendsForYearCountSharesHeldAtEachExDay)
{
    Hold("KO", 100, 60, 4, 25);
    Buy("KO", 100, D(2020, 1, 2));
    Buy("KO", 20, D(2023, 3, 1));                    // bought on the ex-day: not entitled to that payment
    Pay("KO", D(2022, 12, 1), D(2022, 12, 15), 0.5); // paid the year before
    Pay("KO", D(2022, 12, 28), D(2023, 1, 15), 0.5); // 100 x 0.5 x 0.75 = 37.50
    Pay("KO", D(2023, 3, 1), D(2023, 3, 15), 0.5);   // 37.50
    Pay("KO", D(2023, 6, 1), D(2023, 6, 15), 0.5);   // 120 x 0.5 x 0.75 = 45
    // Sold in 2023 and no longer held: what it paid while held counts gross.
    Buy("XOM", 50, D(2022, 1, 10));
    Buy("XOM", -50, D(2023, 8, 1));
    Pay("XOM", D(2023, 5, 10), D(2023, 6, 10), 0.9); // 45
    Pay("XOM", D(2023, 8, 10), D(2023, 9, 10), 0.9); // no shares then
    Pay("MO", D(2023, 8, 10), D(2023, 9, 10), 0.9);  // never held
    // Years go by pay day: the December 2022 ex-day paid in January 2023 counts in 2023. 2023 adds
    // 37.50 + 37.50 + 45 + 45 = 165; nothing is paid in 2024.
    const std::pair<int, double> dollars[] = {{2022, 37.5}, {2023, 165}, {2024, 0}};
    for (const auto &[year, amount] : dollars)
        EXPECT_DOUBLE_EQ(DividendsForYear(Sources(), year, 0), amount) << year;
    days_.clear();
    // Currency 2 doubles the year's total, 165 × 2, with a single conversion at yesterday's rate.
    EXPECT_DOUBLE_EQ(DividendsForYear(Sources(), 2023, 2), 330);
    EXPECT_EQ(days_, std::vector<Date>{D(2024, 6, 14)});
}

} // namespace
} // namespace perennia
