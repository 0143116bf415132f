#include <Calendar.h>
#include <GridView.h>
#include <ListColumns.h>
#include <Returns.h>
#include <SymbolIndexes.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <optional>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::D;

// The expected rates below were computed apart from this code, by a short Python script that finds the
// XIRR of the same flows by plain bisection of Σ c / (1 + r) ^ (days / 365), and for the time-weighted
// ones by multiplying out the sub-period factors by hand.

struct IrrCase
{
    const char *name;
    std::vector<CashFlow> flows;
    std::optional<double> rate;
};

TEST(SolveIrr, FindsTheRateOrSaysThereIsNone)
{
    const IrrCase cases[] = {
        {"spreadsheet's own example",
         {{D(2008, 1, 1), -10000},
          {D(2008, 3, 1), 2750},
          {D(2008, 10, 30), 4250},
          {D(2009, 2, 15), 3250},
          {D(2009, 4, 1), 2750}},
         0.3733625335188314},
        {"sale at a loss a year later", {{D(2021, 1, 1), -1000}, {D(2022, 1, 1), 800}}, -0.2},
        {"flows in any order", {{D(2022, 1, 1), 800}, {D(2021, 1, 1), -1000}}, -0.2},
        {"single flow", {{D(2021, 1, 1), -1000}}, std::nullopt},
        {"all paid in", {{D(2021, 1, 1), -1000}, {D(2022, 1, 1), -500}}, std::nullopt},
        {"all received", {{D(2021, 1, 1), 1000}, {D(2022, 1, 1), 500}}, std::nullopt},
        {"all on one day", {{D(2021, 1, 1), -1000}, {D(2021, 1, 1), 1100}}, std::nullopt},
        {"zero flows are no flows", {{D(2021, 1, 1), -1000}, {D(2022, 1, 1), 0}}, std::nullopt},
        // -100 + 250 v - 160 v² has no real root: the sum never changes sign.
        {"no rate solves it",
         {{D(2021, 1, 1), -100}, {D(2022, 1, 1), 250}, {D(2023, 1, 1), -160}},
         std::nullopt},
    };
    for (const IrrCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> rate = SolveIrr(c.flows);
        ASSERT_EQ(rate.has_value(), c.rate.has_value());
        if (c.rate) {
            EXPECT_NEAR(*rate, *c.rate, 1e-9);
        }
    }
}

TEST(SolveIrr, TakesTheRootNearestToZeroWhenThereAreTwo)
{
    // -100 + 230 v - 132 v² = 0 has v = 1/1.1 and v = 1/1.2: rates of 10 % and 20 %.
    const std::optional<double> rate
        = SolveIrr({{D(2021, 1, 1), -100}, {D(2022, 1, 1), 230}, {D(2023, 1, 1), -132}});
    ASSERT_TRUE(rate.has_value());
    EXPECT_NEAR(*rate, 0.1, 1e-6);
}

PositionHistory::Trade Trade(Date aDay, double aShares, double aTotal, double aCommission = 0)
{
    return {aDay, aShares, aTotal, aCommission};
}

// Bought 100 for 1000 with 10 commission, sold 40 at a loss for 320 with 5 commission, two dividends of
// 0.5 with 25 % withheld, 60 shares worth 9 today.
PositionHistory TradedHolding()
{
    PositionHistory position;
    position.symbol = "ABC";
    position.tax = 25;
    position.lastPrice = 9;
    position.trades = {Trade(D(2022, 3, 15), 100, 1000, 10), Trade(D(2023, 2, 1), -40, -320, 5)};
    position.payments = {{D(2023, 6, 1), D(2023, 6, 15), 0.5},
                         {D(2022, 9, 1), D(2022, 9, 15), 0.5},
                         {D(2024, 6, 1), D(2024, 7, 1), 0.5}}; // not paid yet
    return position;
}

