/*
 * Checks the money and colour display helpers. It covers putting the chosen currency's sign in
 * place of each dollar sign, reading money texts back into numbers, and converting cells and
 * totals through a MoneyDisplay. It also covers picking list colours from dates, signs and
 * dividend cuts, building investment and projection captions, and rounding money axes.
 * HalfRateDisplay sits between the tests and the converter and fails any conversion that uses
 * another day or the opposite direction. Most tests walk a table of cases in a loop and stream the
 * input into each failure message.
 */
#include <ValueDisplay.h>

#include <Calendar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace perennia {
namespace {

// Currency picker indices in the order the helpers take them; the formats table in the first test
// is read with the same index.
constexpr int kUsd = 0;
constexpr int kEur = 1;
constexpr int kGbp = 2;
constexpr int kIls = 3;
constexpr int kChf = 4;
constexpr int kJpy = 5;
constexpr int kAud = 6;
constexpr int kCad = 7;

TEST(ValueDisplayTest, APickerPutsItsCurrencysSignForEveryDollarSign)
{
    // Australian and Canadian dollars keep the plain dollar sign, and -1, outside the picker's
    // range, falls back to it too; the texts hold two dollar signs so that a helper replacing only
    // the first would fail.
    const struct
    {
        int currency;
        const char *shown;
    } cases[] = {
        {kUsd, "$1,234.50 of $2"}, {kEur, "€1,234.50 of €2"}, {kGbp, "£1,234.50 of £2"},
        {kIls, "₪1,234.50 of ₪2"}, {kChf, "C1,234.50 of C2"}, {kJpy, "¥1,234.50 of ¥2"},
        {kAud, "$1,234.50 of $2"}, {kCad, "$1,234.50 of $2"}, {-1, "$1,234.50 of $2"},
    };
    for (const auto &[currency, shown] : cases)
        EXPECT_EQ(HandleCurrencyChange(currency, "$1,234.50 of $2"), shown) << currency;

    // Each edit format is the currency's sign before a thousands-grouped pattern with two
    // decimals.
    const char *const formats[]
        = {"$,0.00", "€,0.00", "£,0.00", "₪,0.00", "C,0.00", "¥,0.00", "$,0.00", "$,0.00"};
    for (int currency = 0; currency < 8; ++currency)
        EXPECT_EQ(CurrencyEditFormat(currency), formats[currency]) << currency;
    EXPECT_EQ(CurrencyEditFormat(-1), "$,0.00");
}

TEST(ValueDisplayTest, ReadsTheNumberOfAMoneyTextOrNothing)
{
    // The reader skips one leading currency sign, drops commas and takes a minus written after the
    // sign.
    EXPECT_EQ(ReadMoneyText("$1,234.56"), 1234.56);
    EXPECT_EQ(ReadMoneyText("$-1,234"), -1234);
    EXPECT_EQ(ReadMoneyText("€12.5"), 12.5);
    EXPECT_EQ(ReadMoneyText("₪1,000"), 1000);
    // An empty text, a bare sign, letters, two decimal points or text without a sign all give
    // nullopt rather than zero.
    for (const char *unreadable : {"", "$", "$abc", "$1.2.3", "N/A"})
        EXPECT_EQ(ReadMoneyText(unreadable), std::nullopt) << unreadable;
}

// Converts dollars into any currency at half their number, on the day it is asked for only.
MoneyDisplay HalfRateDisplay(int aCurrency, bool aHideCents)
{
    // The converter and the display capture the same day, so a lookup on any other day fails the
    // EXPECT inside the lambda instead of quietly giving a wrong amount.
    const Date yesterday = DateFromCivil(2025, 9, 14);
    // The aggregate order is hide cents, currency index, converter, then rate day.
    return MoneyDisplay{aHideCents, aCurrency,
                        [yesterday](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
                            EXPECT_EQ(DateOf(aDay), yesterday);
                            // Every conversion in these tests goes from dollars to the target,
                            // never the other way.
                            EXPECT_FALSE(aOpposite);
                            // USD passes straight through, so dollar cases keep their number; for
                            // example, $1,234.56 shown in euros becomes 617.28.
                            return aCode == "USD" ? aAmount : aAmount / 2;
                        },
                        yesterday};
}

TEST(ValueDisplayTest, MoneyCellsOfMyAssetsAreConvertedUnlessTheyHoldCash)
{
    const struct
    {
        // cash names the currency a cash row is held in; such rows skip conversion and take that
        // currency's sign, and CAD, sharing the dollar sign, shows $.
        const char *text;
        bool averagePrice;
        std::optional<std::string_view> cash;
        int currency;
        bool hideCents;
        const char *shown;
    } cases[] = {
        {"$1,234.56", false, std::nullopt, kUsd, true, "$1,235"},
        {"$1,234.56", false, std::nullopt, kUsd, false, "$1,234.56"},
        {"$1,234.5", false, std::nullopt, kUsd, false, "$1,234.50"},
        {"$1,234", true, std::nullopt, kUsd, true, "$1,234.00"}, // the average price keeps its cents
        {"$1,234.56", false, std::nullopt, kEur, false, "€617.28"},
        {"$-20.00", false, std::nullopt, kGbp, false, "£-10.00"},
        {"$500.00", false, "EUR", kUsd, false, "€500.00"}, // cash keeps its own currency's amount
        {"$500.00", false, "EUR", kIls, false, "€500.00"},
        {"$500.00", false, "CAD", kEur, false, "$500.00"},
        {"$1,500.40", false, "JPY", kEur, true, "¥1,500"},
        {"N/A", false, std::nullopt, kEur, false, "N/A"}, // unreadable text stays
    };
    // The currency index and text are streamed so that a failure names its row.
    for (const auto &[text, averagePrice, cash, currency, hideCents, shown] : cases)
        EXPECT_EQ(FormatMoneyCell(text, averagePrice, cash, HalfRateDisplay(currency, hideCents)), shown)
            << text << " in " << currency;
}

TEST(ValueDisplayTest, MoneyTotalsAreConvertedAndActivityAmountsOnlyTakeTheSign)
{
    // 10,001 dollars halves to €5,000.50, and with cents hidden the footer shows €5,000.
    EXPECT_EQ(FormatMoneyFooter("$10,001.00", HalfRateDisplay(kEur, false)), "€5,000.50");
    EXPECT_EQ(FormatMoneyFooter("$10,001.00", HalfRateDisplay(kEur, true)), "€5,000");
    EXPECT_EQ(FormatMoneyFooter("$-3", HalfRateDisplay(kUsd, false)), "$-3.00");
    // An empty total stays empty rather than becoming a zero amount.
    EXPECT_EQ(FormatMoneyFooter("", HalfRateDisplay(kUsd, false)), "");
    // Activity amounts only swap the sign: 1,200 dollars shows £1,200.00, not the halved 600.
    EXPECT_EQ(FormatActivityAmount("$1,200.00", HalfRateDisplay(kGbp, false)), "£1,200.00");
}

TEST(ValueDisplayTest, ListColoursFollowDatesSignsAndCuts)
{
    const Date today = DateFromCivil(2025, 9, 15);
    // No pay date gives no colour at all.
    EXPECT_EQ(PayDateColour(std::nullopt, today), std::nullopt);
    EXPECT_EQ(PayDateColour(DateFromCivil(2025, 9, 8), today), DisplayColours::kPastDate);
    // Today already counts as past; a later day of the same month gets the current-month colour, a
    // day of the next month black, and a day of an earlier year the past colour.
    EXPECT_EQ(PayDateColour(today, today), DisplayColours::kPastDate);
    EXPECT_EQ(PayDateColour(DateFromCivil(2025, 9, 26), today), DisplayColours::kCurrentMonth);
    EXPECT_EQ(PayDateColour(DateFromCivil(2025, 10, 1), today), DisplayColours::kBlack);
    EXPECT_EQ(PayDateColour(DateFromCivil(2024, 9, 26), today), DisplayColours::kPastDate);

    // Exact zero is black, while a single cent either side takes its sign's colour.
    EXPECT_EQ(SignColour(0.01), DisplayColours::kPositive);
    EXPECT_EQ(SignColour(-0.01), DisplayColours::kNegative);
    EXPECT_EQ(SignColour(0), DisplayColours::kBlack);
    // SignTotalColour reads the sign from text with a currency sign or a percent; zero written as
    // "$ 0.00" or "$0" is black.
    EXPECT_EQ(SignTotalColour("$-1,200.00"), DisplayColours::kNegative);
    EXPECT_EQ(SignTotalColour("-0.50%"), DisplayColours::kNegative);
    EXPECT_EQ(SignTotalColour("$ 0.00"), DisplayColours::kBlack);
    EXPECT_EQ(SignTotalColour("$0"), DisplayColours::kBlack);
    EXPECT_EQ(SignTotalColour("$1,200.00"), DisplayColours::kPositive);
    EXPECT_EQ(SignTotalColour("$0.10"), DisplayColours::kPositive);

    // 0.25 to 0.20 after a regular payment is a cut; after a special one it is the return to normal.
    EXPECT_TRUE(IsDividendCut(0.20, 0.25, false));
    EXPECT_FALSE(IsDividendCut(0.20, 0.25, true));
    EXPECT_FALSE(IsDividendCut(0.25, 0.25, false));
    // 0.2499996 rounds to 0.250 at three decimals, equal to the previous 0.25, so it is no cut.
    EXPECT_FALSE(IsDividendCut(0.2499996, 0.25, false)) << "the amount is compared at three decimals";

    // 0.004% counts as nothing and gets no colour, like empty text, while -0.01% already counts as
    // a loss.
    EXPECT_EQ(GainLossColour("12.5%"), DisplayColours::kPositive);
    EXPECT_EQ(GainLossColour("-0.01%"), DisplayColours::kNegative);
    EXPECT_EQ(GainLossColour("0.004%"), std::nullopt);
    EXPECT_EQ(GainLossColour(""), std::nullopt);
}

TEST(ValueDisplayTest, InvestmentColumnsCompareTheReturnsWithTheCostBasis)
{
    // Cost 10,000, market value 11,000, dividends received 500.
    const struct
    {
        const char *name;
        double amount;
        std::optional<Rgb> colour;
        const char *caption;
    } cases[] = {
        {"Market Value", 11000, DisplayColours::kPositive, "10%\n$11,000.00"},
        {"Cost Basis ROI", 500, DisplayColours::kBelowCost, "5%\n$500.00"},
        {"Total Return", 11500, DisplayColours::kPositive, "15%\n$11,500.00"},
        {"Total Return", 9000, DisplayColours::kNegative, "-10%\n$9,000.00"},
        {"Market Value", 10000, DisplayColours::kPositive, "0.00%\n$10,000.00"},
        {"Cost Basis ROI", 10250.7, DisplayColours::kPositive, "2.51%\n$10,250.70"},
        {"Cost Basis", 10000, std::nullopt, "$10,000.00"},
        {"Commissions", 42.125, std::nullopt, "$42.12"},
    };
    for (const auto &[name, amount, colour, caption] : cases) {
        const InvestmentColumnLook look = InvestmentColumn(name, amount, 10000, false, kUsd);
        EXPECT_EQ(look.colour, colour) << name << " " << amount;
        EXPECT_EQ(look.caption, caption) << name << " " << amount;
    }
    // With cents hidden in euros, the amount loses its cents but the percent line stays.
    EXPECT_EQ(InvestmentColumn("Market Value", 11000, 10000, true, kEur).caption, "10%\n€11,000");
    // A zero cost basis leaves no percent to compute, so the caption is only the amount and there
    // is no colour.
    const InvestmentColumnLook noCost = InvestmentColumn("Market Value", 11000, 0, false, kUsd);
    EXPECT_EQ(noCost.colour, std::nullopt);
    EXPECT_EQ(noCost.caption, "$11,000.00");

    std::vector<std::string> names
        = {"Commissions", "Cost Basis ROI", "Market Value", "Cost Basis", "Total Return"};
    // InvestmentColumnBefore acts as the less-than for std::sort, putting Total Return first and
    // Commissions last whatever the starting order.
    std::sort(names.begin(), names.end(), [](const std::string &aLeft, const std::string &aRight) {
        return InvestmentColumnBefore(aLeft, aRight);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Total Return", "Market Value", "Cost Basis ROI", "Cost Basis",
                                               "Commissions"}));
}

