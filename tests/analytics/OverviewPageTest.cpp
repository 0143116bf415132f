/*
 * Tests how the overview page is built from a workspace's holdings, purchase history and dividend
 * history: the dividend figures for past, current and coming years, the investments dataset, the
 * warning, increase and expected-increase lists, the dividends projection dataset and the reading
 * of list lines. The fixture fills the workspace's datasets through small helpers. It builds with
 * a converter that multiplies by rate_, so a doubled figure shows it was converted. PlainBuild
 * recomputes the figures and lists by a direct walk of every row. A random test checks the real
 * build against it, with and without kept indexes and with a filter left on the history.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <NumberFormat.h>
#include <OverviewPage.h>
#include <Schema.h>
#include <SymbolIndexes.h>
#include <TestSupport.h>
#include <Text.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// A portfolio seen on 15 June 2024 with every holding shown in My Assets; amounts are converted at a
// flat rate so that a figure left in dollars shows.
class OverviewPageTest : public ::testing::Test
{
protected:
    // The clock stays at 15 June 2024, 09:00, so every date in these tests is read against that
    // day.
    OverviewPageTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {
        // Each holdings row gets its derived fields from CalculateHoldingFields whenever the
        // dataset calculates them.
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
    }

    // aTax is a percentage withheld: PlainBuild nets amounts by (100 - tax) / 100, so 25 keeps
    // three quarters. aFrequency is the number of payments a year; PlainBuild projects only from a
    // positive one.
    void Hold(const std::string &aTicker, double aStocks, int64_t aFrequency, double aTax = 0)
    {
        Add(workspace_.cds,
            {{"ticker", aTicker}, {"stocks", aStocks}, {"dividend_frequency", aFrequency}, {"tax", aTax}});
    }
    void Buy(const std::string &aSymbol, double aShares, Date aWhen)
    {
        // The buy is stamped at 10:00 on its day, while PlainBuild counts shares at the ex-day
        // taken with no hour.
        Add(workspace_.cdsPurchaseHistory,
            {{"symbol", aSymbol}, {"shares", aShares}, {"buy_date", MakeDateTime(aWhen, 10)}});
    }
    void Pay(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount, bool aSpecial = false,
             double aIncrease = 0)
    {
        // aIncrease is the percentage change from the previous dividend, negative for a decrease;
        // it feeds the increase, decrease and expected-increase lines.
        Add(workspace_.cdsDividendHistory, {{"ticker", aTicker},
                                            {"ex_day", aExDay},
                                            {"pay_day", aPayDay},
                                            {"amount", aAmount},
                                            {"special", aSpecial},
                                            {"increase", aIncrease}});
    }
    // With aDividends and aTransactions, the build uses those indexes as the program's kept ones.
    OverviewPage Build(bool aGross = false, DividendIndex *aDividends = nullptr,
                       TransactionIndex *aTransactions = nullptr)
    {
        // rate_ is copied when the page is built, so the converter uses whatever rate the test set
        // beforehand; it ignores the day, currency code and flag and only multiplies.
        const double rate = rate_;
        OverviewSources sources{
            workspace_, myAssets_,
            clock_,     [rate](double aAmount, DateTime, std::string_view, bool) { return aAmount * rate; },
            "EUR",      aGross,
            0,          0,
            aDividends};
        sources.transactions = aTransactions;
        return BuildOverviewPage(sources);
    }

    // temp_ is declared before workspace_, and members are constructed in declaration order, so
    // the folder exists when workspace_ is given its path.
    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    GridView myAssets_;
    // At 1 a conversion leaves amounts unchanged, so figures read in dollars unless a test raises
    // the rate.
    double rate_ = 1;
};

TEST_F(OverviewPageTest, ProjectsAQuarterlyHoldingFromItsLastRegularDividend)
{
    Hold("KO", 100, 4, 25);
    Buy("KO", 100, D(2020, 1, 2));
    for (int month : {2, 5, 8, 11})
        Pay("KO", D(2023, month, 1), D(2023, month, 6), 0.25);
    // This newest regular payment, 0.50 a share, is the base of every projection; with 100 shares
    // at 75 % it gives 37.50.
    Pay("KO", D(2024, 4, 25), D(2024, 5, 6), 0.5);

    const OverviewFigures f = Build().figures;
    // Net 37.50 a payment: the one of May is received; 6 August and 6 November 2024 and 6 February,
    // 6 May, 6 August and 6 November 2025 are projected with today's shares.
    EXPECT_DOUBLE_EQ(f.received, 4 * 18.75 + 37.5);
    // The four 2023 payments, each 0.25 × 100 × 0.75 = 18.75.
    EXPECT_DOUBLE_EQ(f.lastYear, 75);
    EXPECT_DOUBLE_EQ(f.twoYearsAgo, 0);
    EXPECT_DOUBLE_EQ(f.thisYear, 3 * 37.5);
    // Only the projected 6 August and 6 November payments remain after 15 June.
    EXPECT_DOUBLE_EQ(f.tilEoy, 2 * 37.5);
    EXPECT_DOUBLE_EQ(f.next365, 4 * 37.5);
    // Next year holds the four 2025 projections; 6 May 2025 is also within next365, while 6 August
    // 2025 is not.
    EXPECT_DOUBLE_EQ(f.nextYear, 4 * 37.5);
}

TEST_F(OverviewPageTest, ASpecialDividendCountsButIsNeverProjected)
{
    // 10 shares before the ex-days of both announced payments, 20 since 12 June.
    Hold("PEP", 20, 4);
    Buy("PEP", 10, D(2020, 1, 2));
    Buy("PEP", 10, D(2024, 6, 12));
    Pay("PEP", D(2024, 6, 10), D(2024, 6, 29), 0.5);
    Pay("PEP", D(2024, 6, 11), D(2024, 6, 30), 2.0, true);

    const OverviewFigures f = Build().figures;
    // Announced: 5 (regular) and 20 (special) with 10 shares. Projected from the regular one with 20
    // shares, 10 a payment: 29 September and 29 December 2024, 29 March 2025 (within 365 days), then
    // 29 June, September and December 2025.
    EXPECT_DOUBLE_EQ(f.received, 0);
    EXPECT_DOUBLE_EQ(f.thisYear, 5 + 20 + 2 * 10);
    EXPECT_DOUBLE_EQ(f.tilEoy, 5 + 20 + 2 * 10);
    EXPECT_DOUBLE_EQ(f.next365, 5 + 20 + 3 * 10);
    // Next year holds only projections, since both announced payments are paid in 2024.
    EXPECT_DOUBLE_EQ(f.nextYear, 4 * 10);
}

TEST_F(OverviewPageTest, GrossIsFourThirdsOfNetAtTax25)
{
    Hold("KO", 100, 4, 25);
    Buy("KO", 100, D(2020, 1, 2));
    for (int month : {2, 5, 8, 11}) {
        Pay("KO", D(2022, month, 1), D(2022, month, 6), 0.2);
        Pay("KO", D(2023, month, 1), D(2023, month, 6), 0.25);
    }
    Pay("KO", D(2024, 6, 1), D(2024, 6, 20), 0.5);

    // The same history is built net and gross; tax 25 keeps 0.75 of each amount net, so gross is
    // net × 4/3.
    const OverviewFigures net = Build(false).figures;
    const OverviewFigures gross = Build(true).figures;
    const std::pair<const char *, double OverviewFigures::*> figures[] = {
        {"Next365", &OverviewFigures::next365},         {"ThisYear", &OverviewFigures::thisYear},
        {"TilEOY", &OverviewFigures::tilEoy},           {"NextYear", &OverviewFigures::nextYear},
        {"Received", &OverviewFigures::received},       {"LastYear", &OverviewFigures::lastYear},
        {"TwoYearsAgo", &OverviewFigures::twoYearsAgo},
    };
    for (const auto &[name, figure] : figures) {
        // Each figure must be positive, so the ratio is never checked as 0 against 0; the 2022
        // payments are what feed twoYearsAgo.
        EXPECT_GT(net.*figure, 0) << name;
        EXPECT_DOUBLE_EQ(gross.*figure, net.*figure * 4 / 3) << name;
    }
}

TEST_F(OverviewPageTest, InvestmentsAreConvertedAndCashIsNoCostBasis)
{
    // Every converted amount doubles, so a figure equal to its dollar value was not converted.
    rate_ = 2;
    Add(workspace_.cds, {{"ticker", std::string("KO")},
                         {"stocks", 100.0},
                         {"price_bought", 40.0},
                         {"last_price", 50.0},
                         {"commissions", 7.0}});
    // The cash row, marked CASH, puts its 1000 into neither the cost basis nor the market value
    // below.
    Add(workspace_.cds, {{"ticker", std::string("CASHUSD")},
                         {"stocks", 1.0},
                         {"price_bought", 1000.0},
                         {"last_price", 1000.0},
                         {"stock_type", int64_t{CASH}}});
    Buy("KO", 100, D(2020, 1, 2));
    Pay("KO", D(2024, 1, 2), D(2024, 1, 10), 0.5);

    const OverviewPage page = Build();
    EXPECT_DOUBLE_EQ(page.figures.commissions, 7) << "kept in dollars";
    EXPECT_DOUBLE_EQ(page.figures.costBasis, 4000) << "kept in dollars";
    // 0.5 × 100 shares × rate 2 = 100: received is converted, unlike commissions and cost basis.
    EXPECT_DOUBLE_EQ(page.figures.received, 100);

    Dataset &investments = workspace_.cdsInvestments;
    // The investments rows come in this order. Commissions 14 = 7 × 2, Market Value 10000 = 100 ×
    // 50 × 2 and Cost Basis 8000 = 100 × 40 × 2, none of them including the cash row.
    const std::vector<std::pair<std::string, double>> expected = {{"Commissions", 14},
                                                                  {"Cost Basis ROI", 100},
                                                                  {"Market Value", 10000},
                                                                  {"Cost Basis", 8000},
                                                                  {"Total Return", 10100}};
    // Asserting the count first keeps the loop from indexing past expected.
    ASSERT_EQ(investments.RecordCount(), expected.size());
    size_t i = 0;
    for (investments.First(); !investments.Eof(); investments.Next(), ++i) {
        EXPECT_EQ(investments.AsString("amount_name"), expected[i].first);
        EXPECT_DOUBLE_EQ(investments.AsFloat("amount"), expected[i].second) << expected[i].first;
    }
}

TEST_F(OverviewPageTest, AnEmptyPortfolioGivesNothing)
{
    // A dividend of a ticker that is not held counts for nothing.
    Pay("KO", D(2024, 1, 2), D(2024, 1, 10), 0.5);
    // A leftover investments row shows that the build empties the dataset even when it has nothing
    // to add.
    Add(workspace_.cdsInvestments, {{"amount_name", std::string("stale")}, {"amount", 1.0}});
    const OverviewPage page = Build();
    EXPECT_EQ(page.figures.received, 0);
    EXPECT_EQ(page.figures.next365, 0);
    EXPECT_TRUE(workspace_.cdsInvestments.IsEmpty());
    EXPECT_TRUE(workspace_.cdsPortfolioGrowth.IsEmpty());
    EXPECT_TRUE(page.lists.warnings.empty());
}

TEST_F(OverviewPageTest, WarningsIncreasesAndExpectedIncreases)
{
    for (const char *ticker : {"NEW", "DEC", "DEC2", "DUP"})
        Hold(ticker, 10, 0);
    Hold("INC", 10, 1);
    Hold("MO", 10, 4);
    // INC's newest increase is listed; the one eight months ago is expected again in October; the one
    // of June 2023 would be expected this June, but NEW increased in June; May 2023 is outside the window.
    Pay("INC", D(2024, 2, 1), D(2024, 2, 15), 1.05, false, 5);
    Pay("INC", D(2023, 10, 1), D(2023, 10, 15), 1.0, false, 3);
    Pay("INC", D(2023, 6, 1), D(2023, 6, 20), 0.97, false, 2);
    Pay("INC", D(2023, 5, 1), D(2023, 5, 10), 0.95, false, 9);
    Pay("NEW", D(2024, 5, 20), D(2024, 6, 5), 1.04, false, 4);
    // A decrease back from a special dividend is no warning; one from a regular dividend is.
    Pay("DEC", D(2024, 4, 20), D(2024, 5, 1), 0.9, false, -10);
    Pay("DEC", D(2024, 2, 20), D(2024, 3, 1), 3.0, true);
    Pay("DEC2", D(2024, 4, 20), D(2024, 5, 1), 0.9, false, -10);
    Pay("DEC2", D(2024, 1, 20), D(2024, 2, 1), 1.0);
    // Same pay day and both regular, so this pair is a duplicate although the ex-days differ; the
    // line is dated at the shared pay day.
    Pay("DUP", D(2024, 3, 30), D(2024, 4, 10), 0.3);
    Pay("DUP", D(2024, 3, 29), D(2024, 4, 10), 0.3);
    // Quarterly, last paid in February: May's payment was never announced.
    Pay("MO", D(2024, 2, 10), D(2024, 2, 20), 0.98);
    // Not held: never listed.
    Pay("XOM", D(2024, 5, 20), D(2024, 6, 1), 0.95, false, 4);

    const OverviewLists lists = Build().lists;
    // Lines are ordered newest date first, with dates as day/month/year. MO's line is dated at its
    // expected pay day, 20 February plus a quarter, which falls before 15 June + 21 days.
    EXPECT_EQ(lists.warnings, (std::vector<std::string>{
                                  "(20/05/2024) MO should've announced its dividend",
                                  "(01/05/2024) DEC2 decreased its dividend by 10%",
                                  "(10/04/2024) DUP has a duplicate dividend",
                              }));
    EXPECT_EQ(lists.increases, (std::vector<std::string>{
                                   "(05/06/2024) NEW increased its dividend by 4%",
                                   "(15/02/2024) INC increased its dividend by 5%",
                               }));
    // An expected line is dated at the anniversary of the increase's pay day.
    EXPECT_EQ(lists.expected,
              (std::vector<std::string>{"(15/10/2024) INC is expected to increase its dividend"}));
}

TEST(DividendsProjectionTest, PastYearsThisYearAndTenProjectedYears)
{
    auto growth = MakeDataset("cdsPortfolioGrowth");
    OverviewFigures figures;
    figures.lastYear = 100;
    figures.twoYearsAgo = 80;
    figures.thisYear = 60;
    figures.tilEoy = 50;
    figures.i5 = 10;
    figures.i10 = 5;
    // The title carries the two average increases, i5 then i10.
    EXPECT_EQ(UpdateDividendsProjection(*growth, figures, D(2024, 2, 29)),
              "Dividends Projection (Average increase: 10%/5%)");

    struct Row
    {
        int year;
        double received, remain, projected, increase; // NaN: empty
    };
    const double none = std::nan("");
    // Rows run last year, two years ago, this year, then 2025 to 2034, each dated 31 December.
    // 2024 shows received 10 = thisYear 60 − tilEoy 50, with 50 remaining. 121 is 100 × 1.1²; each
    // year to 2029 is 10 % above the one before, reaching 177.1561; from 2030 each is 5 % above,
    // 177.1561 × 1.05 ≈ 186.014.
    const Row expected[] = {
        {2023, 100, none, none, none},      {2022, 80, none, none, none},
        {2024, 10, 50, none, 50},           {2025, none, none, 121, none},
        {2026, none, none, 133.1, none},    {2027, none, none, 146.41, none},
        {2028, none, none, 161.051, none},  {2029, none, none, 177.1561, none},
        {2030, none, none, 186.014, none},  {2031, none, none, 195.3146, none},
        {2032, none, none, 205.0803, none}, {2033, none, none, 215.3343, none},
        {2034, none, none, 226.1011, none},
    };
    ASSERT_EQ(growth->RecordCount(), std::size(expected));
    size_t i = 0;
    for (growth->First(); !growth->Eof(); growth->Next(), ++i) {
        const Row &row = expected[i];
        EXPECT_EQ(growth->AsDate("div_date"), D(row.year, 12, 31));
        const std::pair<const char *, double> fields[] = {{"this_year_received", row.received},
                                                          {"this_year_remain", row.remain},
                                                          {"projected", row.projected},
                                                          {"projected_increase", row.increase}};
        for (const auto &[field, value] : fields) {
            // NaN never compares equal, so isnan picks out the fields that must be null.
            if (std::isnan(value))
                EXPECT_TRUE(growth->IsNullField(field)) << row.year << " " << field;
            else
                EXPECT_NEAR(growth->AsFloat(field), value, 1e-3) << row.year << " " << field;
        }
    }
}

TEST(OverviewListLinesTest, TheSymbolFollowsTheBracketedDate)
{
    const struct
    {
        const char *line;
        const char *symbol;
    } cases[] = {
        {"(01/02/2017) XYZ should've announced its dividend", "XYZ"},
        {"(2017/02/01) TLV:ILBK has a duplicate dividend", "TLV:ILBK"},
        {"(01/02/2017) NASDAQ:ABCDEF increased its dividend by 5%", "NASDAQ:ABC"}, // ten characters at most
        {"(01/02/2017) ", ""},
        {"", ""},
    };
    for (const auto &[line, symbol] : cases)
        EXPECT_EQ(SymbolOfListLine(line), symbol) << line;

    // WarningSymbols keeps each symbol once, in order of first appearance and at full length,
    // unlike SymbolOfListLine, and drops the line that has no symbol.
    EXPECT_EQ(WarningSymbols({"(01/02/2017) XYZ should've announced its dividend",
                              "(05/01/2017) NASDAQ:ABCDEF decreased its dividend by 3%",
                              "(03/01/2017) XYZ has a duplicate dividend", "(03/01/2017) "}),
              (std::vector<std::string>{"XYZ", "NASDAQ:ABCDEF"}));
}

// The build walks the whole history once for its figures and stops the lists' walk where nothing older
// can matter. A plain walk of every held row, newest ex-day first, must give the same figures to the last
// bit and the same lines, on random portfolios.
struct ReferenceBuild
{
    OverviewFigures figures;
    OverviewLists lists;
};

// Reproduces the build with no index and no early stop: one walk over every held history row for
// the figures, then another over the rows paid in the window for the lists. Both walks take a
// ticker's first regular row as its projection base and its first windowed row as its newest, so
// they depend on the history's record order.
ReferenceBuild PlainBuild(Workspace &aWorkspace, Date aToday, bool aGross)
{
    struct Held
    {
        // Current holding size. lastYear, twoYearsAgo and the projections use it; the other
        // figures use the shares held at the ex-day.
        double stocks = 0;
        // Multiplier on every amount: 1 when gross, otherwise the untaxed share, 0.75 at tax 25.
        double factor = 1;
        int64_t frequency = 0;
        // Set at the ticker's first regular row whether or not that row yields projections, so no
        // later row becomes the base.
        bool projected = false;
        // Set once the lists have taken the ticker's newest windowed row.
        bool seen = false;
        Date newestPayDay;
        bool newestSpecial = false;
        // Counts every held row of the ticker, in or out of the window, so secondSpecial reflects
        // its second row overall.
        int rows = 0;
        bool secondSpecial = false;
    };
    std::map<std::string, Held> held;
    Dataset &cds = aWorkspace.cds;
    for (size_t i = 0; i < cds.RecordCount(); ++i) {
        cds.MoveTo(i);
        // Keyed by lower-case ticker so that history rows written in another case still match.
        Held &h = held[ToLowerAscii(cds.AsString("ticker"))];
        h.stocks = cds.AsFloat("stocks");
        h.factor = aGross ? 1.0 : (100 - cds.AsFloat("tax")) / 100;
        h.frequency = cds.AsInteger("dividend_frequency");
    }
    struct Row
    {
        std::string ticker;
        Date ex, pay;
        double amount;
        bool special;
        double increase;
    };
    std::vector<Row> rows;
    Dataset &history = aWorkspace.cdsDividendHistory;
    for (size_t i = 0; i < history.RecordCount(); ++i) {
        history.MoveTo(i);
        rows.push_back({history.AsString("ticker"), history.AsDate("ex_day"), history.AsDate("pay_day"),
                        history.AsFloat("amount"), history.AsBoolean("special"),
                        history.AsFloat("increase")});
    }
    ReferenceBuild out;
    OverviewFigures &f = out.figures;
    const int year = CivilFromDate(aToday).year;
    const auto yearOf = [](Date aDate) {
        return CivilFromDate(aDate).year;
    };
    // Gives the shares a symbol held at a moment, from the purchase history.
    TransactionIndex shares(aWorkspace.cdsPurchaseHistory);
    for (const Row &row : rows) {
        const auto found = held.find(ToLowerAscii(row.ticker));
        if (found == held.end())
            continue;
        Held &h = found->second;
        if (++h.rows == 2)
            h.secondSpecial = row.special;
        // Past years use the current holding size; a holding of 0 stocks adds nothing to them.
        if (yearOf(row.pay) == year - 1 && h.stocks != 0)
            f.lastYear += row.amount * h.stocks * h.factor;
        if (yearOf(row.pay) == year - 2 && h.stocks != 0)
            f.twoYearsAgo += row.amount * h.stocks * h.factor;
        // Shares held at the ex-day, so buys and sales after it leave the payment unchanged.
        const double s = shares.SharesHeld(row.ticker, MakeDateTime(row.ex));
        if (s != 0) {
            const double v = row.amount * s * h.factor;
            // .day is a day count: the pay day is after today and no more than 365 days on.
            if (row.pay > aToday && row.pay.day <= aToday.day + 365)
                f.next365 += v;
            if (yearOf(row.pay) == year + 1)
                f.nextYear += v;
            // A payment made today counts as received, not as upcoming.
            if (row.pay <= aToday)
                f.received += v;
            if (yearOf(row.pay) == year) {
                f.thisYear += v;
                if (row.pay > aToday)
                    f.tilEoy += v;
            }
        }
        if (h.frequency > 0 && !h.projected && !row.special) {
            h.projected = true;
            // continue skips only the projection loop; the row itself was already counted above.
            if (h.stocks == 0 || !IsProjectedFrequency(h.frequency))
                continue;
            // Steps forward from the base pay day by the frequency while the date is today or
            // later and in this year or the next. KO paid 6 May 2024 quarterly gives 6 August and
            // 6 November 2024 and four dates in 2025, stopping at 6 February 2026. A base whose
            // first step falls before today gives nothing.
            for (Date d = ProjectionStep(row.pay, h.frequency);
                 d >= aToday && (yearOf(d) == year || yearOf(d) == year + 1);
                 d = ProjectionStep(d, h.frequency)) {
                const double v = row.amount * h.stocks * h.factor;
                if (yearOf(d) == year) {
                    f.thisYear += v;
                    if (d > aToday)
                        f.tilEoy += v;
                }
                if (d > aToday && d.day <= aToday.day + 365)
                    f.next365 += v;
                if (yearOf(d) == year + 1)
                    f.nextYear += v;
            }
        }
    }
    // The lists, from every row paid in the window.
    const CivilDate now = CivilFromDate(aToday);
    // The lists look back to the first of the month twelve months earlier: 1 June 2023 for 15 June
    // 2024, which leaves out a row paid 10 May 2023.
    const Date windowStart = AddCalendarMonths(DateFromCivil(now.year, now.month, 1), -12);
    std::vector<std::pair<Date, std::string>> warnings, increases, expected;
    const auto line = [](Date aDate, const std::string &aTicker, const std::string &aText) {
        return "(" + FormatShortDate(aDate, 0) + ") " + aTicker + aText;
    };
    for (const Row &row : rows) {
        const auto found = held.find(ToLowerAscii(row.ticker));
        if (found == held.end() || row.pay < windowStart)
            continue;
        Held &h = found->second;
        const Date yearLater = AddCalendarMonths(row.pay, 12);
        // A row is recent while today is before its pay day's first anniversary.
        const bool recent = aToday < yearLater;
        // After a ticker's newest windowed row, older rows add only duplicate warnings and
        // expected increases.
        if (h.seen) {
            // Each older row is compared only with the newest row, so a pair of equal older rows
            // raises no warning.
            if (row.pay == h.newestPayDay && row.special == h.newestSpecial)
                warnings.emplace_back(row.pay, line(row.pay, row.ticker, " has a duplicate dividend"));
            // An older increase is expected again on its anniversary when that date is after today
            // and before twelve months from today; special rows never count. INC's 15 October 2023
            // increase gives 15/10/2024.
            if (row.increase > 0 && recent && yearLater < AddCalendarMonths(aToday, 12) && !row.special)
                expected.emplace_back(yearLater,
                                      line(yearLater, row.ticker, " is expected to increase its dividend"));
            continue;
        }
        h.newestPayDay = row.pay;
        h.newestSpecial = row.special;
        // The absolute value is written, so a change of −10 reads "decreased its dividend by 10%".
        const std::string percent = FloatToStr(std::abs(row.increase)) + "%";
        if (row.increase > 0 && recent && !row.special)
            increases.emplace_back(row.pay,
                                   line(row.pay, row.ticker, " increased its dividend by " + percent));
        // There is no decrease warning when the ticker's second row is special, as for DEC.
        if (row.increase < 0 && recent && !row.special && !h.secondSpecial)
            warnings.emplace_back(row.pay,
                                  line(row.pay, row.ticker, " decreased its dividend by " + percent));
        if (h.frequency != 0) {
            // The next payment is one step after the newest pay day. If that is before three weeks
            // from today, it is overdue: MO's 20 February plus a quarter is 20 May, before 6 July.
            const Date next = ProjectionStep(row.pay, h.frequency);
            if (next.day < aToday.day + 21)
                warnings.emplace_back(next, line(next, row.ticker, " should've announced its dividend"));
        }
        h.seen = true;
    }
    const auto byDate = [](const auto &aLeft, const auto &aRight) {
        return aLeft.first < aRight.first;
    };
    // Stable sorts keep rows of equal date in walk order before the lists are read back.
    for (auto *list : {&warnings, &increases, &expected})
        std::stable_sort(list->begin(), list->end(), byDate);
    // Warnings and increases are read back to front, newest date first.
    for (auto it = warnings.rbegin(); it != warnings.rend(); ++it)
        out.lists.warnings.push_back(it->second);
    for (auto it = increases.rbegin(); it != increases.rend(); ++it)
        out.lists.increases.push_back(it->second);
    // Expected lines stay oldest first and drop any whose month and year match a listed increase,
    // as INC's June expectation does against NEW's June increase.
    for (const auto &[date, text] : expected) {
        const CivilDate when = CivilFromDate(date);
        if (std::none_of(increases.begin(), increases.end(), [&](const auto &aIncrease) {
                const CivilDate increase = CivilFromDate(aIncrease.first);
                return increase.year == when.year && increase.month == when.month;
            }))
            out.lists.expected.push_back(text);
    }
    return out;
}

TEST_F(OverviewPageTest, FiguresAndListsEqualAPlainWalkOfTheHistoryOnRandomPortfolios)
{
    // A fixed seed makes every run draw the same portfolios.
    std::mt19937 random(20241216);
    const auto pick = [&random](int aLow, int aHigh) {
        return std::uniform_int_distribution<int>(aLow, aHigh)(random);
    };
    const Date today = clock_.Today();
    for (int round = 0; round < 6; ++round) {
        workspace_.cds.EmptyDataset();
        workspace_.cdsPurchaseHistory.EmptyDataset();
        workspace_.cdsDividendHistory.EmptyDataset();
        const int64_t frequencies[] = {0, 1, 2, 4, 12, 3};
        for (int i = 0; i < 25; ++i) {
            const std::string symbol = "S" + std::to_string(i);
            // One holding in five has 0 stocks; taxes are 0, 12.5, 25 or 37.5 %.
            Hold(symbol, pick(0, 4) == 0 ? 0 : pick(1, 300), frequencies[pick(0, 5)], pick(0, 3) * 12.5);
            for (int t = pick(0, 4); t > 0; --t)
                Buy(pick(0, 1) == 0 ? symbol : ToLowerAscii(symbol), pick(-20, 100),
                    Date{today.day - pick(-30, 3000)});
        }
        for (int p = 0; p < 1500; ++p) {
            // Some rows of symbols not held, some written in another case, some paid long after their
            // ex-day, some twice.
            const int holding = pick(0, 29);
            const std::string symbol = (pick(0, 5) == 0 ? "s" : "S") + std::to_string(holding);
            // Ex-days run from 90 days ahead of today to 2400 days back.
            const Date exDay{today.day - pick(-90, 2400)};
            const Date payDay{exDay.day + (pick(0, 3) == 0 ? pick(60, 150) : pick(0, 40))};
            const double amount = pick(1, 400) / 100.0;
            const bool special = pick(0, 15) == 0;
            const double increase = pick(0, 2) == 0 ? pick(-300, 300) / 10.0 : 0;
            // About one row in eleven is written twice.
            for (int copies = pick(0, 10) == 0 ? 2 : 1; copies > 0; --copies)
                Pay(symbol, exDay, payDay, amount, special, increase);
        }
        // Indexes kept across builds, as the program keeps them, for the gross build.
        DividendIndex dividends(workspace_.cdsDividendHistory);
        TransactionIndex transactions(workspace_.cdsPurchaseHistory);
        for (const bool gross : {false, true}) {
            // A filter left on the history narrows nothing: every other round builds with one.
            if (round % 2 == 1)
                workspace_.cdsDividendHistory.SetFilter("ticker='S1'");
            // The net build passes no indexes; the gross build passes the kept ones, made before
            // either build.
            const OverviewPage built = gross ? Build(gross, &dividends, &transactions) : Build(gross);
            // Cleared before PlainBuild, whose walk reads every record of the dataset.
            workspace_.cdsDividendHistory.ClearFilter();
            const ReferenceBuild plain = PlainBuild(workspace_, today, gross);
            const OverviewFigures &a = built.figures;
            const OverviewFigures &b = plain.figures;
            const std::pair<double, double> pairs[]
                = {{a.next365, b.next365},        {a.thisYear, b.thisYear}, {a.tilEoy, b.tilEoy},
                   {a.nextYear, b.nextYear},      {a.received, b.received}, {a.lastYear, b.lastYear},
                   {a.twoYearsAgo, b.twoYearsAgo}};
            // EXPECT_EQ rather than a tolerance: the sums must match exactly.
            for (size_t i = 0; i < std::size(pairs); ++i)
                EXPECT_EQ(pairs[i].first, pairs[i].second) << "round " << round << " figure " << i;
            EXPECT_EQ(built.lists.warnings, plain.lists.warnings) << round;
            EXPECT_EQ(built.lists.increases, plain.lists.increases) << round;
            EXPECT_EQ(built.lists.expected, plain.lists.expected) << round;
            // CheckDividendWarnings, given an empty converter and USD, must give the same warnings
            // as the plain walk.
            EXPECT_EQ(CheckDividendWarnings({workspace_, myAssets_, clock_, {}, "USD", gross, 0, 0}).warnings,
                      plain.lists.warnings);
        }
    }
}

} // namespace
} // namespace perennia