TEST(Returns, MoneyWeightedCountsPurchasesSalesNetDividendsAndTodaysValue)
{
    const PositionHistory position = TradedHolding();
    const std::span<const PositionHistory> one(&position, 1);
    // Flows -1010, +37.5, +315, +22.5, +540 on their days.
    const std::optional<double> mwr = MoneyWeightedReturn(one, std::nullopt, D(2024, 6, 15));
    ASSERT_TRUE(mwr.has_value());
    EXPECT_NEAR(*mwr, -5.643554937789203, 1e-7);
    // (832.5 / 1010) × (562.5 / 480): the first sub-period ends with 800 less the sale's commission plus
    // 37.5 of dividends, the second starts from the 480 left and ends with 540 plus 22.5.
    const std::optional<double> twr = TimeWeightedReturn(one, std::nullopt, D(2024, 6, 15));
    ASSERT_TRUE(twr.has_value());
    EXPECT_NEAR(*twr, -3.4073329207920833, 1e-9);
}

TEST(Returns, PeriodWithoutFlowsStartsFromTheEstimatedValueAtItsStart)
{
    // Bought at 10 four years ago, 14 today: a year back the price on the line between them is 12.99795.
    PositionHistory position;
    position.symbol = "HLD";
    position.lastPrice = 14;
    position.trades = {Trade(D(2020, 6, 15), 100, 1000)};
    const std::span<const PositionHistory> one(&position, 1);
    const Date today = D(2024, 6, 15);
    EXPECT_NEAR(position.PriceOn(D(2023, 6, 15), today), 12.99794661190965, 1e-9);

    const std::optional<double> mwr
        = MoneyWeightedReturn(one, PeriodStart(ReturnPeriod::OneYear, today), today);
    const std::optional<double> twr
        = TimeWeightedReturn(one, PeriodStart(ReturnPeriod::OneYear, today), today);
    ASSERT_TRUE(mwr.has_value());
    ASSERT_TRUE(twr.has_value());
    EXPECT_NEAR(*mwr, 7.687467355817102, 1e-7);
    EXPECT_NEAR(*twr, 7.709320695102684, 1e-9);
}

TEST(Returns, NothingHeldInThePeriodHasNoResult)
{
    PositionHistory position;
    position.symbol = "OLD";
    position.lastPrice = 20;
    position.trades = {Trade(D(2019, 1, 10), 10, 100), Trade(D(2020, 1, 10), -10, -150)};
    const std::span<const PositionHistory> one(&position, 1);
    const Date today = D(2024, 6, 15);
    for (const ReturnPeriod period :
         {ReturnPeriod::ThisYear, ReturnPeriod::OneYear, ReturnPeriod::ThreeYears}) {
        SCOPED_TRACE(std::string(PeriodName(period)));
        EXPECT_FALSE(MoneyWeightedReturn(one, PeriodStart(period, today), today).has_value());
        EXPECT_FALSE(TimeWeightedReturn(one, PeriodStart(period, today), today).has_value());
    }
    // Over all of it: 100 in, 150 out a year later.
    const std::optional<double> all = MoneyWeightedReturn(one, std::nullopt, today);
    ASSERT_TRUE(all.has_value());
    EXPECT_NEAR(*all, 50, 1e-7);
    EXPECT_NEAR(TimeWeightedReturn(one, std::nullopt, today).value_or(0), 50, 1e-9);
}

TEST(Returns, SingleFlowHasNoResult)
{
    // A purchase today: the only flow in is matched by today's value on the same day.
    PositionHistory position;
    position.symbol = "NEW";
    position.lastPrice = 10;
    position.trades = {Trade(D(2024, 6, 15), 10, 100)};
    const std::span<const PositionHistory> one(&position, 1);
    EXPECT_FALSE(MoneyWeightedReturn(one, std::nullopt, D(2024, 6, 15)).has_value());
    EXPECT_FALSE(TimeWeightedReturn(one, std::nullopt, D(2024, 6, 15)).has_value());
}

