/*
 * Tests how the overview page is built and how the activity report is turned into cards, sums and
 * texts, each against a workspace in a temporary folder. The build fixture fixes the clock at 15
 * June 2024 09:00 and recalculates holding fields whenever the holdings dataset computes them. It
 * also replaces the activity-report generator with one that logs its run and inserts one KO
 * purchase row, and it logs every progress text, so each test can check the full order of build
 * steps. The card tests fill the activity report directly and check card order, texts, amount
 * formatting and the tax and commission totals. Free tests cover which symbols open a stock window
 * and how the last-import day is written.
 */
#include <ActivityCards.h>
#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <OverviewPage.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;
using ::testing::ElementsAre;

// The overview's build on 15 June 2024 as its progress window and activity cards see it.
class OverviewBuildStepsTest : public ::testing::Test
{
protected:
    // The clock is set to 09:00 on the fixture day. The workspace uses the temporary folder for
    // both of its paths.
    OverviewBuildStepsTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {
        // Derived holding fields are computed with an empty second argument each time the holdings
        // dataset asks for calculated fields, so the build reads filled-in values.
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
    }

    // Builds the page, recording the status texts; the activity step records where it ran and puts
    // one row into the activity list as the report would.
    OverviewPage Build()
    {
        // The converter returns the amount unchanged and ignores the date, currency and flag, so
        // the expected figures stay in the stored numbers.
        OverviewSources sources{
            workspace_, myAssets_,
            clock_,     [](double aAmount, DateTime, std::string_view, bool) { return aAmount; },
            "USD",      false,
            0,          0};
        // Each progress text is appended in call order, so a test can compare the complete
        // sequence of steps.
        sources.progress = [this](std::string_view aText) {
            steps_.emplace_back(aText);
        };
        // The report is emptied before the row is added, so it holds exactly one row however often
        // this runs; the tests rely on a count of 1.
        sources.generateActivityReport = [this] {
            steps_.emplace_back("(activity report)");
            workspace_.cdsActivityReport.EmptyDataset();
            Add(workspace_.cdsActivityReport, {{"Symbol", std::string("KO")},
                                               {"Activity", std::string("Purchased 10.00 shares")},
                                               {"ActivityDate", MakeDateTime(D(2024, 6, 1), 10)},
                                               {"Amount", 1007.0}});
        };
        return BuildOverviewPage(sources);
    }

    // This is declared before workspace_ because members are built in declaration order, and the
    // workspace constructor reads this folder's path.
    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    GridView myAssets_;
    // This holds the progress texts plus the "(activity report)" marker, in the order they
    // happened.
    std::vector<std::string> steps_;
};

// One KO holding of 100 shares has one dividend of 0.5, so the received figure is 100 × 0.5 = 50.
TEST_F(OverviewBuildStepsTest, ABuildNamesEachStepAndFillsTheActivityCardsFirst)
{
    Add(workspace_.cds, {{"ticker", std::string("KO")},
                         {"stocks", 100.0},
                         {"price_bought", 40.0},
                         {"dividend_frequency", int64_t{4}}});
    Add(workspace_.cdsPurchaseHistory,
        {{"symbol", std::string("KO")}, {"shares", 100.0}, {"buy_date", MakeDateTime(D(2020, 1, 2), 10)}});
    Add(workspace_.cdsDividendHistory, {{"ticker", std::string("KO")},
                                        {"ex_day", D(2024, 4, 25)},
                                        {"pay_day", D(2024, 5, 6)},
                                        {"amount", 0.5}});

    const OverviewPage page = Build();
    // The marker comes right after "Generating activity report", which shows the report is
    // generated inside that step and before any warnings or calculations.
    EXPECT_THAT(steps_, ElementsAre("Generating activity report", "(activity report)",
                                    "Generating dividends warnings/increases", "Collecting portfolio tickers",
                                    "Calculating dividends", "Calculating investments",
                                    "Calculating portfolio dividends growth"));
    EXPECT_EQ(workspace_.cdsActivityReport.RecordCount(), 1u);
    // The rest of the build is not disturbed by the step hooks.
    EXPECT_DOUBLE_EQ(page.figures.received, 50);
    EXPECT_EQ(workspace_.cdsInvestments.RecordCount(), 5u);
}

