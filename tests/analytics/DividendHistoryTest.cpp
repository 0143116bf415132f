/*
 * Tests dividend history handling: frequency and growth-period helpers, RecordDividend's duplicate
 * rules and the increase it stores on each payment, foreign-currency payments, saving through
 * UpdateDivHistoryCDS, NewestRegularDividend, and CalculateDivIncrease with its DividendIndex.
 * DividendHistoryTest keeps a fixed clock on 2024-06-15 and a bare history dataset made from the
 * schema; its Record forwards to RecordDividend. DivIncreaseTest adds screener and holdings
 * datasets and a grid view, and its Increase passes them all to CalculateDivIncrease.
 * FilteredWalkIncrease recomputes the growth by filtering the history to each measured symbol in
 * turn, and randomised histories check that CalculateDivIncrease gives exactly the same number.
 */
#include <AssetTotals.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <DividendHistory.h>
#include <GridView.h>
#include <ListColumns.h>
#include <Schema.h>
#include <Settings.h>
#include <SymbolIndexes.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;
using test::Fields;

// Writes the row straight through test::Add rather than RecordDividend; the ex-day is set 20 days
// before the pay day.
void AddPayment(Dataset &aHistory, const std::string &aTicker, Date aPayDay, double aAmount,
                bool aSpecial = false)
{
    Add(aHistory, {{"ticker", aTicker},
                   {"ex_day", Date{aPayDay.day - 20}},
                   {"pay_day", aPayDay},
                   {"amount", aAmount},
                   {"special", aSpecial}});
}

// The increase of each of the symbol's payments, newest first; NaN where it is empty.
std::vector<double> Increases(const Dataset &aHistory)
{
    std::vector<double> increases;
    // Reads raw records through RecordAt, so the result follows the dataset's own record order.
    const auto field = static_cast<size_t>(aHistory.FieldIndex("increase"));
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Value &value = aHistory.RecordAt(i)[field];
        // An empty increase becomes NaN, so callers must test it with std::isnan, as NaN never
        // compares equal.
        increases.push_back(IsNull(value) ? std::nan("") : std::get<double>(value));
    }
    return increases;
}

class DividendHistoryTest : public ::testing::Test
{
protected:
    DividendHistoryTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , history_(MakeDataset("cdsDividendHistory"))
    {}

    // Returns whether a record was added; the duplicate test expects false for a payment it counts
    // as already recorded. An empty converter is passed unless a test gives one.
    bool Record(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount, bool aSpecial = false,
                const AmountConverter &aConvert = {})
    {
        return RecordDividend(*history_, aTicker, {aExDay, aPayDay, aAmount, aSpecial}, clock_, aConvert);
    }

    test::FixedClock clock_;
    std::unique_ptr<Dataset> history_;
};