TEST(Returns, DepositMidPeriodDoesNotMoveTheTimeWeightedReturn)
{
    const Date today = D(2024, 1, 2);
    // One holding: 100 at 10, another 100 at 12 half-way, 13.2 today: 20 % then 10 %.
    PositionHistory added;
    added.symbol = "ADD";
    added.lastPrice = 13.2;
    added.trades = {Trade(D(2023, 1, 2), 100, 1000), Trade(D(2023, 7, 3), 100, 1200)};
    EXPECT_NEAR(TimeWeightedReturn({&added, 1}, std::nullopt, today).value_or(0), 32, 1e-9);
    EXPECT_NEAR(MoneyWeightedReturn({&added, 1}, std::nullopt, today).value_or(0), 28.123759770370928, 1e-7);

    // A portfolio whose second holding is bought half-way: the first is valued on that day at the price
    // on the line between its purchase and today (11.5956), the sub-periods chain 1.159562 × 2420 / 2159.56.
    PositionHistory first;
    first.symbol = "AAA";
    first.lastPrice = 13.2;
    first.trades = {Trade(D(2023, 1, 2), 100, 1000)};
    PositionHistory second;
    second.symbol = "BBB";
    second.lastPrice = 22;
    second.trades = {Trade(D(2023, 7, 3), 50, 1000)};
    const std::vector<PositionHistory> both{first, second};
    EXPECT_NEAR(TimeWeightedReturn(both, std::nullopt, today).value_or(0), 29.940221252410424, 1e-9);
    EXPECT_NEAR(MoneyWeightedReturn(both, std::nullopt, today).value_or(0), 28.571557996264996, 1e-7);
}

TEST(Returns, ShortPositionHasNoTimeWeightedResult)
{
    PositionHistory position;
    position.symbol = "SHT";
    position.lastPrice = 8;
    position.trades = {Trade(D(2023, 1, 2), -100, -1000)};
    EXPECT_FALSE(TimeWeightedReturn({&position, 1}, std::nullopt, D(2024, 1, 2)).has_value());
}

TEST(Returns, PeriodsStartWhereTheirNamesSay)
{
    const struct
    {
        ReturnPeriod period;
        Date today;
        std::optional<Date> start;
    } cases[] = {
        {ReturnPeriod::ThisYear, D(2024, 6, 15), D(2024, 1, 1)},
        {ReturnPeriod::OneYear, D(2024, 6, 15), D(2023, 6, 15)},
        {ReturnPeriod::OneYear, D(2024, 2, 29), D(2023, 2, 28)},
        {ReturnPeriod::ThreeYears, D(2024, 6, 15), D(2021, 6, 15)},
        {ReturnPeriod::FiveYears, D(2024, 6, 15), D(2019, 6, 15)},
        {ReturnPeriod::All, D(2024, 6, 15), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(PeriodName(c.period)) + " " + FormatIsoDate(c.today));
        EXPECT_EQ(PeriodStart(c.period, c.today), c.start);
        EXPECT_EQ(ParsePeriodName(PeriodName(c.period)), c.period);
    }
    EXPECT_FALSE(ParsePeriodName("2y").has_value());
}