TEST(ValueDisplayTest, ProjectionCaptionsAndHintsLeaveOutWhatTheColumnAlreadySays)
{
    // The current year: earlier columns are past years, and this column is split into received,
    // to-receive and increase parts.
    const int year = 2025;
    const struct
    {
        GrowthSeries series;
        int columnYear;
        double value;
        std::optional<std::string> caption;
        std::optional<std::string> hint;
    } cases[] = {
        {GrowthSeries::Received, 2023, 900.5, "$900.50", std::nullopt},
        {GrowthSeries::Received, 2025, 700, std::nullopt, "Received in 2025: $700.00"},
        {GrowthSeries::ToReceive, 2025, 300, std::nullopt, "To receive in 2025: $300.00"},
        {GrowthSeries::ProjectedIncrease, 2025, 40.004, "$1,040.00", "Projected increase for 2025: $40.00"},
        {GrowthSeries::ProjectedIncrease, 2025, 0, std::nullopt, "Projected increase for 2025: $0.00"},
        {GrowthSeries::Projected, 2027, 1200.125, "$1,200.12", std::nullopt},
        {GrowthSeries::Projected, 2028, 0, std::nullopt, std::nullopt},
    };
    for (const auto &[series, columnYear, value, caption, hint] : cases) {
        EXPECT_EQ(ProjectionCaption(series, columnYear, year, value, 1040.004, false, kUsd), caption)
            << static_cast<int>(series) << " " << columnYear;
        EXPECT_EQ(ProjectionHint(series, columnYear, year, value, false, kUsd), hint)
            << static_cast<int>(series) << " " << columnYear;
    }
    // The Projected caption comes from the value, not from the total, which is 0 here, shown in
    // pounds with cents hidden.
    EXPECT_EQ(ProjectionCaption(GrowthSeries::Projected, 2027, year, 1200.5, 0, true, kGbp), "£1,200");
    // 1,234.125 is shown with two decimals as C1,234.12.
    EXPECT_EQ(MoneyCaption(1234.125, false, kChf), "C1,234.12");
}

} // namespace
TEST(ValueDisplayTest, MoneyAxesStepRoundlyAndLabelInTheCurrencysMoneyFormat)
{
    struct Case
    {
        double low, high;
        double wantLow, wantHigh, wantStep;
    };
    // In the per-case notes, each step before rounding is the range divided by five; the flat
    // range at 5 drops to 0 to 1 as well, rather than being centred on its value.
    const Case cases[] = {
        {0, 55000, 0, 60000, 20000},      // 11,000 a step rounds up to 20,000
        {0, 48000, 0, 50000, 10000},      //  9,600 a step rounds up to 10,000
        {-1200, 5300, -2000, 6000, 2000}, // 1,300 a step rounds up to 2,000
        {0, 0.8, 0, 0.8, 0.2},
        {0, 0, 0, 1, 1}, // nothing to show: 0 to 1
        {5, 5, 0, 1, 1},
    };
    for (const Case &c : cases) {
        const AxisScale scale = RoundAxisScale(c.low, c.high);
        EXPECT_DOUBLE_EQ(scale.low, c.wantLow) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(scale.high, c.wantHigh) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(scale.step, c.wantStep) << c.low << ".." << c.high;
        // The low end never rises above the data, so the lowest value stays on the chart.
        EXPECT_LE(scale.low, std::min(c.low, c.high));
    }

    // Keeps only each label's second member, its text.
    const auto texts = [](double aLow, double aHigh, int aCurrency) {
        std::vector<std::string> labels;
        for (const auto &label : MoneyAxisLabels(RoundAxisScale(aLow, aHigh), aCurrency))
            labels.push_back(label.second);
        return labels;
    };
    using Texts = std::vector<std::string>;
    // Whole-amount steps drop the cents while steps of 0.1 keep two decimals, and negative labels
    // put the minus after the sign.
    EXPECT_EQ(texts(0, 55000, 2), (Texts{"£0", "£20,000", "£40,000", "£60,000"}));
    EXPECT_EQ(texts(-1200, 5300, 1), (Texts{"€-2,000", "€0", "€2,000", "€4,000", "€6,000"}));
    EXPECT_EQ(texts(0, 0.5, 3), (Texts{"₪0.00", "₪0.10", "₪0.20", "₪0.30", "₪0.40", "₪0.50"}));
    EXPECT_EQ(texts(0, 1.0e6, 0),
              (Texts{"$0", "$200,000", "$400,000", "$600,000", "$800,000", "$1,000,000"}));
}

} // namespace perennia