// The step adds 12 divided by the code months for codes 12, 4, 2 and 1 and clips the day to the
// month's end: 2023-11-30 plus 3 months would be 2024-02-30 and becomes 2024-02-29.
TEST(DividendFrequencyTest, ProjectionStepAddsCalendarMonthsAndClipsTheDay)
{
    struct Case
    {
        Date from;
        int64_t frequency;
        Date expected;
    };
    const Case cases[] = {
        {D(2023, 1, 31), 12, D(2023, 2, 28)}, // monthly: clipped to February's end
        {D(2024, 1, 31), 12, D(2024, 2, 29)}, // leap year
        {D(2023, 11, 30), 4, D(2024, 2, 29)}, // quarterly, across the year
        {D(2023, 8, 31), 2, D(2024, 2, 29)},  // semi-annually
        {D(2023, 3, 15), 1, D(2024, 3, 15)},  // annually
        {D(2023, 3, 15), 0, D(2023, 3, 15)},  // "N/A" is never projected
        {D(2023, 3, 15), 3, D(2023, 3, 15)},  // a code outside the table advances nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectionStep(c.from, c.frequency), c.expected)
            << FormatIsoDate(c.from) << " code " << c.frequency;
    EXPECT_EQ(ProjectionMonths(4), 3);
    EXPECT_FALSE(IsProjectedFrequency(6));
    EXPECT_EQ(FrequencyDescription(2), "Semi-Annually");
}

TEST(DividendFrequencyTest, GrowthPeriodItemsMeasureTheirYears)
{
    EXPECT_EQ(GrowthPeriodYears(0), 10);
    EXPECT_EQ(GrowthPeriodYears(1), 3);
    EXPECT_EQ(GrowthPeriodYears(2), 5);
    EXPECT_EQ(GrowthPeriodYears(kCustomGrowthItem), 0);
    EXPECT_EQ(kGrowthPeriodItems[kCustomGrowthItem], "Custom");
    // Index 4 lies outside the growth period items and throws.
    EXPECT_THROW(GrowthPeriodYears(4), std::out_of_range);
}

// Symbols compare without regard to case; a payment is a duplicate when it matches an earlier one
// on ex-day and amount, or on pay day and special flag, so the 0.47 on the same pay day is dropped
// while the special one is kept.
TEST_F(DividendHistoryTest, DuplicatesAreIgnored)
{
    EXPECT_TRUE(Record("KO", D(2024, 3, 1), D(2024, 4, 1), 0.46));
    EXPECT_FALSE(Record("KO", D(2024, 3, 1), D(2024, 4, 1), 0.46)) << "the same payment twice";
    EXPECT_FALSE(Record("ko", D(2024, 3, 1), D(2024, 4, 2), 0.46)) << "same symbol, ex-day and amount";
    EXPECT_FALSE(Record("KO", D(2024, 3, 2), D(2024, 4, 1), 0.47)) << "same pay day and special flag";
    EXPECT_TRUE(Record("KO", D(2024, 3, 2), D(2024, 4, 1), 0.47, true))
        << "a special one on the same pay day";
    EXPECT_TRUE(Record("PEP", D(2024, 3, 1), D(2024, 4, 1), 0.46)) << "another symbol";
    EXPECT_EQ(history_->TotalRecordCount(), 3u);

    // An Israeli security's amounts pass through a conversion, so only its ex-day tells a duplicate.
    EXPECT_TRUE(Record("TLV:TEVA", D(2024, 1, 10), D(2024, 1, 20), 0.30));
    EXPECT_FALSE(Record("TLV:TEVA", D(2024, 1, 10), D(2024, 1, 25), 0.31));
    EXPECT_TRUE(Record("TLV:TEVA", D(2024, 2, 10), D(2024, 1, 20), 0.31))
        << "a pay day alone is no duplicate";
    EXPECT_EQ(history_->TotalRecordCount(), 5u);
}

TEST_F(DividendHistoryTest, TheNewerPaymentOfAPairGetsTheIncrease)
{
    struct Case
    {
        double older;
        double newer;
        double expected; // NaN: empty
    };
    // The increase is (newer - older) / older × 100 on amounts rounded to three decimals and is
    // left empty when the amounts are equal or the older is 0; e.g. 0.3125 becomes 0.312 and
    // (0.312 - 0.25) / 0.25 gives 24.8.
    const Case cases[] = {
        {0.25, 0.265, 6.0},         {0.25, 0.3125, 24.8}, // 312.5 thousandths round to 312, halves to even
        {0.25, 0.25, std::nan("")}, {0.40, 0.30, -25.0},
        {0.0, 0.30, std::nan("")}, // no base to compare with
    };
    for (const Case &c : cases) {
        // Emptied each pass so that every case compares just its own pair.
        history_->EmptyDataset();
        Record("KO", D(2023, 3, 1), D(2023, 4, 1), c.older);
        Record("KO", D(2023, 6, 1), D(2023, 7, 1), c.newer);
        const std::vector<double> increases = Increases(*history_);
        ASSERT_EQ(increases.size(), 2u);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(increases[0])) << c.older << " -> " << c.newer;
        else
            EXPECT_DOUBLE_EQ(increases[0], c.expected) << c.older << " -> " << c.newer;
        EXPECT_TRUE(std::isnan(increases[1])) << "the oldest payment has no increase";
    }
}