// Three holdings whose trades and dividends fall on both sides of the periods' starts, to pin what each
// period takes in. Today is 2024-06-15; the periods start 2024-01-01, 2023-06-15, 2021-06-15 and 2019-06-15.
// A: 100 bought at 10 with 10 commission on 2019-01-02, 40 sold at 10 with 5 commission on 2022-01-03,
//    0.25 a share paid in March 2020, June 2023 (its ex-day the day the 1-year period starts) and January
//    2024 (its ex-day in December); worth 10 all along.
// B: opened in the last year, 10 at 100 on 2023-07-03 and 10 more at 105 on 2024-01-01 (the day the year's
//    period starts), 2.5 a share in February 2024 less 20 % tax; 110 today.
// C: opened and closed inside three years, 50 at 20 on 2021-09-01 and sold at 22 a year later, 0.4 a share
//    in March 2022 in between.
std::vector<PositionHistory> PeriodsPortfolio()
{
    PositionHistory a;
    a.symbol = "A";
    a.lastPrice = 10;
    a.trades = {Trade(D(2019, 1, 2), 100, 1000, 10), Trade(D(2022, 1, 3), -40, -400, 5)};
    a.payments = {{D(2023, 12, 15), D(2024, 1, 12), 0.25},
                  {D(2023, 6, 15), D(2023, 6, 29), 0.25},
                  {D(2020, 3, 2), D(2020, 3, 16), 0.25}};
    PositionHistory b;
    b.symbol = "B";
    b.tax = 20;
    b.lastPrice = 110;
    b.trades = {Trade(D(2023, 7, 3), 10, 1000), Trade(D(2024, 1, 1), 10, 1050)};
    b.payments = {{D(2024, 2, 1), D(2024, 2, 15), 2.5}};
    PositionHistory c;
    c.symbol = "C";
    c.lastPrice = 25;
    c.trades = {Trade(D(2021, 9, 1), 50, 1000), Trade(D(2022, 9, 1), -50, -1100)};
    c.payments = {{D(2022, 3, 1), D(2022, 3, 15), 0.4}};
    return {a, b, c};
}

TEST(Returns, EachPeriodTakesTheTradesDividendsAndOpeningValueOfItsOwnRange)
{
    // The time-weighted ones multiplied out by hand: A over 5 years is 1020/1000 (the sale's commission
    // and the 2020 dividend) × 630/600 (two dividends of 15 on 600); over 3 years the 2020 dividend falls
    // before the start, 995/1000 × 630/600; over 1 year the dividend whose ex-day is the start is not
    // the period's, 615/600, and this year's only payment went ex last year, 600/600 (while the
    // money-weighted return counts it, paid this year). B's year chains 1050/1000 and 2240/2100 (20 shares at
    // 110 plus a net 40, over 1050 held and 1050 bought on the start day). The portfolio's year is 600/600 ×
    // 1665/1600 × 2840/2700; before it, C's shares are valued on the line from 20 to 22.
    const struct
    {
        ReturnPeriod period;
        const char *scope;
        std::optional<double> mwr;
        std::optional<double> twr;
    } cases[] = {
        {ReturnPeriod::ThisYear, "portfolio", 13.276767693997781, 5.185185185185185},
        {ReturnPeriod::ThisYear, "A", 5.714759052343743, 0.0},
        {ReturnPeriod::ThisYear, "B", 15.46803563355864, 6.666666666666667},
        {ReturnPeriod::ThisYear, "C", std::nullopt, std::nullopt},
        {ReturnPeriod::OneYear, "portfolio", 11.092981103663668, 9.458333333333334},
        {ReturnPeriod::OneYear, "A", 5.163908665644301, 2.5},
        {ReturnPeriod::OneYear, "B", 13.58273440580889, 12.0},
        {ReturnPeriod::OneYear, "C", std::nullopt, std::nullopt},
        {ReturnPeriod::ThreeYears, "portfolio", 7.4382264007324945, 19.81261861359127},
        {ReturnPeriod::ThreeYears, "A", 1.2238086488343012, 4.475},
        {ReturnPeriod::ThreeYears, "B", 13.58273440580889, 12.0},
        {ReturnPeriod::ThreeYears, "C", 12.109360793702827, 12.0},
        {ReturnPeriod::FiveYears, "portfolio", 5.365412567294292, 22.80793407893105},
        {ReturnPeriod::FiveYears, "A", 1.2419104763020106, 7.1},
        {ReturnPeriod::FiveYears, "C", 12.109360793702827, 12.0},
        {ReturnPeriod::All, "portfolio", 4.816439825668006, 21.592013939535693},
        {ReturnPeriod::All, "A", 0.8855874804646224, 6.03960396039604},
        {ReturnPeriod::All, "B", 13.58273440580889, 12.0},
    };
    const std::vector<PositionHistory> positions = PeriodsPortfolio();
    const Date today = D(2024, 6, 15);
    // All periods at once share the work of the longest: each table must come out as the period's own.
    const std::vector<ReturnsTable> together = ComputeReturns(positions, kReturnPeriods, today);
    ASSERT_EQ(together.size(), std::size(kReturnPeriods));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(PeriodName(c.period)) + " " + c.scope);
        const ReturnsTable alone = ComputeReturns(positions, c.period, today);
        const ReturnsTable &shared = together[static_cast<size_t>(
            std::find(std::begin(kReturnPeriods), std::end(kReturnPeriods), c.period)
            - std::begin(kReturnPeriods))];
        EXPECT_EQ(shared.period, c.period);
        for (const ReturnsTable *table : {&alone, &shared}) {
            ASSERT_EQ(table->rows.size(), 4u);
            const auto row = std::find_if(table->rows.begin(), table->rows.end(),
                                          [&](const ScopeReturns &aRow) { return aRow.scope == c.scope; });
            ASSERT_NE(row, table->rows.end());
            ASSERT_EQ(row->mwr.has_value(), c.mwr.has_value());
            ASSERT_EQ(row->twr.has_value(), c.twr.has_value());
            if (c.mwr) {
                EXPECT_NEAR(*row->mwr, *c.mwr, 1e-7);
            }
            if (c.twr) {
                EXPECT_NEAR(*row->twr, *c.twr, 1e-9);
            }
        }
        for (size_t i = 0; i < alone.rows.size(); ++i) {
            EXPECT_EQ(shared.rows[i].scope, alone.rows[i].scope);
            EXPECT_EQ(shared.rows[i].mwr, alone.rows[i].mwr); // to the last bit
            EXPECT_EQ(shared.rows[i].twr, alone.rows[i].twr);
        }
    }
}

