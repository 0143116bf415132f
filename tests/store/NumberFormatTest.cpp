/*
 * Checks number formatting. For each pattern case, the free FormatFloat and a NumberFormat built
 * from the same pattern must agree. Patterns may have semicolon-separated sections for positive,
 * negative and zero values, commas for grouping, 0 and # digit places, quoted literals and
 * exponents. FormatNumber, the placeholder filling and error message of FormatText, and
 * ReplaceDollarSign are checked on their own.
 */
#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace perennia {
namespace {

struct PatternCase
{
    const char *pattern;
    double value;
    const char *expected;
};

// gtest uses this to name a failing parameter case by its pattern and value.
void PrintTo(const PatternCase &aCase, std::ostream *aOut)
{
    *aOut << '"' << aCase.pattern << "\" with " << aCase.value;
}

class PatternTest : public testing::TestWithParam<PatternCase>
{};

TEST_P(PatternTest, FormatsAsTheListsShowIt)
{
    const PatternCase &c = GetParam();
    // The free function and the object must give the same text for the same pattern and value.
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected);
    EXPECT_EQ(NumberFormat(c.pattern).Format(c.value), c.expected);
}

// A value that rounds to zero loses its minus sign, so -0.004 gives $0.00. 999.995 carries through
// every digit to 1,000.00. 0.125 and 0.375 are exact halves and go to 0.12 and 0.38. 2.675 and
// 1.005 are stored just below the half, so they go down. A missing zero section or a blank
// negative one falls back to the first. Fixed notation holds at 1e17 but gives way to the general
// format at 1e18.
INSTANTIATE_TEST_SUITE_P(
    ListAndFooterPatterns, PatternTest,
    testing::Values(
        // shares
        PatternCase{",0.00", 1234.5, "1,234.50"}, PatternCase{",0.00", 0, "0.00"},
        PatternCase{",0.00", -1234.567, "-1,234.57"}, PatternCase{",0.00", 1234567.891, "1,234,567.89"},
        PatternCase{",0.00", 999.995, "1,000.00"},
        PatternCase{",0.00", 123456789012.345, "123,456,789,012.35"}, PatternCase{",0.00", 100, "100.00"},
        PatternCase{",0.00", 0.5, "0.50"},
        // money, with the sign of negative amounts after the dollar
        PatternCase{"$,0.00;$-,0.00", 1234.5, "$1,234.50"},
        PatternCase{"$,0.00;$-,0.00", -1234.5, "$-1,234.50"}, PatternCase{"$,0.00;$-,0.00", 0, "$0.00"},
        PatternCase{"$,0.00;$-,0.00", -0.004, "$0.00"}, PatternCase{"$,0.00", -12.5, "-$12.50"},
        PatternCase{"$,0.000", 0.4125, "$0.412"}, PatternCase{"$,0.000", 1.2345, "$1.234"},
        PatternCase{"$,0.000", 12, "$12.000"}, PatternCase{"$,0;$-,0", 1234.56, "$1,235"},
        PatternCase{"$,0;$-,0", -1234.56, "$-1,235"}, PatternCase{"$,0;$-,0", 0.4, "$0"},
        // percent numbers are shown as stored
        PatternCase{",0.00%", 3.5, "3.50%"}, PatternCase{",0.00%", 1234.5, "1,234.50%"},
        PatternCase{",0.00%;-,0.00%", -2.345, "-2.35%"}, PatternCase{",0.00%;-,0.00%", -0.001, "0.00%"},
        PatternCase{",0%", 62.4, "62%"}, PatternCase{",0%;-,0%", -7.6, "-8%"},
        PatternCase{"0.00%", 33.333, "33.33%"},
        // halves go to the even neighbour; values stored just below a half go down
        PatternCase{"0.00", 0.125, "0.12"}, PatternCase{"0.00", 0.375, "0.38"},
        PatternCase{"0.00", -0.125, "-0.12"}, PatternCase{"0.00", 2.675, "2.67"},
        PatternCase{"0.00", 1.005, "1.00"}, PatternCase{"0.00", 0.005, "0.01"},
        PatternCase{",0%", 44.5, "44%"}, PatternCase{",0%", 45.5, "46%"}, PatternCase{"0", 0.5, "0"},
        PatternCase{"0", 1.5, "2"}, PatternCase{"0.00", -0.001, "0.00"},
        // footers
        PatternCase{",0 Companies", 1234, "1,234 Companies"}, PatternCase{"0 Assets", 3, "3 Assets"},
        PatternCase{"Avg: 0.00%", 3.456, "Avg: 3.46%"}, PatternCase{"Avg: 0.00", 15, "Avg: 15.00"},
        // other currency signs are literal text
        PatternCase{"€,0.00", 1234.5, "€1,234.50"}, PatternCase{"C,0.00", 1234.5, "C1,234.50"},
        PatternCase{"₪,0.00", 7, "₪7.00"}, PatternCase{"¥,0.00", 7, "¥7.00"}, PatternCase{"£,0", 7, "£7"},
        // optional digits, forced zeros, quoted literals
        PatternCase{"#,##0.##", 1234.5, "1,234.5"}, PatternCase{"#,##0.##", 1234, "1,234"},
        PatternCase{"#.##", 0.5, ".5"}, PatternCase{"000", 7, "007"}, PatternCase{"00.0", 123.44, "123.4"},
        PatternCase{"\"USD \"0.00", 5, "USD 5.00"}, PatternCase{"'x'0", 5, "x5"},
        PatternCase{"0.00;(0.00);\"zero\"", -5, "(5.00)"}, PatternCase{"0.00;(0.00);\"zero\"", 0.001, "zero"},
        PatternCase{"0.00;;", -5, "-5.00"}, PatternCase{"0.00;;", 0, "0.00"},
        PatternCase{"\"a;b\"0", 5, "a;b5"},
        // scientific notation
        PatternCase{"0.00E+00", 12345, "1.23E+04"}, PatternCase{"0.00E+00", 0.00012345, "1.23E-04"},
        PatternCase{"0.###E-0", 1234, "1.234E3"}, PatternCase{"0.00E+00", 0, "0.00E+00"},
        // a number too large for fixed notation is written in the general format
        PatternCase{",0", 1e17, "100,000,000,000,000,000"}, PatternCase{",0.00", 1e18, "1E18"},
        PatternCase{",0.00", -2.5e20, "-2.5E20"},
        // the general format
        PatternCase{"", 1234.5, "1234.5"}, PatternCase{"", 0.1, "0.1"}, PatternCase{"", -0.0, "0"},
        PatternCase{"", 1e15, "1E15"}, PatternCase{"", 1e-5, "1E-5"}, PatternCase{"", 0.0001, "0.0001"},
        PatternCase{"", 123456789012345.6, "123456789012346"},
        PatternCase{"", 1.0 / 3, "0.333333333333333"}));