// Recording an older payment after newer ones updates the newer neighbour's increase, so both
// orders store the same values.
TEST_F(DividendHistoryTest, PaymentsRecordedInEitherOrderGiveTheSameIncreases)
{
    const std::vector<std::pair<Date, double>> payments
        = {{D(2023, 1, 1), 0.40}, {D(2023, 4, 1), 0.42}, {D(2023, 7, 1), 0.42}, {D(2023, 10, 1), 0.44}};
    for (const auto &[exDay, amount] : payments)
        Record("MO", exDay, Date{exDay.day + 20}, amount);
    const std::vector<double> oldestFirst = Increases(*history_);

    history_->EmptyDataset();
    for (auto payment = payments.rbegin(); payment != payments.rend(); ++payment)
        Record("MO", payment->first, Date{payment->first.day + 20}, payment->second);
    const std::vector<double> newestFirst = Increases(*history_);

    ASSERT_EQ(oldestFirst.size(), 4u);
    // Newest first: 0.44 against 0.42 gives 4.7619, rounded to 4.76; 0.42 against 0.40 gives 5.0.
    EXPECT_DOUBLE_EQ(oldestFirst[0], 4.76);
    EXPECT_TRUE(std::isnan(oldestFirst[1])) << "equal amounts";
    EXPECT_DOUBLE_EQ(oldestFirst[2], 5.0);
    EXPECT_TRUE(std::isnan(oldestFirst[3])) << "the oldest payment";
    ASSERT_EQ(newestFirst.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        if (std::isnan(oldestFirst[i]))
            EXPECT_TRUE(std::isnan(newestFirst[i])) << i;
        else
            EXPECT_DOUBLE_EQ(newestFirst[i], oldestFirst[i]) << i;
    }
}

TEST_F(DividendHistoryTest, IsraeliAmountsAreComparedInShekelsAtEachPayDaysRate)
{
    // The dollar amounts are equal; the shekel amounts grow with the rate of each pay day.
    const AmountConverter convert
        = [](double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite) {
              EXPECT_EQ(aCurrency, "ILS");
              EXPECT_FALSE(aOpposite);
              // The rate is picked by the day passed to the converter: the March pay day gets 3.5
              // and the August one 3.7, so 0.10 becomes 0.350 and 0.370.
              return aAmount * (DateOf(aDay) < D(2023, 6, 1) ? 3.5 : 3.7);
          };
    Record("TLV:ICL", D(2023, 3, 1), D(2023, 3, 20), 0.10, false, convert);
    Record("TLV:ICL", D(2023, 8, 1), D(2023, 8, 20), 0.10, false, convert);
    // 0.350 and 0.370 shekels.
    EXPECT_DOUBLE_EQ(Increases(*history_)[0], 5.71);
}

// calc_date keeps the day whose exchange rate was used for a foreign payment paid today or later;
// with the clock on 2024-06-15 that is 2024-06-14, and a past or dollar payment leaves it empty.
TEST_F(DividendHistoryTest, ForeignPaymentsStillToBePaidKeepTheDayOfTheirRate)
{
    struct Case
    {
        std::string ticker;
        Date payDay;
        bool calcDate;
    };
    const Case cases[] = {
        {"LON:VOD", D(2024, 6, 15), true}, // paid today
        {"EPA:OR", D(2024, 7, 1), true},   // paid later
        {"TSE:RY", D(2024, 6, 14), false}, // paid yesterday: its rate is known
        {"KO", D(2024, 7, 1), false},      // a dollar payment
    };
    for (const Case &c : cases) {
        history_->EmptyDataset();
        Record(c.ticker, D(2024, 5, 1), c.payDay, 0.5);
        history_->First();
        if (c.calcDate)
            EXPECT_EQ(history_->AsDate("calc_date"), D(2024, 6, 14)) << c.ticker;
        else
            EXPECT_TRUE(history_->IsNullField("calc_date")) << c.ticker;
    }
}

// With the PEP filter set, two more payments are recorded, one of them hidden; the filter, the
// visible count of three and the current record stay as they were.
TEST_F(DividendHistoryTest, RecordingKeepsTheFilterAndTheCurrentRow)
{
    Record("KO", D(2023, 3, 1), D(2023, 4, 1), 0.44);
    Record("PEP", D(2023, 3, 1), D(2023, 4, 2), 1.1);
    Record("PEP", D(2023, 6, 1), D(2023, 7, 2), 1.2);
    history_->SetFilter("ticker='PEP'");
    history_->Last();
    const Value current = history_->Get("ID");

    Record("PEP", D(2023, 9, 1), D(2023, 10, 2), 1.3);
    Record("KO", D(2023, 6, 1), D(2023, 7, 1), 0.46);

    EXPECT_EQ(history_->FilterText(), "ticker='PEP'");
    EXPECT_EQ(history_->RecordCount(), 3u);
    EXPECT_EQ(history_->Get("ID"), current);
}