// The table over a workspace: the shown holdings that are not cash, their transactions found by symbol
// without regard to case, and the portfolio line over those that have a price.
TEST(Returns, TableCoversTheShownHoldingsAndLeavesUnpricedOnesOutOfThePortfolio)
{
    test::TempFolder temp;
    Workspace workspace(temp.Path(), temp.Path());
    GridView myAssets(kPortfolioGrid);
    test::Add(workspace.cds, {{"ticker", std::string("KO")}, {"stocks", 100.0}, {"last_price", 13.2}});
    test::Add(workspace.cds, {{"ticker", std::string("NOPRICE")}, {"stocks", 10.0}});
    test::Add(workspace.cds, {{"ticker", std::string("USD")}, {"stocks", 1.0}, {"last_price", 500.0}});
    const auto buy = [&](const std::string &aSymbol, double aShares, double aTotal, Date aDay) {
        test::Add(workspace.cdsPurchaseHistory, {{"symbol", aSymbol},
                                                 {"shares", aShares},
                                                 {"total_price", aTotal},
                                                 {"commissions", 0.0},
                                                 {"buy_date", MakeDateTime(aDay, 10)}});
    };
    buy("ko", 100, 1000, D(2023, 1, 2));
    buy("NOPRICE", 10, 100, D(2023, 1, 2));
    buy("USD", 1, 500, D(2023, 1, 2));
    DividendIndex dividends(workspace.cdsDividendHistory);

    const std::vector<PositionHistory> positions = CollectPositions(workspace, myAssets, dividends);
    ASSERT_EQ(positions.size(), 2u);
    const ReturnsTable table = ComputeReturns(positions, ReturnPeriod::All, D(2024, 1, 2));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].scope, "portfolio");
    EXPECT_NEAR(table.rows[0].twr.value_or(0), 32, 1e-9);
    EXPECT_NEAR(table.rows[0].mwr.value_or(0), 32, 1e-7); // 365 days: one year of 32 %
    EXPECT_EQ(table.rows[1].scope, "KO");
    EXPECT_NEAR(table.rows[1].twr.value_or(0), 32, 1e-9);
    EXPECT_EQ(table.rows[2].scope, "NOPRICE");
    EXPECT_FALSE(table.rows[2].mwr.has_value());
    EXPECT_FALSE(table.rows[2].twr.has_value());
}

} // namespace
} // namespace perennia
