/*
 * Checks the text helpers that pull values out of downloaded pages. Symbols are escaped for use in
 * an address. A string_view is walked forward past markers. Text is read at fixed character
 * positions, and numbers are parsed. The cursor helpers take the view by reference and trim it
 * from the front only when they succeed, so a page can be read by a chain of lookups where any one
 * may be missing. Numbers always use a decimal point whatever the C locale, and a bad number
 * throws ParseFailure quoting the text.
 */
#include <WebText.h>

#include <gtest/gtest.h>

#include <clocale>

namespace perennia {
namespace {

TEST(WebText, SymbolsKeepTheirUsualCharactersInAnAddressAndLoseTheRest)
{
    // Each symbol paired with its expected address form. The letters, digits and the dot, colon,
    // dash, caret, equals and space seen here pass through. Slash, question mark, hash, ampersand,
    // percent, plus, CR, LF and bytes above 0x7F become %XX in upper-case hex, one escape per
    // byte.
    const struct
    {
        const char *symbol;
        const char *inAddress;
    } cases[] = {
        {"KO", "KO"},
        {"NYSE:BRK.B", "NYSE:BRK.B"},
        {"BRK-B", "BRK-B"},
        {"^GSPC", "^GSPC"},
        {"EURUSD=X", "EURUSD=X"},
        {"BRK B", "BRK B"},
        {"A/B?c#d&e%f+g", "A%2FB%3Fc%23d%26e%25f%2Bg"},
        {"x\r\ny", "x%0D%0Ay"},
        {"caf\xC3\xA9", "caf%C3%A9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SymbolInAddress(c.symbol), c.inAddress) << c.symbol;
}

TEST(WebText, CutThroughRemovesUpToTheEndOfTheFirstMarker)
{
    std::string_view text = "a<b>1</b><b>2</b>";
    // The first match is consumed together with everything before it, so a second call on the same
    // view finds the next marker.
    EXPECT_TRUE(CutThrough(text, "<b>"));
    EXPECT_EQ(text, "1</b><b>2</b>");
    EXPECT_TRUE(CutThrough(text, "<b>"));
    EXPECT_EQ(text, "2</b>");
}

TEST(WebText, AMissingMarkerLeavesTheTextUncutForTheNextStep)
{
    const std::string page = R"(<td>"P/E"</td><td>12.5</td><td>"Beta"</td><td>0.7</td>)";
    std::string_view text = page;
    // A failed lookup returns nullopt and does not move the view, so the later reads still see the
    // whole page.
    EXPECT_EQ(ReadAfter(text, "\"ROE\"</td><td>", "<"), std::nullopt);
    EXPECT_EQ(text, page);
    EXPECT_EQ(ReadAfter(text, "\"P/E\"</td><td>", "<"), "12.5");
    // Both report false for an absent marker and leave the view alone, which is why the Beta value
    // can still be found after them.
    EXPECT_FALSE(SkipTo(text, "Dividend"));
    EXPECT_FALSE(CutThrough(text, "Dividend"));
    EXPECT_EQ(ReadAfter(text, "\"Beta\"</td><td>", "<"), "0.7");
}

TEST(WebText, SkipToStopsJustInsideTheMarkerSoRepeatedRowsAreWalked)
{
    std::string_view text = "<tr>KO</tr><tr>PG</tr><tr>T</tr>";
    std::vector<std::string> rows;
    // SkipTo drops text only up to the marker's first character, so each pass steps over "tr>"
    // itself. The loop ends when no later "<tr>" exists, leaving the view at the last row.
    while (SkipTo(text, "<tr>")) {
        EXPECT_EQ(text.substr(0, 3), "tr>");
        rows.emplace_back(TextBefore(text.substr(3), "<"));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"KO", "PG", "T"}));
    EXPECT_EQ(text, "tr>T</tr>");
}

TEST(WebText, TextBeforeAMissingTerminatorIsEmpty)
{
    // With no terminator the result is empty rather than the rest of the text, and ParseWebNumber
    // then refuses that empty text.
    EXPECT_EQ(TextBefore("41.26\" />", "\""), "41.26");
    EXPECT_EQ(TextBefore("41.26", "\""), "");
    EXPECT_EQ(TextBefore("\"x", "\""), "");
    EXPECT_THROW(ParseWebNumber(TextBefore("41.26", "\"")), ParseFailure);
}

TEST(WebText, FixedPositionsCountFromOne)
{
    // The start is 1-based and the length is cut short at the end of the text. A start of 0 or
    // past the end gives empty text: "2016" has 4 characters, so start 5 is already past it.
    EXPECT_EQ(TextAt("2016-05-27", 1, 4), "2016");
    EXPECT_EQ(TextAt("2016-05-27", 6, 2), "05");
    EXPECT_EQ(TextAt("2016-05-27", 9, 5), "27");
    EXPECT_EQ(TextAt("2016", 5, 1), "");
    EXPECT_EQ(TextAt("2016", 0, 2), "");
}

TEST(WebText, FixedPositionsCountCharactersNotBytes)
{
    // A Tel Aviv row: the event type is seven Hebrew letters, two bytes each once the page is decoded.
    const std::string row = "דיבידנד</td><td>15/03/2017";
    // Starts and lengths count UTF-8 characters, so character 8 is the '<' right after the seven
    // letters, not a byte inside them.
    EXPECT_EQ(TextAt(row, 1, 7), "דיבידנד");
    EXPECT_EQ(TextAt(row, 8, 5), "</td>");
    EXPECT_EQ(TextAt("€ 1.25<", 3, 4), "1.25");
    EXPECT_EQ(TextAt("אב", 2, 5), "ב");
    EXPECT_EQ(TextAt("אב", 3, 1), "");

    std::string_view cell = "£ 0.52</td>";
    // Drops whole characters, so the pound sign and the space are two steps. Asking for more
    // characters than remain empties the view.
    CutCharacters(cell, 2);
    EXPECT_EQ(cell, "0.52</td>");
    CutCharacters(cell, 100);
    EXPECT_EQ(cell, "");
}

TEST(WebText, NumbersUseThePointWhateverTheLocale)
{
    // A locale with a decimal comma, where the system has one installed.
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    struct Case
    {
        const char *text;
        double value;
    };
    const Case numbers[] = {{"41.26", 41.26}, {" 3.5\r\n", 3.5}, {"-0.5", -0.5},     {"+2", 2.0},
                            {"1e3", 1000.0},  {".5", 0.5},       {"110.31", 110.31}, {"0", 0.0}};
    for (const auto &c : numbers)
        EXPECT_EQ(ParseWebNumber(c.text), c.value) << c.text;
    // Refused: empty or blank text, thousands separators, a decimal comma, trailing letters, inf
    // and nan, repeated signs, a second point and hex.
    for (const char *bad :
         {"", " ", "1,234.5", "3,5", "abc", "12abc", "inf", "nan", "--1", "+-1", "1.2.3", "0x10"})
        EXPECT_EQ(TryParseWebNumber(bad), std::nullopt) << bad;
    EXPECT_EQ(RemoveAll("2,345.50", ','), "2345.50");
    EXPECT_EQ(ParseWebNumber(RemoveAll("1,234,567.25", ',')), 1234567.25);
    if (commaLocale)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(WebText, AParseFailureNamesTheText)
{
    try {
        ParseWebNumber("N/A");
        FAIL() << "no failure";
    } catch (const ParseFailure &failure) {
        EXPECT_STREQ(failure.what(), "\"N/A\" is not a valid number");
    }
    // A long text is shortened in the message to its first 60 characters followed by an ellipsis.
    const std::string markup(200, 'x');
    try {
        ParseWebNumber(markup);
        FAIL() << "no failure";
    } catch (const ParseFailure &failure) {
        EXPECT_EQ(std::string(failure.what()), "\"" + std::string(60, 'x') + "...\" is not a valid number");
    }
}

} // namespace
} // namespace perennia