TEST(UpdateDivHistoryCDSTest, SavesTheHistoryWhenAsked)
{
    test::TempFolder temp;
    Workspace workspace(temp.Path(), temp.Path());
    const test::FixedClock clock(MakeDateTime(D(2024, 6, 15)));
    const auto file = temp.Path() / "dividendshistory.bin";

    // The last argument asks for a save; the first call does not save, so no file exists yet.
    UpdateDivHistoryCDS(workspace, clock, {}, "KO", D(2024, 3, 1), D(2024, 4, 1), 0.46, false, false);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the batch engine saves once at its end";
    UpdateDivHistoryCDS(workspace, clock, {}, "KO", D(2024, 6, 1), D(2024, 7, 1), 0.5, false, true);
    // The repeated payment is a duplicate, so the saved file holds two records.
    UpdateDivHistoryCDS(workspace, clock, {}, "KO", D(2024, 6, 1), D(2024, 7, 1), 0.5, false, true);

    auto saved = MakeDataset("cdsDividendHistory");
    LoadDataSetFile(file, *saved);
    EXPECT_EQ(saved->TotalRecordCount(), 2u);
    saved->First();
    // The newest record is first: (0.5 - 0.46) / 0.46 × 100 = 8.6957, stored as 8.7.
    EXPECT_DOUBLE_EQ(saved->AsFloat("increase"), 8.7);
}

TEST(NewestRegularDividendTest, SkipsSpecialDividends)
{
    auto history = MakeDataset("cdsDividendHistory");
    AddPayment(*history, "KO", D(2024, 1, 1), 0.44);
    AddPayment(*history, "KO", D(2024, 4, 1), 0.46);
    AddPayment(*history, "KO", D(2024, 5, 1), 2.0, true);
    AddPayment(*history, "PEP", D(2024, 6, 1), 1.2);

    // The symbol is matched without regard to case; the special 2.0 is newer but skipped, so the
    // 0.46 of 2024-04-01 is returned.
    const auto newest = NewestRegularDividend(*history, "ko");
    ASSERT_TRUE(newest.has_value());
    EXPECT_DOUBLE_EQ(newest->amount, 0.46);
    EXPECT_EQ(newest->payDay, D(2024, 4, 1));
    EXPECT_FALSE(NewestRegularDividend(*history, "MO").has_value());
}

class DivIncreaseTest : public ::testing::Test
{
protected:
    DivIncreaseTest()
        : clock_(MakeDateTime(D(2024, 6, 15)))
        , history_(MakeDataset("cdsDividendHistory"))
        , screener_(MakeDataset("cdsScreener"))
        , holdings_(MakeDataset("cds"))
        , myAssets_(kPortfolioGrid)
    {}

    // 7.5 is the user's own growth figure, returned when aYears is 0; an empty aTicker measures
    // the portfolio's holdings, a ticker measures that screener symbol per share, and aDividends
    // passes a kept index.
    double Increase(int aYears, const std::string &aTicker = {}, DividendIndex *aDividends = nullptr)
    {
        return CalculateDivIncrease(
            {*history_, *screener_, *holdings_, myAssets_, clock_, 7.5, nullptr, aDividends}, aYears,
            aTicker);
    }

    void AddHolding(const std::string &aTicker, double aValue,
                    const Value &aIndustry = std::string("Beverages"))
    {
        Add(*holdings_, {{"ticker", aTicker}, {"industry", aIndustry}, {"total_current_value", aValue}});
    }

    test::FixedClock clock_;
    std::unique_ptr<Dataset> history_;
    std::unique_ptr<Dataset> screener_;
    std::unique_ptr<Dataset> holdings_;
    GridView myAssets_;
};