TEST(NumberFormatTest, NotANumberShowsEmptyAndInfinityAsItsName)
{
    // NaN gives empty text under any pattern, while infinity prints its name with its sign.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatFloat("$,0.00;$-,0.00", nan), "");
    EXPECT_EQ(FloatToStr(nan), "");
    EXPECT_EQ(FormatFloat(",0.00", inf), "INF");
    EXPECT_EQ(FormatFloat(",0.00", -inf), "-INF");
}

TEST(NumberFormatTest, PatternIsKept)
{
    EXPECT_EQ(NumberFormat("$,0.00;$-,0.00").Pattern(), "$,0.00;$-,0.00");
    EXPECT_EQ(NumberFormat().Pattern(), "");
    // A default NumberFormat has an empty pattern and formats in the general form.
    EXPECT_EQ(NumberFormat().Format(2.5), "2.5");
}

TEST(NumberFormatTest, NumberFormHasThousandsAndFixedDecimals)
{
    // With 0 decimals, 1234.5 gives 1,234 and 1235.5 gives 1,236, so halves go to the even
    // neighbour here too.
    EXPECT_EQ(FormatNumber(1234.567, 2), "1,234.57");
    EXPECT_EQ(FormatNumber(1234.5, 0), "1,234");
    EXPECT_EQ(FormatNumber(1235.5, 0), "1,236");
    EXPECT_EQ(FormatNumber(-1234567, 2), "-1,234,567.00");
}

TEST(NumberFormatTest, FormatTextFillsPlaceholdersInOrder)
{
    // %n prints a number with grouping and two decimals, %.0n with none, %d an integer, %s text
    // and %.3f three fixed decimals. %% gives a single percent sign.
    EXPECT_EQ(FormatText("Your ROI is: %n%%, there are approximately %d months left for 100%%",
                         {10.0, int64_t{90}}),
              "Your ROI is: 10.00%, there are approximately 90 months left for 100%");
    EXPECT_EQ(FormatText("Received: $%n\r\nTo receive: $%.0n", {1234.5, 1234.56}),
              "Received: $1,234.50\r\nTo receive: $1,235");
    EXPECT_EQ(FormatText("%d months from now you will have %n$", {int64_t{7}, 25000.0}),
              "7 months from now you will have 25,000.00$");
    EXPECT_EQ(FormatText("%s: %.3f", {std::string_view("KO"), 1.23456}), "KO: 1.235");
    EXPECT_EQ(FormatText("no placeholders", {}), "no placeholders");
}

TEST(NumberFormatTest, FormatTextRefusesMissingOrMismatchedArguments)
{
    const std::string message = "' invalid or incompatible with argument";
    // Each text lacks an argument, has an unknown or unfinished placeholder, or ends in a lone
    // percent. The message quotes the whole format text.
    for (const char *text : {"%d", "%n", "%q", "100%", "%.n"}) {
        SCOPED_TRACE(text);
        try {
            (void)FormatText(text, {});
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(std::string(error.what()), "Format '" + std::string(text) + message);
        }
    }
    // A placeholder given the wrong kind of value also throws.
    EXPECT_THROW((void)FormatText("%d", {1.5}), std::invalid_argument);
    EXPECT_THROW((void)FormatText("%s", {int64_t{1}}), std::invalid_argument);
    EXPECT_THROW((void)FormatText("%n", {std::string_view("x")}), std::invalid_argument);
}

TEST(NumberFormatTest, CurrencySignReplacesEveryDollar)
{
    // Indexes 1 to 5 each choose another sign. Indexes 0, 6, 7, negative ones and larger ones
    // leave the dollar.
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 0), "$1,234.50");
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 1), "€1,234.50");
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 2), "£1,234.50");
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 3), "₪1,234.50");
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 4), "C1,234.50");
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 5), "¥1,234.50");
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 6), "$1,234.50");
    EXPECT_EQ(ReplaceDollarSign("$1,234.50", 7), "$1,234.50");
    // Every dollar in the text is replaced, across line breaks too.
    EXPECT_EQ(ReplaceDollarSign("Received: $1\r\nTotal: $2", 1), "Received: €1\r\nTotal: €2");
    EXPECT_EQ(ReplaceDollarSign("$5", -1), "$5");
    EXPECT_EQ(ReplaceDollarSign("$5", 8), "$5");
}

} // namespace
} // namespace perennia
