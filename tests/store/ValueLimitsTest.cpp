/*
 * Tests the limits the program puts on values it records: which typed text counts as a number, the
 * bound on amounts, the ranges taken as plausible for prices, rates and ratios, the span of file
 * dates and the symbol length. Each test checks a function against boundary cases on both sides.
 */
#include <Calendar.h>
#include <Schema.h>
#include <ValueLimits.h>

#include <gtest/gtest.h>

#include <limits>

namespace perennia {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(ValueLimits, TypedNumbersAreDecimalAndFinite)
{
    // Spaces around the number, a sign, a leading dot and an exponent are accepted. The following
    // give no number: the words for NaN and infinity in any case, values that overflow as 1e400
    // does, hex, a decimal comma, a lone sign and doubled signs.
    const struct
    {
        const char *text;
        std::optional<double> number;
    } kCases[] = {
        {"25", 25},
        {" 12.5 ", 12.5},
        {"+3", 3},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"1e3", 1000},
        {"2E-2", 0.02},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"+INF", std::nullopt},
        {"1e400", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1,5", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const auto &testCase : kCases)
        EXPECT_EQ(ParseTypedNumber(testCase.text), testCase.number) << testCase.text;
}

TEST(ValueLimits, AmountsMustBeFiniteAndWithinTheBound)
{
    // The bound is inclusive at both ends: 1e15 and -1e15 pass, while -2e15 is reported with the
    // given name and the value in exponent form.
    EXPECT_EQ(AmountProblem("The total price", 1e15), std::nullopt);
    EXPECT_EQ(AmountProblem("The total price", -1e15), std::nullopt);
    EXPECT_EQ(AmountProblem("The total price", kInf), "The total price is not a finite number");
    EXPECT_EQ(AmountProblem("The total price", kNan), "The total price is not a finite number");
    EXPECT_EQ(AmountProblem("The price per share", -2e15),
              "The price per share -2e+15 is beyond 1e+15, the largest amount this program records");
}

TEST(ValueLimits, WebFiguresHaveTheirBounds)
{
    // Each case says whether a value counts as a price, a rate and a ratio. Only ratios take zero
    // and negatives. 1e9 is still a price but 1.01e9 is not, and 1e-7 is a price but not a rate.
    // Infinity and NaN pass none of the three.
    const struct
    {
        double value;
        bool price;
        bool rate;
        bool ratio;
    } kCases[] = {
        {54.62, true, true, true},    {-54.62, false, false, true},  {0, false, false, true},
        {1e9, true, false, false},    {1.01e9, false, false, false}, {1e29, false, false, false},
        {1e308, false, false, false}, {kInf, false, false, false},   {kNan, false, false, false},
        {1e-7, true, false, true},    {-1e6, false, false, true},    {1e6, true, true, true},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.value);
        EXPECT_EQ(IsPlausiblePrice(testCase.value), testCase.price);
        EXPECT_EQ(IsPlausibleRate(testCase.value), testCase.rate);
        EXPECT_EQ(IsPlausibleRatio(testCase.value), testCase.ratio);
    }
}

TEST(ValueLimits, FileDaysRunFromYearOneToYear9999)
{
    // File days are day numbers from DateFromCivil, and one day past either end is refused.
    EXPECT_EQ(kFirstFileDay, DateFromCivil(1, 1, 1));
    EXPECT_EQ(kLastFileDay, DateFromCivil(9999, 12, 31));
    EXPECT_FALSE(IsFileDay(Date{kFirstFileDay.day - 1}));
    EXPECT_FALSE(IsFileDay(Date{kLastFileDay.day + 1}));
    // Date-times are milliseconds, so the last valid moment is the final millisecond of 31
    // December 9999. One millisecond before the first day is refused.
    EXPECT_TRUE(IsFileDateTime(DateTime{int64_t{kLastFileDay.day} * kMsecsPerDay + kMsecsPerDay - 1}));
    EXPECT_FALSE(IsFileDateTime(DateTime{(int64_t{kLastFileDay.day} + 1) * kMsecsPerDay}));
    EXPECT_FALSE(IsFileDateTime(DateTime{int64_t{kFirstFileDay.day} * kMsecsPerDay - 1}));
}

TEST(ValueLimits, SymbolsFitTheTickerFields)
{
    // The ticker and symbol fields of these four datasets must be exactly kLongestSymbol wide, so
    // the limit SymbolProblem checks matches the stored width.
    for (const char *dataset : {"cds", "cdsScreener", "cdsDividendHistory", "cdsPurchaseHistory"}) {
        for (const FieldDef &field : SchemaOf(dataset).fields) {
            if (field.name == "ticker" || field.name == "symbol") {
                EXPECT_EQ(static_cast<size_t>(field.size), kLongestSymbol) << dataset;
            }
        }
    }
    // 20 characters pass and 21 are refused, with the length limit named in the message.
    EXPECT_EQ(SymbolProblem(std::string(20, 'A')), std::nullopt);
    EXPECT_EQ(SymbolProblem(std::string(21, 'A')),
              "The symbol " + std::string(21, 'A') + " is longer than 20 characters");
}

} // namespace
} // namespace perennia