// With today in 2024 and 3 years, payments of 2021 to 2023 count. The 10 compares 110 with 100;
// 2022 against the empty 2021 adds 0 but still counts in the divisor of 2.
TEST_F(DivIncreaseTest, AveragesTheYearlyChangesOfThePortfolio)
{
    AddHolding("KO", 1000);
    // Last year 110, two years ago 100, three years ago nothing: (10 + 0) / 2.
    AddPayment(*history_, "KO", D(2023, 3, 1), 50);
    AddPayment(*history_, "KO", D(2023, 9, 1), 60);
    AddPayment(*history_, "KO", D(2023, 12, 1), 500, true); // special: left out
    AddPayment(*history_, "KO", D(2022, 6, 1), 100);
    AddPayment(*history_, "KO", D(2024, 3, 1), 900); // this year: not complete
    AddPayment(*history_, "KO", D(2020, 3, 1), 1);   // before the period
    EXPECT_DOUBLE_EQ(Increase(3), 5.0);
}

TEST_F(DivIncreaseTest, WeighsEachHoldingByItsShareOfTheMarketValueTotal)
{
    AddHolding("KO", 750);
    // A holding whose sector is not known yet is measured like any other.
    AddHolding("PEP", 250, {});
    // A cash row is measured by no one and adds 0 to the total the weights come from.
    AddHolding("USD", 4000, "Cash");
    AddPayment(*history_, "KO", D(2023, 3, 1), 1.1);
    AddPayment(*history_, "KO", D(2022, 3, 1), 1.0);
    AddPayment(*history_, "PEP", D(2023, 3, 1), 1.0);
    AddPayment(*history_, "PEP", D(2022, 3, 1), 1.0);
    // Last year 0.75 × 1.1 + 0.25 × 1.0 = 1.075, the year before 1.0: 7.5 % over (3 − 1) years.
    EXPECT_DOUBLE_EQ(Increase(3), 3.75);
}

TEST_F(DivIncreaseTest, MeasuresOneSymbolPerShareFromTheScreener)
{
    Add(*screener_, {{"ticker", std::string("MO")}});
    for (int year = 2014; year <= 2023; ++year)
        AddPayment(*history_, "MO", D(year, 5, 1), 1.0 + 0.1 * (year - 2014));
    // Nine yearly changes over ten years of payments, from 1.0 to 1.9.
    double expected = 0;
    for (int k = 1; k <= 9; ++k)
        expected += ((1.0 + 0.1 * (10 - k)) - (1.0 + 0.1 * (9 - k))) / (1.0 + 0.1 * (9 - k)) * 100;
    // nearbyint on the value times 100 rounds to cents in the default rounding mode, as the growth
    // is rounded.
    EXPECT_DOUBLE_EQ(Increase(10, "MO"), std::nearbyint(expected / 9 * 100) / 100);
    EXPECT_DOUBLE_EQ(Increase(3, "MO"), 5.72) << "(5.56 % + 5.88 %) / 2";
    EXPECT_DOUBLE_EQ(Increase(3, "KO"), 0.0) << "a symbol the screener does not know";
}

TEST_F(DivIncreaseTest, EdgeCases)
{
    EXPECT_DOUBLE_EQ(Increase(0), 7.5) << "0 years: the user's own figure";
    AddHolding("KO", 1000);
    // With no payments every year sums to 0 and no pair is compared.
    EXPECT_DOUBLE_EQ(Increase(3), 0.0) << "an empty history";
    AddPayment(*history_, "KO", D(2023, 3, 1), 1.1);
    AddPayment(*history_, "KO", D(2022, 3, 1), 1.0);
    EXPECT_DOUBLE_EQ(Increase(3), 5.0);

    holdings_->First();
    holdings_->Edit();
    holdings_->Set("total_current_value", 0.0);
    holdings_->Post();
    EXPECT_DOUBLE_EQ(Increase(3), 0.0) << "no market value: no weights";
    // One year leaves no pair of years to compare, and the call throws.
    EXPECT_THROW(Increase(1), std::invalid_argument);
}

TEST_F(DivIncreaseTest, KeepsFiltersAndCurrentRows)
{
    AddHolding("KO", 500);
    AddHolding("PEP", 500);
    AddPayment(*history_, "KO", D(2023, 3, 1), 1.1);
    AddPayment(*history_, "PEP", D(2022, 3, 1), 1.0);
    history_->SetFilter("ticker='PEP'");
    holdings_->Last();
    const Value holding = holdings_->Get("ID");

    // Five years is enough to reach both the 2023 and the 2022 payment.
    Increase(5);

    EXPECT_EQ(history_->FilterText(), "ticker='PEP'");
    EXPECT_EQ(history_->RecordCount(), 1u);
    EXPECT_FALSE(holdings_->Filtered());
    EXPECT_EQ(holdings_->Get("ID"), holding);
}

