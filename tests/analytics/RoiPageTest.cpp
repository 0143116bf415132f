/*
 * Tests the building of the ROI and dividend-increase tables from a workspace, and the ROI hint
 * text. A fixture pins the clock to 15 June 2024 and fills the holdings, purchase and dividend
 * datasets through Hold, Buy and Pay. It then runs BuildRoiPage or BuildIncreasePage and flattens
 * each row of the resulting dataset into one string, so a test compares a single vector. RoiHint
 * is checked on its own against a table of income, invested, first-payment and frequency cases.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <ListColumns.h>
#include <RoiPage.h>
#include <TestSupport.h>
#include <Text.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// A portfolio seen on 15 June 2024.
class RoiPageTest : public ::testing::Test
{
protected:
    // workspace_ is built from temp_.Path(), which works only because temp_ is declared before
    // workspace_ and so is constructed first. Reordering the member declarations would hand
    // workspace_ the path of a folder not yet made.
    RoiPageTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {}

    // Tax is a percentage: the KO test's 20 turns each payment into 0.8 of its gross.
    void Hold(const std::string &aTicker, double aCost, double aTax = 0, int64_t aFrequency = 4)
    {
        Add(workspace_.cds, {{"ticker", aTicker},
                             {"company_name", aTicker + " Inc"},
                             {"total_invested", aCost},
                             {"dividend_frequency", aFrequency},
                             {"tax", aTax}});
    }
    // A purchase carries only shares and a date, so the invested figures checked below come from
    // the holding's total_invested, not from prices paid.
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
    // The rows of cdsTotalReturns as "symbol name invested income earliest frequency".
    std::vector<std::string> RoiRows()
    {
        // The page is rebuilt on every call, so the rows reflect the datasets as they are at that
        // moment.
        BuildRoiPage({workspace_, myAssets_, clock_});
        std::vector<std::string> rows;
        Dataset &roi = workspace_.cdsTotalReturns;
        for (roi.First(); !roi.Eof(); roi.Next())
            rows.push_back(roi.AsString("symbol") + " " + roi.AsString("company_name") + " "
                           + FormatShortest(roi.AsFloat("invested")) + " "
                           + FormatShortest(roi.AsFloat("income")) + " "
                           + FormatIsoDate(roi.AsDate("earliest_dividend")) + " "
                           + std::to_string(roi.AsInteger("frequency")));
        return rows;
    }
    std::vector<std::string> IncreaseRows()
    {
        BuildIncreasePage({workspace_, myAssets_, clock_});
        std::vector<std::string> rows;
        Dataset &increases = workspace_.cdsIncreases;
        for (increases.First(); !increases.Eof(); increases.Next())
            rows.push_back(increases.AsString("symbol") + " " + FormatShortest(increases.AsFloat("yminus1"))
                           + " " + FormatShortest(increases.AsFloat("yminus2")));
        return rows;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    GridView myAssets_;
};

TEST_F(RoiPageTest, IncomeCountsPaidDividendsOnSharesHeldBeforeTheExDayLessTax)
{
    // Invested is the cost less the net income received: 1000 − 120 = 880.
    Hold("KO", 1000, 20);
    Buy("KO", 100, D(2023, 1, 10));
    Buy("KO", 100, D(2023, 9, 1));                        // on the ex-day: does not earn that payment
    Pay("KO", D(2022, 12, 1), D(2022, 12, 15), 1.0);      // before the purchase
    Pay("KO", D(2023, 3, 1), D(2023, 3, 15), 0.5);        // 100 shares
    Pay("KO", D(2023, 9, 1), D(2023, 9, 15), 0.5);        // still 100 shares
    Pay("KO", D(2024, 3, 1), D(2024, 3, 15), 0.25, true); // 200 shares, a special one counts
    Pay("KO", D(2024, 6, 1), D(2024, 6, 20), 0.5);        // not paid yet
    // (50 + 50 + 50) × 0.8 = 120 received, the oldest on 15 March 2023.
    EXPECT_EQ(RoiRows(), (std::vector<std::string>{"KO KO Inc 880 120 2023-03-15 4"}));
}

TEST_F(RoiPageTest, RowsFollowTheListWithoutCashOrFindText)
{
    // USD is left out as cash. RICH's 100 of income exceeds its cost of 50, and its invested shows
    // 0 rather than −50.
    Hold("KO", 1000);
    Hold("PEP", 500, 0, 12);
    Hold("USD", 700, 0, 0);
    Hold("RICH", 50);
    Buy("RICH", 10, D(2010, 1, 5));
    Pay("RICH", D(2012, 1, 2), D(2012, 1, 20), 10); // 100, more than the cost
    myAssets_.SetFindText("KO");
    // Without dividends: the whole cost is still invested and the first dividend is today.
    EXPECT_EQ(RoiRows(),
              (std::vector<std::string>{"KO KO Inc 1000 0 2024-06-15 4", "PEP PEP Inc 500 0 2024-06-15 12",
                                        "RICH RICH Inc 0 100 2012-01-20 4"}));
    // Building the page clears the list's find text, which is why PEP and RICH still appear
    // although "KO" was set.
    EXPECT_EQ(myAssets_.FindText(), "");
}

TEST_F(RoiPageTest, IncreaseSumsRegularDividendsPerShareOfTheTwoPreviousYears)
{
    Hold("KO", 1000);
    Hold("EUR", 300, 0, 0);
    Hold("NONE", 100);
    Pay("KO", D(2024, 2, 1), D(2024, 3, 1), 0.5); // this year
    Pay("KO", D(2023, 11, 1), D(2023, 12, 1), 0.46);
    Pay("KO", D(2023, 8, 1), D(2023, 9, 1), 0.46);
    Pay("KO", D(2023, 5, 1), D(2023, 6, 1), 1.5, true); // special: not part of it
    Pay("KO", D(2022, 12, 20), D(2023, 1, 10), 0.44);   // paid last year
    Pay("KO", D(2022, 8, 1), D(2022, 9, 1), 0.44);
    Pay("KO", D(2021, 8, 1), D(2021, 9, 1), 0.42); // three years back
    Pay("EUR", D(2023, 8, 1), D(2023, 9, 1), 1);
    // KO's previous year sums the regular payments paid in 2023, 0.46 + 0.46 + 0.44 = 1.36,
    // counting the one that went ex in 2022. The year before holds only 0.44. EUR is dropped, and
    // NONE, with no payments, shows 0 0.
    EXPECT_EQ(IncreaseRows(), (std::vector<std::string>{"KO 1.36 0.44", "NONE 0 0"}));
}

TEST(RoiHint, SaysHowMuchIsReturnedAndHowLongTheRestTakes)
{
    const Date today = D(2024, 6, 15);
    // ROI is income over income plus invested, so 100 / (100 + 900) gives 10 %. In the last case,
    // 10 / 100000 gives 0.01 % over ten years, so at that pace the remaining 99.99 % takes 99990
    // years. With no frequency, one month's 1 % leaves 99 months, which rounds to 8 years.
    const struct
    {
        const char *name;
        double income;
        double invested;
        Date earliest;
        int64_t frequency;
        const char *hint;
    } cases[] = {
        // 10 % in 10 months: 90 months to go, 7.5 years rounded to the even 8.
        {"years form", 100, 900, D(2023, 8, 15), 4,
         "Your ROI is: 10.00%, there are approximately 8 years left for 100%"},
        {"months form", 500, 500, D(2023, 12, 15), 4,
         "Your ROI is: 50.00%, there are approximately 6 months left for 100%"},
        {"dividends above the cost", 1200, 0, D(2020, 1, 1), 4, "Your ROI is 100%"},
        {"no dividend yet", 0, 1000, today, 4, "Your ROI is 0%"},
        // Less than a month: one month, the return spread over the four payments of a year: 0.25 %.
        {"first payment this month", 10, 990, D(2024, 6, 1), 4,
         "Your ROI is: 0.25%, there are approximately 33 years left for 100%"},
        {"first payment this month, no frequency", 10, 990, D(2024, 6, 1), 0,
         "Your ROI is: 1.00%, there are approximately 8 years left for 100%"},
        {"a very long wait", 10, 99990, D(2014, 6, 15), 4,
         "Your ROI is: 0.01%, there are approximately 99990 years left for 100%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoiHint(c.income, c.invested, c.earliest, c.frequency, today), c.hint);
    }
}

} // namespace
} // namespace perennia