// With no holdings the build stops after the warnings step and skips the ticker, dividend,
// investment and growth steps, but the activity report is still filled.
TEST_F(OverviewBuildStepsTest, AnEmptyPortfolioStillListsTheActivityAndGoesStraightToTheEnd)
{
    Build();
    EXPECT_THAT(steps_, ElementsAre("Generating activity report", "(activity report)",
                                    "Generating dividends warnings/increases"));
    EXPECT_EQ(workspace_.cdsActivityReport.RecordCount(), 1u);
}

// No progress or report hook is set here, so the build must run without throwing when both are
// left empty.
TEST_F(OverviewBuildStepsTest, WithoutHooksTheBuildRunsAsBefore)
{
    Add(workspace_.cds, {{"ticker", std::string("KO")}, {"stocks", 10.0}, {"price_bought", 40.0}});
    EXPECT_NO_THROW(BuildOverviewPage(
        {workspace_, myAssets_, clock_,
         [](double aAmount, DateTime, std::string_view, bool) { return aAmount; }, "USD", false, 0, 0}));
    EXPECT_EQ(workspace_.cdsInvestments.RecordCount(), 5u);
}

class ActivityCardsTest : public ::testing::Test
{
protected:
    ActivityCardsTest()
        : workspace_(temp_.Path(), temp_.Path())
    {}

    // Every row is stamped at 15:00, and the card date shows only the day.
    void Row(const std::string &aSymbol, const std::string &aActivity, Date aDay, double aAmount)
    {
        Add(workspace_.cdsActivityReport, {{"Symbol", aSymbol},
                                           {"Activity", aActivity},
                                           {"ActivityDate", MakeDateTime(aDay, 15)},
                                           {"Amount", aAmount}});
    }

    test::TempFolder temp_;
    Workspace workspace_;
};

// The rows are added out of date order, and the cards must come out newest first.
TEST_F(ActivityCardsTest, CardsShowTheNewestDayFirstWithTheirTexts)
{
    // As the report lists them: transactions first, then the dividend days.
    Row("KO", "Purchased 10.00 shares", D(2024, 5, 20), 1007);
    Row("EUR", "Updated cash amount", D(2024, 6, 10), 500);
    Row("KO", "Ex day of 0.5$ (100.00 shares)", D(2024, 6, 1), 50);
    Row("KO", "Pay day of 0.5$ (100.00 shares)", D(2024, 6, 10), 50);

    // An empty display and format 0 give dd/mm/yyyy dates and dollar amounts with thousands
    // separators.
    const std::vector<ActivityCard> cards = ActivityCards(workspace_.cdsActivityReport, {}, 0);
    ASSERT_EQ(cards.size(), 4u);
    std::vector<std::string> order;
    for (const ActivityCard &card : cards)
        order.push_back(card.date + " " + card.symbol + " " + card.activity + " " + card.amount);
    // Both 10 June rows are expected in report order: the EUR row was added before the KO pay-day
    // row.
    EXPECT_THAT(order, ElementsAre("10/06/2024 EUR Updated cash amount $500.00",
                                   "10/06/2024 KO Pay day of 0.5$ (100.00 shares) $50.00",
                                   "01/06/2024 KO Ex day of 0.5$ (100.00 shares) $50.00",
                                   "20/05/2024 KO Purchased 10.00 shares $1,007.00"));
    // A cash update opens no stock window; a stock's card does.
    EXPECT_FALSE(cards[0].opensStock);
    EXPECT_TRUE(cards[1].opensStock);
}