// The growth as a walk of the history filtered to each measured symbol in turn computes it.
double FilteredWalkIncrease(Dataset &aHistory, Dataset &aMeasured, const GridView &aMyAssets, Date aToday,
                            int aYears, const std::string &aTicker)
{
    // An empty ticker measures the portfolio; the market total only weights holdings and stays 1
    // for a single symbol.
    const bool portfolio = aTicker.empty();
    double marketTotal = 1;
    if (portfolio) {
        marketTotal = MyAssetsTotals(aMeasured, aMyAssets).values.at(kMarketValueTotal).value_or(0);
        // A zero total gives no weights, so the growth is 0, as CalculateDivIncrease returns in
        // the edge case test.
        if (marketTotal == 0)
            return 0;
    }
    const int year = CivilFromDate(aToday).year;
    // Indexed by age in years, 1 to aYears; eleven entries cover aYears up to 10, the longest
    // period the tests use.
    std::array<double, 11> sums{};
    // The IS NULL part keeps holdings without a sector, which the comparison with 'Cash' alone
    // would not match; a repeated holding is walked once for each of its rows.
    aMeasured.SetFilter(portfolio ? "industry IS NULL or industry <> 'Cash'" : "ticker = '" + aTicker + "'");
    for (aMeasured.First(); !aMeasured.Eof(); aMeasured.Next()) {
        const double weight = portfolio ? aMeasured.AsFloat("total_current_value") / marketTotal : 1.0;
        // With 2024 and 3 years this reads year(pay_day) < 2024 and year(pay_day) > 2020, i.e.
        // ages 1 to 3; the current year is left out as incomplete.
        aHistory.SetFilter("year(pay_day) < " + std::to_string(year) + " and year(pay_day) > "
                           + std::to_string(year - aYears - 1) + " and ticker='"
                           + aMeasured.AsString("ticker") + "'");
        for (aHistory.First(); !aHistory.Eof(); aHistory.Next()) {
            if (aHistory.AsBoolean("special"))
                continue;
            const int age = year - CivilFromDate(aHistory.AsDate("pay_day")).year;
            sums[static_cast<size_t>(age)] += aHistory.AsFloat("amount") * weight;
        }
    }
    // Both filters are lifted, so after the walk the datasets are unfiltered whatever they held
    // before.
    aHistory.ClearFilter();
    aMeasured.ClearFilter();
    double total = 0;
    for (int k = 1; k <= aYears - 1; ++k) {
        const double newer = sums[static_cast<size_t>(k)];
        const double older = sums[static_cast<size_t>(k + 1)];
        // A year that sums to 0 on either side adds nothing, yet the division below still counts
        // it among the aYears - 1 pairs.
        if (newer != 0 && older != 0)
            total += (newer - older) / older * 100;
    }
    // E.g. (5.5556 + 5.8824) / 2 = 5.719, times 100 is 571.9, rounded to 572, giving 5.72.
    return std::nearbyint(total / (aYears - 1) * 100) / 100;
}

