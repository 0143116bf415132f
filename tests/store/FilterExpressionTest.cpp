/*
 * Parses filter texts against a fixed ten-field list and checks which of five positional records
 * match, written as one character per record. Most tests pass text and mask pairs to ExpectMasks,
 * which parses each text with FilterExpression::Parse and runs Matches over every record. Other
 * tests check the exact FilterError messages, the nesting limit, long flat chains, moves, records
 * that do not fit the field list, and that cut or mutated texts either parse or raise FilterError.
 */
#include "FilterExpression.h"

#include "Calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace perennia;

namespace {

// Records are positional vectors, so this order decides which value each field name reads.
std::vector<FieldDef> Fields()
{
    return {
        IdField(),
        StringField("ticker", 10),
        IntegerField("stocks"),
        FloatField("dividend_yield"),
        BooleanField("special"),
        DateField("ex_day"),
        DateTimeField("calc_date"),
        FieldDef{"pay_time", FieldType::Time, 0, FieldKind::Stored, {}, {}},
        BlobField("memo"),
        StringField("industry", 30),
    };
}

Value Day(int aYear, int aMonth, int aDay)
{
    return DateFromCivil(aYear, aMonth, aDay);
}

// Adds hour and minute to a settings day; by the serial days noted at Records, 2023-12-31 at 12:00
// equals 45291.5.
Value Stamp(int aYear, int aMonth, int aDay, int aHour, int aMinute = 0)
{
    return MakeDateTime(DateFromCivil(aYear, aMonth, aDay), aHour, aMinute);
}

// Milliseconds since midnight: 9:30 gives (9 * 60 + 30) * 60000 = 34,200,000.
Value Clock(int aHour, int aMinute)
{
    return TimeOfDay{(aHour * 60 + aMinute) * 60'000};
}

// A default-constructed Value is null here; only IS NULL or a negation matches it.
const Value kNull;

// Settings days of the dates below: 2015-06-12 = 42167, 2015-01-08 = 42012, 2023-01-01 = 44927,
// 2011-03-15 = 40617, 2023-12-31 = 45291.
std::vector<std::vector<Value>> Records()
{
    using S = std::string;
    // The order of these five rows gives the character order of every mask. Record 4 has a
    // lowercase ticker, a null stocks and an industry padded with spaces; record 5 has a negative
    // stocks.
    return {
        {int64_t{1}, S("KO"), int64_t{100}, 3.1, false, Day(2015, 6, 12), Stamp(2023, 12, 31, 12),
         Clock(9, 30), Blob{"abc"}, S("Beverages")},
        {int64_t{2}, S("T"), int64_t{0}, 6.5, true, Day(2015, 1, 8), kNull, kNull, kNull, kNull},
        {int64_t{3}, S("O'Neil"), int64_t{25}, 2.0, false, Day(2023, 1, 1), Stamp(2023, 1, 1, 0),
         Clock(16, 0), kNull, S("Cash")},
        {int64_t{4}, S("abbv"), kNull, 3.9, kNull, kNull, kNull, kNull, kNull, S(" Pharma ")},
        {int64_t{5}, S("MO"), int64_t{-5}, kNull, false, Day(2011, 3, 15), Stamp(2011, 4, 10, 8), kNull,
         kNull, S("Caf\xC3\xA9")},
    };
}

// One character per record, '1' where the record matches.
std::string MatchMask(const FilterExpression &aFilter, const std::vector<std::vector<Value>> &aRecords)
{
    std::string mask;
    for (const auto &record : aRecords)
        mask += aFilter.Matches(record) ? '1' : '0';
    return mask;
}

struct MatchCase
{
    const char *text;
    const char *mask;
};

// The records default to Records() so the damaged-record test can reuse these checks with its own
// rows.
void ExpectMasks(const std::vector<MatchCase> &aCases,
                 const std::vector<std::vector<Value>> &aRecords = Records())
{
    const auto fields = Fields();
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.text);
        try {
            // A FilterError is caught and recorded as one failure, so the remaining cases still
            // run.
            EXPECT_EQ(MatchMask(FilterExpression::Parse(c.text, fields), aRecords), c.mask);
        } catch (const FilterError &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

} // namespace

TEST(FilterExpressionTest, StringsIgnoreCaseAndHonourDoubledQuotes)
{
    // Comparisons ignore case, so 'ticker < 'M'' picks KO and abbv (10010). ' Pharma ' keeps its
    // spaces, so it equals no 'pharma' yet sorts before 'abbv'. A null industry makes every
    // comparison false, even '<>'.
    ExpectMasks({
        {"ticker='KO'", "10000"},
        {"TICKER = 'ko'", "10000"},
        {"[Ticker] = \"Ko\"", "10000"},
        {"'ko' = ticker", "10000"},
        {"ticker = 'O''Neil'", "00100"},
        {"ticker = \"O'Neil\"", "00100"},
        {"ticker = \"say \"\"hi\"\"\"", "00000"},
        {"ticker <> 'KO'", "01111"},
        {"ticker != 'ko'", "01111"},
        {"ticker < 'M'", "10010"},
        {"ticker >= 'mo'", "01101"},
        {"'M' > ticker", "10010"},
        {"industry <> 'Cash'", "10011"},
        {"industry = 'pharma'", "00000"},
        {"industry < ticker", "10111"},
    });
}

TEST(FilterExpressionTest, NumbersCompareAcrossIntegerAndFloat)
{
    // Integers and floats compare by value: 25 > 24.5, 1e2 equals 100 so record 1 fails 'stocks <
    // 1e2', and the quoted '25' reads as a number. In 'dividend_yield <= stocks' a null on either
    // side drops the record.
    ExpectMasks({
        {"stocks <> 0", "10101"},
        {"stocks = 0", "01000"},
        {"stocks > 24.5", "10100"},
        {"stocks >= -5", "11101"},
        {"stocks < 1e2", "01101"},
        {"stocks = '25'", "00100"},
        {"dividend_yield > 3", "11010"},
        {"dividend_yield = 2", "00100"},
        {"3 < dividend_yield", "11010"},
        {"dividend_yield > .5e1", "01000"},
        {"dividend_yield <= stocks", "10100"},
        {"ID >= 4", "00011"},
        {"\tstocks<>0\n", "10101"},
    });
}

TEST(FilterExpressionTest, BooleansAgainstTrueFalseAndDigits)
{
    // Record 4's special is null: 'special' and '<> True' are false for it, yet 'not special' is
    // true, so NOT flips a false result.
    ExpectMasks({
        {"special = False", "10101"},
        {"special = true", "01000"},
        {"special", "01000"},
        {"not special", "10111"},
        {"special = 0", "10101"},
        {"special = 1", "01000"},
        {"special = 'TRUE'", "01000"},
        {"special <> True", "10101"},
    });
}

TEST(FilterExpressionTest, DatesAgainstSettingsDaysAndIsoText)
{
    // 45291.5 is noon on 2023-12-31 and 42012.5 lies after 2015-01-08; for pay_time, 0.5 is 12:00,
    // so only 16:00 exceeds it. In 'ex_day < calc_date' record 3 fails because its date-time is
    // midnight of the same day.
    ExpectMasks({
        {"ex_day = '2015-06-12'", "10000"},
        {"ex_day > '2015-01-08'", "10100"},
        {"ex_day = 42167", "10000"},
        {"ex_day <= 45291 and ex_day >= 44926", "00100"},
        {"ex_day < 42012.5", "01001"},
        {"calc_date = 45291.5", "10000"},
        {"calc_date >= 44927", "10100"},
        {"calc_date < '2023-01-01T00:00:01'", "00101"},
        {"calc_date = '2023-01-01'", "00100"},
        {"calc_date > '2023-12-31 11:59:59'", "10000"},
        {"ex_day < calc_date", "10001"},
        {"pay_time = '09:30:00'", "10000"},
        {"pay_time > 0.5", "00100"},
    });
}

TEST(FilterExpressionTest, Functions)
{
    // upper() does not make the comparison case-sensitive, so 'abbv' still matches; a null
    // argument gives a null result, hence 'trim(industry) IS NULL' picks record 2.
    ExpectMasks({
        {"year(ex_day) = 2015", "11000"},
        {"month(ex_day) = 6", "10000"},
        {"DAY(calc_date) = 31", "10000"},
        {"year(ex_day) = '2011'", "00001"},
        {"year(calc_date) IS NULL", "01010"},
        {"ticker = 'T' and year(ex_day)=2015 and special=False", "00000"},
        {"ticker = 'T' and year(ex_day)=2015 and special=True", "01000"},
        {"year(ex_day) < 2016 and year(ex_day) > 2010 and ticker='MO'", "00001"},
        {"upper(ticker) = 'abbv'", "00010"},
        {"lower(ticker) = 'KO'", "10000"},
        {"trim(industry) = 'PHARMA'", "00010"},
        {"trim(upper(industry)) = 'pharma'", "00010"},
        {"trim(industry) IS NULL", "01000"},
    });
}

TEST(FilterExpressionTest, NullsMatchOnlyIsNull)
{
    ExpectMasks({
        {"calc_date IS NOT NULL", "10101"},
        {"calc_date is null", "01010"},
        {"memo IS NULL", "01111"},
        {"memo is not null", "10000"},
        {"stocks IS NULL or stocks = 0", "01010"},
        {"[industry] Is Null", "01000"},
    });
}

TEST(FilterExpressionTest, InLists)
{
    // An empty list matches nothing. 'stocks not in ()' still excludes record 4's null, while 'not
    // stocks in (0, 25)' includes it, because the IN is false and NOT flips it. List items may mix
    // ISO text and day numbers.
    ExpectMasks({
        {"ticker IN ('ko', 'T', 'xyz')", "11000"},
        {"stocks in (0, 25)", "01100"},
        {"stocks IN ()", "00000"},
        {"stocks NOT IN (0, 25)", "10001"},
        {"not stocks in (0, 25)", "10011"},
        {"stocks not in ()", "11101"},
        {"ex_day in ('2015-06-12', 42012)", "11000"},
        {"ID in (2, 4)", "01010"},
    });
}

TEST(FilterExpressionTest, LikePatterns)
{
    // LIKE ignores case; '_o' picks KO and MO. Record 5's industry ends in two escaped bytes that
    // '_' takes as one character, so 'caf_' matches and 'caf__' does not. A null industry fails
    // both LIKE and NOT LIKE.
    ExpectMasks({
        {"ticker LIKE 'a%'", "00010"},
        {"(dividend_yield > 3) and (ticker LIKE 'A%')", "00010"},
        {"ticker like '_o'", "10001"},
        {"ticker like 'KO'", "10000"},
        {"ticker LIKE '%''%'", "00100"},
        {"industry like '%e%'", "10000"},
        {"industry like '%a%a%'", "00010"},
        {"industry like 'caf_'", "00001"},
        {"industry like 'caf__'", "00000"},
        {"industry like '%'", "10111"},
        {"ticker NOT LIKE 'k%'", "01111"},
        {"industry NOT LIKE '%e%'", "00111"},
    });
}

TEST(FilterExpressionTest, Precedence)
{
    // AND binds tighter than OR: 'NOT special AND dividend_yield > 3' gives 10010, and OR with
    // 'stocks > 0' (10100) gives 10110.
    ExpectMasks({
        {"ticker = 'KO' or stocks = 0 and special = True", "11000"},
        {"(ticker = 'KO' or stocks = 0) and special = True", "01000"},
        {"not ticker = 'KO' and stocks > 0", "00100"},
        {"not (ticker = 'KO' or ticker = 'T')", "00111"},
        {"not not special", "01000"},
        {"TICKER like 'K%' AND Special = FALSE", "10000"},
        {"stocks > 0 OR NOT special AND dividend_yield > 3", "10110"},
        {"((((ticker = 'KO'))))", "10000"},
    });
}

TEST(FilterExpressionTest, MalformedTextNamesWhatAndWhere)
{
    struct Case
    {
        const char *text;
        const char *what;
    };
    // Positions are 1-based and count characters. A text that ends too early reports one past its
    // length, 10 for the nine-character 'ticker = '. 'foo' is reported at 19, although its byte
    // offset would give 20.
    const Case cases[] = {
        {"(ticker = 'KO' and special", "expected ')' at position 27"},
        {"ticker = ", "expected a field name or a value at position 10"},
        {"stocks = 1 and", "expected a field name or a value at position 15"},
        {"and stocks = 1", "expected a field name or a value but found 'and' at position 1"},
        {"()", "expected a field name or a value but found ')' at position 2"},
        {"stocks == 1", "expected a field name or a value but found '=' at position 9"},
        {"ticker = 'KO')", "expected AND, OR or the end of the expression but found ')' at position 14"},
        {"ticker 'KO'", "expected a comparison operator, IS, IN or LIKE after ticker but found the string "
                        "'KO' at position 8"},
        {"stocks", "expected a comparison operator, IS, IN or LIKE after stocks at position 7"},
        {"ticker = 'KO", "unterminated string starting at position 10"},
        {"foo = 1", "unknown field 'foo' at position 1"},
        {"ticker = 'Zo\xC3\xAB' or foo = 1", "unknown field 'foo' at position 19"},
        {"bogus(ticker) = 1", "unknown function 'bogus' at position 1"},
        {"year(ex_day = 1", "expected ')' to close year( but found '=' at position 13"},
        {"year(ticker) = 2015",
         "year() needs a date or date-time value but ticker (string) is not one at position 6"},
        {"trim(stocks) = '1'", "trim() needs a string value but stocks (integer) is not one at position 6"},
        {"stocks = 'abc'",
         "expected a number to compare with stocks (integer) but found 'abc' at position 10"},
        {"special = 'maybe'",
         "expected True, False, 0 or 1 to compare with special (boolean) but found 'maybe' at position 11"},
        {"ex_day = 'June 1'",
         "expected a date as 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mm:ss' to compare with ex_day "
         "(date) but found 'June 1' at position 10"},
        {"special = ex_day", "cannot compare special (boolean) with ex_day (date) at position 9"},
        {"pay_time = ex_day", "cannot compare pay_time (time) with ex_day (date) at position 10"},
        {"memo = 'x'", "cannot compare memo (blob) with 'x' (string) at position 6"},
        {"stocks IS 5", "expected NULL or NOT NULL but found '5' at position 11"},
        {"stocks = NULL", "NULL is not a value to compare with; write IS NULL or IS NOT NULL at position 10"},
        {"stocks not between 1", "expected IN or LIKE after NOT but found 'between' at position 12"},
        {"ticker LIKE 5", "expected a quoted pattern after LIKE but found '5' at position 13"},
        {"stocks LIKE '5%'", "LIKE needs a string value but stocks (integer) is not one at position 8"},
        {"stocks IN 5", "expected '(' after IN but found '5' at position 11"},
        {"stocks IN (1 2)", "expected ',' or ')' in the IN list but found '2' at position 14"},
        {"stocks IN (1,", "expected a field name or a value at position 14"},
        {"ticker = 'x' # 1", "unexpected character '#' at position 14"},
        {"stocks > 1x", "malformed number at position 10"},
        {"stocks = 1e999", "number out of range at position 10"},
        {"[ticker = 'x'", "expected ']' to close the field name starting at position 1"},
        {"[] = 1", "expected a field name inside the brackets at position 1"},
    };
    const auto fields = Fields();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Every message has this prefix and ends by quoting the whole text, so each case gives
        // only the middle part.
        const std::string expected = std::string("Filter expression: ") + c.what + " in \"" + c.text + "\"";
        try {
            FilterExpression::Parse(c.text, fields);
            ADD_FAILURE() << "parsed";
        } catch (const FilterError &error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

TEST(FilterExpressionTest, BlankTextIsNotAnExpression)
{
    const auto fields = Fields();
    // Whitespace-only text also counts as empty, and that message carries no position and no
    // quoted text.
    for (const char *text : {"", "  \t\n"}) {
        try {
            FilterExpression::Parse(text, fields);
            ADD_FAILURE() << "parsed \"" << text << "\"";
        } catch (const FilterError &error) {
            EXPECT_STREQ(error.what(), "Filter expression: the expression is empty");
        }
    }
}

TEST(FilterExpressionTest, NestingIsLimitedWithoutExhaustingTheStack)
{
    const auto fields = Fields();
    // Puts aLevels copies of aOpen before 'special' and as many aClose after, so parentheses and
    // NOT chains both count as depth.
    const auto nested = [](int aLevels, const std::string &aOpen, const std::string &aClose) {
        std::string text;
        for (int i = 0; i < aLevels; ++i)
            text += aOpen;
        text += "special";
        for (int i = 0; i < aLevels; ++i)
            text += aClose;
        return text;
    };
    EXPECT_EQ(MatchMask(FilterExpression::Parse(nested(200, "(", ")"), fields), Records()), "01000");
    // Two hundred NOTs cancel in pairs, so the mask equals that of plain 'special'.
    EXPECT_EQ(MatchMask(FilterExpression::Parse(nested(200, "not ", ""), fields), Records()), "01000");

    // 201 is the first depth rejected. The 100,000-level texts must end in the same message,
    // including mixed parentheses and NOT.
    const std::string tooDeep[] = {nested(201, "(", ")"), nested(100'000, "(", ")"),
                                   nested(100'000, "not ", ""), nested(100'000, "(not ", ")")};
    for (const auto &text : tooDeep) {
        try {
            FilterExpression::Parse(text, fields);
            ADD_FAILURE() << "parsed " << text.size() << " characters";
        } catch (const FilterError &error) {
            EXPECT_NE(std::string(error.what()).find("nested deeper than 200 levels at position"),
                      std::string::npos)
                << error.what();
        }
    }

    std::string functions = "ticker";
    for (int i = 0; i < 1000; ++i)
        functions = "trim(" + functions + ")";
    // Function calls nested 1000 deep must also end in FilterError; only the type is checked.
    EXPECT_THROW(FilterExpression::Parse(functions + " = 'KO'", fields), FilterError);
}

TEST(FilterExpressionTest, LongFlatChainsEvaluate)
{
    std::string text;
    // A flat chain of 20,000 ANDs is not nesting. The values 1000 to 20999 differ from every
    // stocks value, so only the ticker test decides the mask.
    for (int i = 0; i < 20'000; ++i)
        text += "stocks <> " + std::to_string(i + 1000) + " and ";
    const auto filter = FilterExpression::Parse(text + "ticker = 'KO'", Fields());
    EXPECT_EQ(MatchMask(filter, Records()), "10000");
}

TEST(FilterExpressionTest, KeepsItsTextAndSurvivesMoves)
{
    auto filter = FilterExpression::Parse(" ticker = 'KO' ", Fields());
    FilterExpression moved = std::move(filter);
    // Text() returns the text as given, surrounding spaces included, even after a move; the move
    // assignment then swaps in the new expression.
    EXPECT_EQ(moved.Text(), " ticker = 'KO' ");
    EXPECT_EQ(MatchMask(moved, Records()), "10000");
    moved = FilterExpression::Parse("stocks = 0", Fields());
    EXPECT_EQ(MatchMask(moved, Records()), "01000");
}

// Records that do not fit the field list: missing fields read as null, values of the wrong kind make
// comparisons false, extreme values must not overflow.
TEST(FilterExpressionTest, DamagedRecordsNeverMatchByAccident)
{
    using S = std::string;
    // Three rows: an empty one, one where each value has another kind than its field, and one with
    // extremes such as the smallest int64, NaN and a negative time.
    const std::vector<std::vector<Value>> damaged = {
        {},
        {S("x"), int64_t{5}, S("12"), S("abc"), S("yes"), int64_t{42167}, S("2023-12-31"), 0.4, S("blob"),
         int64_t{7}},
        {std::numeric_limits<int64_t>::max(), S(""), std::numeric_limits<int64_t>::min(),
         std::numeric_limits<double>::quiet_NaN(), true, Date{std::numeric_limits<int32_t>::min()},
         DateTime{std::numeric_limits<int64_t>::min()}, TimeOfDay{-1}, Blob{}, S("")},
    };
    // In row 2 the text '12' reads as a number and '2023-12-31' as a date, while the integer 42167
    // is not a date and 'yes' is not true.
    ExpectMasks(
        {
            // a missing field is null, and only IS NULL or a negation holds for it
            {"stocks IS NULL", "100"},
            {"stocks = 0", "000"},
            {"stocks <> 0", "011"},
            {"not stocks = 0", "111"},
            {"year(ex_day) IS NULL", "110"},
            // a value of another kind takes part only where it reads as the compared kind
            {"stocks = 12", "010"},
            {"ticker = 'x'", "000"},
            {"ticker <> 'x'", "001"},
            {"ticker like '%'", "001"},
            {"special", "001"},
            {"year(ex_day) = 2015", "000"},
            {"calc_date = '2023-12-31'", "010"},
            {"industry IN ('7', 7)", "010"},
            // extreme values: NaN compares with nothing, far-off dates still order
            {"dividend_yield <> 3", "000"},
            {"dividend_yield = dividend_yield", "000"},
            {"year(calc_date) > 0 or year(calc_date) <= 0", "011"},
            {"calc_date < 0", "001"},
            {"ex_day < 0", "001"},
            {"pay_time < '00:00:00'", "001"},
        },
        damaged);
}

// Every cut of a valid expression and random token soup either parses or raises FilterError; whatever
// parses is evaluated against ordinary and damaged records.
TEST(FilterExpressionTest, NoInputCrashes)
{
    const auto fields = Fields();
    std::vector<std::vector<Value>> records = Records();
    // An empty record and a short record of mismatched kinds mean each parsed filter also meets
    // missing fields and wrong types.
    records.push_back({});
    records.push_back({std::string("x"), 1.5, std::string("2015-01-01"), true, int64_t{3}});

    int rejected = 0;
    // True when the text parsed.
    const auto attempt = [&](const std::string &aText) {
        // Matches runs on each record so evaluation is exercised too. A FilterError must have the
        // common prefix and, unless the text was blank, a position; any other exception fails.
        try {
            const auto filter = FilterExpression::Parse(aText, fields);
            for (const auto &record : records)
                static_cast<void>(filter.Matches(record));
            return true;
        } catch (const FilterError &error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Filter expression: ", 0), 0u) << message;
            if (message != "Filter expression: the expression is empty") {
                EXPECT_NE(message.find(" at position "), std::string::npos) << message;
            }
            ++rejected;
        } catch (const std::exception &error) {
            ADD_FAILURE() << aText << ": " << error.what();
        }
        return false;
    };

    const std::string valid[] = {
        "(dividend_yield > 3) and (ticker LIKE 'A%')",
        "ticker = 'T' and year(ex_day)=2015 and special=False",
        "stocks = 1 or [ticker] in ('O''Neil', \"x\", 'Zo\xC3\xAB') or not trim(industry) is null",
        "calc_date >= '2023-01-01 10:00:00' and pay_time <> '09:30:00' or stocks not in (-1.5e3, 2)",
    };
    // Each prefix from empty to full is tried, reaching cuts inside strings, brackets and calls;
    // the empty prefix hits the empty-expression error.
    for (const auto &text : valid)
        for (size_t length = 0; length <= text.size(); ++length)
            static_cast<void>(attempt(text.substr(0, length)));

    // Random well-formed expressions, half of them then damaged by inserting a token or cutting a span.
    const char *conditions[] = {"stocks > 5",          "ticker like 'k%'",       "special",
                                "year(ex_day) = 2015", "calc_date is not null",  "ticker in ('KO', 'T')",
                                "[stocks] <> -1.5e3",  "ex_day >= '2015-01-01'", "trim(industry) = 'cash'",
                                "pay_time < 0.5",      "ticker = 'O''Neil'",     "dividend_yield not in ()"};
    const char *pieces[]
        = {"(",   ")",   "'",  "\"", "[",    "]",  ",",    "=",     "<",    "!", "-", ".", "e",
           "not", "and", "or", "is", "null", "in", "like", "year(", "true", "x", "5", " "};
    // A fixed seed makes the generated texts the same on every run.
    std::mt19937 random(20240611);
    const auto below = [&](size_t aLimit) {
        return static_cast<size_t>(random() % aLimit);
    };
    const std::function<std::string(int)> generate = [&](int aDepth) -> std::string {
        // Past depth 3 only leaf conditions are produced, which bounds the tree; before that one
        // draw in five is a leaf.
        switch (aDepth > 3 ? 0 : below(5)) {
        case 1:
            return generate(aDepth + 1) + " and " + generate(aDepth + 1);
        case 2:
            return generate(aDepth + 1) + " or " + generate(aDepth + 1);
        case 3:
            return "not " + generate(aDepth + 1);
        case 4:
            return "(" + generate(aDepth + 1) + ")";
        default:
            return conditions[below(std::size(conditions))];
        }
    };
    for (int i = 0; i < 3000; ++i) {
        std::string text = generate(0);
        // Even rounds keep the text whole and require it to parse. Odd rounds insert a piece or
        // erase one to four characters and require only that nothing else is thrown.
        if (i % 2 == 0) {
            EXPECT_TRUE(attempt(text)) << text;
            continue;
        }
        const size_t at = below(text.size() + 1);
        if (below(2) == 0)
            text.insert(at, pieces[below(std::size(pieces))]);
        else
            text.erase(at, 1 + below(4));
        static_cast<void>(attempt(text));
    }
    // The damage made enough texts malformed to exercise rejection beyond the cut-off prefixes.
    EXPECT_GT(rejected, 1000);
}