// The converter would halve the amount, but every expected text shows 1,234.50, so cards never
// apply the display's converter.
TEST_F(ActivityCardsTest, TheAmountTakesTheDashboardSignWithoutConversion)
{
    // A cash row of euros still shows the dashboard's sign: the card follows its area, not the row.
    Row("EUR", "Updated cash amount", D(2024, 6, 10), 1234.5);
    const AmountConverter halve = [](double aAmount, DateTime, std::string_view, bool) {
        return aAmount / 2;
    };
    // The currency index picks the symbol: 0 and 6 give $, 1 €, 2 £, 3 ₪, 4 C, 5 ¥. With hideCents
    // set, 1234.5 is shown as 1,234.
    const struct
    {
        int currency;
        bool hideCents;
        std::string amount;
    } cases[] = {
        {0, false, "$1,234.50"}, {1, false, "€1,234.50"}, {2, false, "£1,234.50"}, {3, false, "₪1,234.50"},
        {4, false, "C1,234.50"}, {5, true, "¥1,234"},     {6, false, "$1,234.50"}, {1, true, "€1,234"},
    };
    for (const auto &c : cases) {
        const MoneyDisplay display{c.hideCents, c.currency, halve, D(2024, 6, 14)};
        const std::vector<ActivityCard> cards = ActivityCards(workspace_.cdsActivityReport, display, 0);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].amount, c.amount) << "currency " << c.currency << " hide cents " << c.hideCents;
    }
}

// A row without a tax or commissions field adds nothing to that total. Commissions come to 7 + 7 =
// 14, and tax is only the pay day's 12.5.
TEST_F(ActivityCardsTest, TheReportFooterSumsTaxAndCommissionsOverEveryRow)
{
    Dataset &report = workspace_.cdsActivityReport;
    const auto row = [&report](const char *aActivity, test::Fields aMore) {
        aMore["Symbol"] = std::string("KO");
        aMore["Activity"] = std::string(aActivity);
        aMore["ActivityDate"] = MakeDateTime(D(2024, 6, 1), 15);
        Add(report, aMore);
    };
    row("Purchased 10.00 shares", {{"Amount", 1007.0}, {"commissions", 7.0}});
    row("Ex day of 0.5$ (100.00 shares)", {{"Amount", 50.0}});
    row("Pay day of 0.5$ (100.00 shares)", {{"Amount", 50.0}, {"tax", 12.5}});
    row("Sold 5.00 shares", {{"Amount", 593.0}, {"commissions", 7.0}});
    const ActivityReportSums sums = SumActivityReport(report);
    EXPECT_DOUBLE_EQ(sums.tax, 12.5);
    EXPECT_DOUBLE_EQ(sums.commissions, 14);

    // An empty report must give zero for both totals.
    report.EmptyDataset();
    const ActivityReportSums none = SumActivityReport(report);
    EXPECT_EQ(none.tax, 0);
    EXPECT_EQ(none.commissions, 0);
}

// Only bare currency codes, in any letter case, and the empty string keep the stock window closed.
TEST(ActivityRowOpensStockTest, EveryRowButACurrencyCodeOpensTheStockWindow)
{
    const struct
    {
        const char *symbol;
        bool opens;
    } cases[] = {
        {"KO", true},
        {"LON:VOD", true},
        {"TLV:TEVA", true},
        {"EUR", false},
        {"usd", false},
        {"JPY", false},
        {"CAD", false},
        {"", false},
        // A symbol that merely ends in a code is a stock of its own in the report.
        {"XUSD", true},
    };
    // "XUSD" opens the window, which shows the symbol is compared whole and not by its ending.
    for (const auto &c : cases)
        EXPECT_EQ(ActivityRowOpensStock(c.symbol), c.opens) << c.symbol;
}

// Format 0 writes dd/mm/yyyy, 1 writes mm/dd/yyyy and 2 writes yyyy/mm/dd. A settings day count of
// zero or below gives N/A, and count 1 is 31/12/1899.
TEST(LastImportTextTest, TheDayOfTheLastImportOrNA)
{
    const struct
    {
        Date day;
        int format;
        std::string text;
    } cases[] = {
        {D(2024, 3, 5), 0, "Last imported on 05/03/2024"},
        {D(2024, 3, 5), 1, "Last imported on 03/05/2024"},
        {D(2024, 3, 5), 2, "Last imported on 2024/03/05"},
        {DateFromSettingsDays(0), 0, "Last imported on N/A"},
        {DateFromSettingsDays(-3), 0, "Last imported on N/A"},
        {DateFromSettingsDays(1), 0, "Last imported on 31/12/1899"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LastImportText(c.day, c.format), c.text);
}

} // namespace
} // namespace perennia