// A filter is no change of the history: the kept index survives one, tells no order while it is set and
// tells the whole history's order again once it is lifted, while a payment recorded under the filter is
// taken in at once.
TEST_F(DivIncreaseTest, KeptIndexFollowsTheHistoryAcrossAFilter)
{
    Add(*history_, {{"ticker", std::string("KO")}, {"ex_day", D(2024, 3, 1)}, {"amount", 0.5}});
    Add(*history_, {{"ticker", std::string("PEP")}, {"ex_day", D(2024, 2, 1)}, {"amount", 1.0}});
    Add(*history_, {{"ticker", std::string("KO")}, {"ex_day", D(2023, 12, 1)}, {"amount", 0.4}});
    // The index is built once and then kept across the filters and additions below.
    DividendIndex kept(*history_);
    // Lifts the filter first, then checks that each step of the order names the same ticker and
    // ex-day as the record at its position.
    const auto expectTheWalkOfTheRecords = [&] {
        history_->ClearFilter();
        const DividendIndex::HistoryOrder *order = kept.InHistoryOrder();
        ASSERT_NE(order, nullptr);
        ASSERT_EQ(order->steps.size(), history_->RecordCount());
        for (size_t i = 0; i < order->steps.size(); ++i) {
            const auto &step = order->steps[i];
            history_->MoveTo(i);
            EXPECT_EQ(*order->tickers[step.symbol], history_->AsString("ticker"));
            EXPECT_EQ(order->PaymentOf(step).exDay, history_->AsDate("ex_day"));
        }
    };
    expectTheWalkOfTheRecords();

    history_->SetFilter("ticker='KO'");
    EXPECT_EQ(kept.InHistoryOrder(), nullptr) << "a filtered history must be walked";
    // Under the filter the index still answers by symbol, without regard to case, including PEP,
    // which the filter hides.
    EXPECT_EQ(kept.PaymentsOf("pep").size(), 1u);
    // Recorded while the filter hides it, the payment counts at once; the index is then made anew from the
    // filtered history.
    Add(*history_, {{"ticker", std::string("PEP")}, {"ex_day", D(2024, 5, 1)}, {"amount", 1.1}});
    ASSERT_EQ(kept.PaymentsOf("PEP").size(), 2u);
    // The new payment comes first as the newest of PEP's payments.
    EXPECT_EQ(kept.PaymentsOf("PEP").front().exDay, D(2024, 5, 1));
    EXPECT_EQ(kept.InHistoryOrder(), nullptr);
    expectTheWalkOfTheRecords();
    EXPECT_EQ(history_->RecordCount(), 4u);

    history_->SetFilter("ticker='PEP'");
    EXPECT_EQ(kept.InHistoryOrder(), nullptr);
    expectTheWalkOfTheRecords();
}

// Built while the history is narrowed to one symbol, the index is the one the whole history gives: every
// symbol's payments in the same order (ties on the ex-day in the order they were recorded), and once the
// filter is lifted the same walk of the history.
TEST_F(DivIncreaseTest, AnIndexBuiltUnderAFilterIsTheWholeHistorysIndex)
{
    const std::vector<std::string> symbols = {"KO", "ko", "PEP", "MO"};
    std::mt19937 random(7);
    // Amounts 0.01 × (i + 1) are all different, so each step can be matched to its record by
    // amount.
    for (int i = 0; i < 300; ++i) {
        test::Fields payment = {{"ticker", symbols[static_cast<size_t>(i) % symbols.size()]},
                                {"amount", 0.01 * (i + 1)},
                                {"special", i % 11 == 0}};
        // Few ex-days, so that many payments of a symbol share one; now and then none at all.
        if (i % 17 != 0)
            payment["ex_day"] = Date{D(2020, 1, 1).day + static_cast<int>(random() % 40) * 30};
        Add(*history_, payment);
    }
    DividendIndex whole(*history_);
    // Queried before the filter below is set, so whole answers from the unfiltered history.
    whole.PaymentsOf("KO");
    history_->SetFilter("ticker = 'MO'");
    DividendIndex narrowed(*history_);
    EXPECT_EQ(narrowed.InHistoryOrder(), nullptr) << "a filtered history must be walked";
    // The loop checks KO, PEP and MO only; the payments recorded as "ko" are not looked up under a
    // name of their own.
    for (const char *symbol : {"KO", "PEP", "MO"}) {
        const std::vector<DividendIndex::Payment> expected = whole.PaymentsOf(symbol);
        const std::vector<DividendIndex::Payment> &got = narrowed.PaymentsOf(symbol);
        ASSERT_EQ(got.size(), expected.size()) << symbol;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].exDay, expected[i].exDay) << symbol << " payment " << i;
            EXPECT_EQ(got[i].amount, expected[i].amount) << symbol << " payment " << i;
            EXPECT_EQ(got[i].special, expected[i].special) << symbol << " payment " << i;
        }
    }
    history_->ClearFilter();
    // Once the filter is lifted, the index built under it gives an order for the whole history.
    const DividendIndex::HistoryOrder *order = narrowed.InHistoryOrder();
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->steps.size(), history_->RecordCount());
    for (size_t i = 0; i < order->steps.size(); ++i) {
        const DividendIndex::HistoryOrder::Step &step = order->steps[i];
        history_->MoveTo(i);
        EXPECT_EQ(order->PaymentOf(step).amount, history_->AsFloat("amount")) << "step " << i;
    }
}

