/*
 * Checks CSV writing and reading. Fields holding commas, quotes or line breaks are quoted, with
 * inner quotes doubled. Rows end at LF or CRLF, and a leading UTF-8 byte-order mark is skipped. An
 * unclosed quote throws invalid_argument naming the line.
 */
#include <Csv.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace perennia {
namespace {

TEST(Csv, QuotedFieldsRoundTrip)
{
    const CsvRow row = {"plain", "with,comma", "say \"hi\"", "two\nlines", "", "סודה"};
    const std::string line = FormatCsvRow(row);
    EXPECT_EQ(line, "plain,\"with,comma\",\"say \"\"hi\"\"\",\"two\nlines\",,סודה");
    // CRLF and LF both end a row, but the line break inside the quoted field does not.
    const auto parsed = ParseCsv(line + "\r\nnext,row\n");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0], row);
    EXPECT_EQ(parsed[1], (CsvRow{"next", "row"}));
}

TEST(Csv, EdgesOfTheText)
{
    EXPECT_TRUE(ParseCsv("").empty());
    EXPECT_EQ(ParseCsv("\xEF\xBB\xBF"
                       "a,b")
                  .front(),
              (CsvRow{"a", "b"}));
    // A trailing comma gives a last field that is empty.
    EXPECT_EQ(ParseCsv("a,\n").front(), (CsvRow{"a", ""}));
    try {
        ParseCsv("a,b\nc,\"open");
        FAIL() << "an unterminated quote must be refused";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Line 2: a quoted field is not closed");
    }
}

} // namespace
} // namespace perennia