// Random histories with symbols in mixed letter case, empty dates, special payments, repeated holdings,
// cash and holdings without a sector: the by-symbol walk gives what the filtered walk gives, bit for bit.
TEST_F(DivIncreaseTest, EqualsAFilteredWalkOfTheHistory)
{
    const std::vector<std::string> symbols = {"KO", "ko", "Pep", "PEP", "TLV:ICL", "MO", "T", "XOM", "JNJ"};
    const Date first = D(2011, 1, 1);
    int measured = 0;
    // One index kept across every case, as its owner keeps it: it must follow each new history.
    DividendIndex kept(*history_);
    // Twenty-five fixed seeds, so each run builds the same histories.
    for (unsigned seed = 1; seed <= 25; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&](size_t aCount) {
            return std::uniform_int_distribution<size_t>(0, aCount - 1)(random);
        };
        const auto chance = [&](double aProbability) {
            return std::bernoulli_distribution(aProbability)(random);
        };
        history_->EmptyDataset();
        holdings_->EmptyDataset();
        screener_->EmptyDataset();
        for (int i = 0; i < 400; ++i) {
            // An ex-day anywhere in the 14 × 365 days from 2011-01-01, which reaches into 2024.
            const Date exDay{first.day + static_cast<int>(pick(365 * 14))};
            test::Fields payment = {{"ticker", symbols[pick(symbols.size())]},
                                    {"amount", std::uniform_real_distribution<double>(0.01, 3.0)(random)},
                                    {"special", chance(0.1)}};
            // About 3% of payments have no ex-day and about 3% no pay day.
            if (!chance(0.03))
                payment["ex_day"] = exDay;
            if (!chance(0.03))
                payment["pay_day"] = Date{exDay.day + static_cast<int>(pick(60))};
            Add(*history_, payment);
        }
        for (int i = 0; i < 12; ++i) {
            test::Fields holding
                = {{"ticker", symbols[pick(symbols.size())]},
                   {"total_current_value", std::uniform_real_distribution<double>(0, 10'000)(random)}};
            // About 20% of holdings have no industry, and of the rest about 20% are cash.
            if (!chance(0.2))
                holding["industry"] = std::string(chance(0.2) ? "Cash" : "Energy");
            Add(*holdings_, holding);
        }
        Add(*screener_, {{"ticker", symbols[pick(symbols.size())]}});
        // The screener holds this one row, so its ticker is the symbol measured per share.
        const std::string screened = screener_->AsString("ticker");
        for (const int years : {2, 3, 5, 10}) {
            // Counts the cases with a growth other than 0, so the check at the end shows that most
            // of the 100 comparisons are not trivial.
            measured += Increase(years) != 0 ? 1 : 0;
            const double expected
                = FilteredWalkIncrease(*history_, *holdings_, myAssets_, clock_.Today(), years, {});
            // EXPECT_EQ rather than a near comparison: the results must agree bit for bit.
            EXPECT_EQ(Increase(years), expected) << "seed " << seed << ", " << years << " years";
            EXPECT_EQ(Increase(years, {}, &kept), expected) << "seed " << seed << ", kept index";
            EXPECT_EQ(Increase(years, screened),
                      FilteredWalkIncrease(*history_, *screener_, myAssets_, clock_.Today(), years, screened))
                << "seed " << seed << ", " << years << " years of " << screened;
        }
    }
    EXPECT_GT(measured, 50) << "most cases measure some growth";
}

TEST(TaxSettingTest, AnEmptyEditorWritesNothing)
{
    test::TempFolder temp;
    PortfolioSettings settings(temp.Path());
    SaveTaxSetting(settings, 25.0);
    // An empty value leaves the stored deduction of 25 as it was.
    SaveTaxSetting(settings, std::nullopt);
    EXPECT_DOUBLE_EQ(settings.TaxDeduction(), 25.0);
}

} // namespace
} // namespace perennia
