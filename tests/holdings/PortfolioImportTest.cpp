/*
 * Tests importing a portfolio from text lines of ticker, shares, total cost and date. The text
 * tests cover date parsing, line splitting and ValidateImportText, which returns either the first
 * error or the parsed lines, never both. The fixture tests run ReplacePortfolio and
 * ImportPortfolio on a workspace whose screener knows KO and PG. Its source callbacks identify
 * only NEW, price every symbol they are asked about at 12.5, and count each call, so a test can
 * show which symbols reached a source and how often. The last test exports the transactions and
 * imports them into a new portfolio to check that the holdings come out the same.
 */
#include <Backups.h>
#include <Calendar.h>
#include <Commissions.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <PortfolioExport.h>
#include <PortfolioImport.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

TEST(PortfolioImportText, DatesReadInTheChosenOrder)
{
    struct Case
    {
        ImportDateFormat format;
        const char *text;
        Date expected;
    };
    // The format fixes the order of day, month and year, and day and month may have one digit. A
    // two-digit year, dashes, no separators, a month of 13 or a day that does not exist give the
    // empty Date{}.
    const Case cases[] = {
        {ImportDateFormat::DayMonthYear, "13/01/2016", D(2016, 1, 13)},
        {ImportDateFormat::DayMonthYear, "3/1/2016", D(2016, 1, 3)},
        {ImportDateFormat::MonthDayYear, "01/13/2016", D(2016, 1, 13)},
        {ImportDateFormat::MonthDayYear, "13/01/2016", Date{}},
        {ImportDateFormat::YearMonthDay, "2016/01/13", D(2016, 1, 13)},
        {ImportDateFormat::YearMonthDay, "20160113", Date{}},
        {ImportDateFormat::DayMonthYear, "29/02/2023", Date{}}, // not a real day
        {ImportDateFormat::DayMonthYear, "29/02/2024", D(2024, 2, 29)},
        {ImportDateFormat::DayMonthYear, "31/04/2024", Date{}},
        {ImportDateFormat::DayMonthYear, "13/01/16", Date{}},
        {ImportDateFormat::DayMonthYear, "13-01-2016", Date{}},
        {ImportDateFormat::DayMonthYear, "-1/01/2016", Date{}},
        {ImportDateFormat::DayMonthYear, "", Date{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseImportDate(c.format, c.text), c.expected) << c.text;
    // The format names are matched exactly, so a name with dashes is not recognised.
    EXPECT_EQ(ImportDateFormatNamed("yyyymmdd"), ImportDateFormat::YearMonthDay);
    EXPECT_FALSE(ImportDateFormatNamed("yyyy-mm-dd"));
}

TEST(PortfolioImportText, FieldsAreSeparatedByCommasAndBlanksOutsideQuotes)
{
    using Fields = std::vector<std::string>;
    // Commas and blanks both separate fields, and blanks around a comma are dropped. Quotes keep
    // commas and blanks inside one field. An empty field between commas is kept. A thousands comma
    // splits a number into two fields.
    const std::pair<const char *, Fields> cases[] = {
        {"MMM,1,166,13/01/2016", {"MMM", "1", "166", "13/01/2016"}},
        {"MMM, 1 , 166,13/01/2016", {"MMM", "1", "166", "13/01/2016"}},
        {"MMM 1 166 13/01/2016", {"MMM", "1", "166", "13/01/2016"}},
        {"\"BRK B\",1,\"1,5\",x", {"BRK B", "1", "1,5", "x"}},
        {"MMM,,166,", {"MMM", "", "166", ""}},
        {"MMM,1,1,234.5,13/01/2016", {"MMM", "1", "1", "234.5", "13/01/2016"}},
    };
    for (const auto &[line, fields] : cases)
        EXPECT_EQ(SplitImportLine(line), fields) << line;
}

TEST(PortfolioImportText, TheFirstFailingTestOfTheFirstFailingLineIsShown)
{
    const auto dmy = ImportDateFormat::DayMonthYear;
    struct Case
    {
        const char *text;
        ImportDateFormat format;
        const char *message;
    };
    // Each message starts with the ticker and a colon, so an empty ticker gives a message that
    // starts with ": ".
    const Case cases[] = {
        {"", dmy, "Portfolio data is missing"},
        {"  \n\t\n", dmy, "Portfolio data is missing"},
        {"MMM,1,1,166,13/01/2016", dmy,
         "MMM: Make sure that the format is correct, remove thousand separator if needed"},
        {"MMM,1,166", dmy, "MMM: Make sure that the format is correct, remove thousand separator if needed"},
        {",1,166,13/01/2016", dmy, ": Make sure that the ticker is not empty"},
        {"ABCDEFGHIJKLMNOPQRSTU,1,166,13/01/2016", dmy,
         "ABCDEFGHIJKLMNOPQRSTU: Make sure that the ticker has at most 20 characters"},
        {"eur,1,166,13/01/2016", dmy,
         "eur: Make sure that the ticker is a stock symbol and not a currency code, cash is not imported"},
        {"MMM,abc,166,13/01/2016", dmy, "MMM: Make sure that shares is a valid number"},
        {"MMM,nan,166,13/01/2016", dmy, "MMM: Make sure that shares is a valid number"},
        {"MMM,inf,166,13/01/2016", dmy, "MMM: Make sure that shares is a valid number"},
        {"MMM,0x10,166,13/01/2016", dmy, "MMM: Make sure that shares is a valid number"},
        {"MMM,,166,13/01/2016", dmy, "MMM: Make sure that shares is a valid number"},
        {"MMM,1e300,166,13/01/2016", dmy, "MMM: Make sure that shares is a valid number"},
        {"MMM,0,166,13/01/2016", dmy, "MMM: Make sure that shares is not zero"},
        {"MMM,-0.0,166,13/01/2016", dmy, "MMM: Make sure that shares is not zero"},
        {"MMM,1,1.2.3,13/01/2016", dmy, "MMM: Make sure that the cost basis is a valid number"},
        {"MMM,1,NaN,13/01/2016", dmy, "MMM: Make sure that the cost basis is a valid number"},
        {"MMM,1,,13/01/2016", dmy, "MMM: Make sure that the cost basis is a valid number"},
        {"MMM,1,166,13/01/2016", ImportDateFormat::MonthDayYear,
         "MMM: Make sure that the date format is correct or select a different date format"},
        {"MMM,1,166,20160113", ImportDateFormat::YearMonthDay,
         "MMM: Make sure that the date format is correct or select a different date format"},
        // The first failing line wins, and within a line the first failing test.
        {"KO,1,10,01/02/2020\nPG,0,x,99/99/2020\nMMM,x,1,1", dmy, "PG: Make sure that shares is not zero"},
        {"KO,1,1e15,01/02/2020\nKO,1e-10,1e15,01/02/2020", dmy, "KO: The price per share is beyond 1E15"},
    };
    for (const Case &c : cases) {
        const ImportValidation validation = ValidateImportText(c.text, c.format);
        ASSERT_TRUE(validation.error.has_value()) << c.text;
        // For the price limit case, only the start of the message is compared.
        if (std::string_view(c.message).starts_with("KO: The price per share"))
            EXPECT_TRUE(validation.error->starts_with("KO: The price per share")) << *validation.error;
        else
            EXPECT_EQ(*validation.error, c.message) << c.text;
        // An error leaves no lines, so nothing from a partly valid text can be imported.
        EXPECT_TRUE(validation.lines.empty());
    }
}

TEST(PortfolioImportText, ValidLinesAreReadWithTheirNumbers)
{
    const ImportValidation validation = ValidateImportText(
        "brk-b,2,0,2016/01/13\n\n  \nMMM,-3,-150.5,2016/1/2\r\n", ImportDateFormat::YearMonthDay);
    ASSERT_FALSE(validation.error) << *validation.error;
    ASSERT_EQ(validation.lines.size(), 2u);
    const ImportLine &first = validation.lines[0];
    EXPECT_EQ(first.lineNumber, 1u);
    // The ticker is upper-cased, and the dash is turned into a dot.
    EXPECT_EQ(first.ticker, "BRK.B");
    EXPECT_EQ(first.shares, 2);
    // A cost of 0 is read as 0.01.
    EXPECT_EQ(first.cost, 0.01);
    EXPECT_EQ(first.date, D(2016, 1, 13));
    const ImportLine &second = validation.lines[1];
    EXPECT_EQ(second.lineNumber, 4u);
    EXPECT_EQ(second.shares, -3);
    // A negative cost is read as positive, while the sign of the shares is kept.
    EXPECT_EQ(second.cost, 150.5);
    EXPECT_EQ(second.date, D(2016, 1, 2));
}

// Portfolio "Main" of a fresh data folder; the screener knows KO (with a price and a quarterly dividend) and
// PG. Unknown symbols are identified by a fake source that knows only "NEW" and counts its look-ups.
class PortfolioImportTest : public ::testing::Test
{
protected:
    // The fixed clock sets the day the backup test expects, 2024-06-15.
    PortfolioImportTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
    {
        test::OpenNewPortfolio(workspace_, "Main");
        Add(workspace_.cdsScreener, {{"ticker", Value("KO")},
                                     {"company_name", Value("Cola Company")},
                                     {"industry", Value("Beverages")},
                                     {"stock_type", int64_t{REGULAR}},
                                     {"last_price", 60.0},
                                     {"next_dividend", 0.5},
                                     {"dividend_frequency", int64_t{4}}});
        Add(workspace_.cdsScreener, {{"ticker", Value("PG")},
                                     {"company_name", Value("Soap Company")},
                                     {"industry", Value("Household")},
                                     {"stock_type", int64_t{REGULAR}},
                                     {"last_price", 150.0}});
    }

    ImportServices Services()
    {
        // The identity callback returns an empty CompanyIdentity for every symbol but NEW, and the
        // import then skips that symbol as unknown. Every price asked for is 12.5.
        return {workspace_,
                clock_,
                [this](std::string_view aTicker) {
                    ++lookups_[std::string(aTicker)];
                    return aTicker == "NEW" ? CompanyIdentity{"New Company", "Software", REGULAR}
                                            : CompanyIdentity{};
                },
                [this](std::string_view aTicker) {
                    ++prices_[std::string(aTicker)];
                    return 12.5;
                },
                {}};
    }

    ImportOutcome Import(std::string_view aText, ImportDateFormat aFormat = ImportDateFormat::DayMonthYear)
    {
        // The streamed error is only evaluated when the check fails, which is when error holds a
        // value.
        const ImportValidation validation = ValidateImportText(aText, aFormat);
        EXPECT_FALSE(validation.error) << *validation.error;
        return ReplacePortfolio(Services(), validation.lines);
    }

    bool Holding(std::string_view aTicker)
    {
        // Locate also moves the cursor, so the AsFloat and AsString calls after a true result read
        // that holding.
        return workspace_.cds.Locate("ticker", Value(std::string(aTicker)));
    }

    // The transactions as "SYMBOL shares total share_price commissions yyyy-mm-dd", newest first.
    std::vector<std::string> Transactions()
    {
        std::vector<std::string> rows;
        Dataset &history = workspace_.cdsPurchaseHistory;
        // Steps through every record by position, leaving the cursor on the last one.
        for (size_t i = 0; i < history.RecordCount(); ++i) {
            history.MoveTo(i);
            rows.push_back(history.AsString("symbol") + " " + FloatToStr(history.AsFloat("shares")) + " "
                           + FloatToStr(history.AsFloat("total_price")) + " "
                           + FloatToStr(history.AsFloat("share_price")) + " "
                           + FloatToStr(history.AsFloat("commissions")) + " "
                           + FormatIsoDate(history.AsDate("buy_date")));
        }
        return rows;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    std::map<std::string, int> lookups_;
    std::map<std::string, int> prices_;
};

TEST_F(PortfolioImportTest, OneLineMakesOneHoldingAndOneTransaction)
{
    // Neither the screener nor the identity callback knows MMM, so its line is skipped.
    const ImportOutcome outcome = Import("MMM,1,166,13/01/2016\n");
    // MMM is unknown to the screener and to the fake source.
    ASSERT_EQ(outcome.skipped.size(), 1u);
    EXPECT_EQ(outcome.skipped[0].ticker, "MMM");
    EXPECT_EQ(outcome.skipped[0].reason, "The sources do not know this symbol");
    // Skipped lines are listed after a carriage return and line feed, each with its line number.
    EXPECT_EQ(ImportOutcomeMessage(outcome), "Imported 0 of 1 lines. These lines were skipped:\r\nLine 1, "
                                             "MMM: The sources do not know this symbol");

    const ImportOutcome known = Import("KO,1,166,13/01/2016\n");
    EXPECT_EQ(known.imported, 1u);
    EXPECT_TRUE(known.skipped.empty());
    EXPECT_EQ(ImportOutcomeMessage(known), "Finished importing your portfolio");
    ASSERT_TRUE(Holding("KO"));
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), 1);
    // The holding's price_bought is the cost per share, 166 ÷ 1. Name and last price come from the
    // screener.
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 166);
    EXPECT_EQ(workspace_.cds.AsString("company_name"), "Cola Company");
    EXPECT_EQ(workspace_.cds.AsFloat("last_price"), 60);
    EXPECT_EQ(workspace_.cds.AsFloat("dividend_yield"), 3.33); // 4 × 0.5 ÷ 60
    EXPECT_EQ(Transactions(), (std::vector<std::string>{"KO 1 166 166 0 2016-01-13"}));
}

TEST_F(PortfolioImportTest, TotalsAreRecordedAsGivenAndCostZeroIsACent)
{
    // The KO total of 12345.67 for 1000 shares gives 12.35 per share, rounded to cents. The PG
    // total of 0 becomes 0.01, and 0.01 ÷ 3 shows as 0. Rows are listed newest first.
    Import("KO,1000,12345.67,13/01/2016\nPG,3,0,14/01/2016\n");
    EXPECT_EQ(Transactions(),
              (std::vector<std::string>{"PG 3 0.01 0 0 2016-01-14", "KO 1000 12345.67 12.35 0 2016-01-13"}));
    ASSERT_TRUE(Holding("KO"));
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 12.35);
    ASSERT_TRUE(Holding("PG"));
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), 3);
}

TEST_F(PortfolioImportTest, LinesAreAppliedInDateOrderWhateverTheTextOrder)
{
    // Newest first, as the export writes: the sale of 4 comes after the purchase of 10.
    Import("KO,-4,60,20/02/2020\nKO,10,100,10/01/2020\n");
    ASSERT_TRUE(Holding("KO"));
    // The 10 bought for 100 cost 10 each. Selling 4 for 60 (15 each) leaves 6 shares and keeps
    // price_bought at 10. The sale's total is recorded as -60.
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), 6);
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 10);
    EXPECT_EQ(Transactions(),
              (std::vector<std::string>{"KO -4 -60 15 0 2020-02-20", "KO 10 100 10 0 2020-01-10"}));
}

TEST_F(PortfolioImportTest, ABuyAndASaleOfOneTickerLeaveNoHoldingAndBothTransactions)
{
    Import("KO,10,100,10/01/2020\nKO,-10,120,10/01/2020\nPG,2,300,11/01/2020\n");
    // Buying and selling 10 on the same day nets to zero, so there is no KO holding, and the
    // screener's KO shows 0 stocks.
    EXPECT_FALSE(Holding("KO"));
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("stocks"), 0);
    EXPECT_EQ(Transactions(),
              (std::vector<std::string>{"PG 2 300 150 0 2020-01-11", "KO 10 100 10 0 2020-01-10",
                                        "KO -10 -120 12 0 2020-01-10"}));
}

TEST_F(PortfolioImportTest, AFirstLineThatSellsRecordsASaleWithItsTotalNegative)
{
    Import("KO,-5,250,10/01/2020\n");
    ASSERT_TRUE(Holding("KO"));
    // With no earlier purchase, the holding goes negative at 250 ÷ 5 = 50 per share.
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), -5);
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 50);
    EXPECT_EQ(Transactions(), (std::vector<std::string>{"KO -5 -250 50 0 2020-01-10"}));
}

TEST_F(PortfolioImportTest, KnownSymbolsAskNoSourceAndNewOnesAreAskedOnce)
{
    // KO and PG are in the screener, so they never reach the callbacks. NEW and ZZZ each appear
    // twice but are looked up once. Both ZZZ lines, 4 and 6, are skipped.
    const ImportOutcome outcome = Import("KO,1,10,01/01/2020\nNEW,5,50,02/01/2020\nNEW,5,70,03/01/"
                                         "2020\nZZZ,1,1,04/01/2020\nPG,1,1,05/01/2020\n"
                                         "ZZZ,2,2,06/01/2020\n");
    EXPECT_EQ(outcome.imported, 4u);
    ASSERT_EQ(outcome.skipped.size(), 2u);
    EXPECT_EQ(outcome.skipped[0].lineNumber, 4u);
    EXPECT_EQ(outcome.skipped[1].lineNumber, 6u);
    EXPECT_EQ(lookups_, (std::map<std::string, int>{{"NEW", 1}, {"ZZZ", 1}}));
    EXPECT_EQ(prices_, (std::map<std::string, int>{{"NEW", 1}}));
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("NEW")));
    EXPECT_EQ(workspace_.cdsScreener.AsString("company_name"), "New Company");
    // NEW is added to the screener with 5 + 5 = 10 stocks, priced at 12.5 by the callback. Its
    // cost is (50 + 70) ÷ 10 = 12 per share.
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("stocks"), 10);
    ASSERT_TRUE(Holding("NEW"));
    EXPECT_EQ(workspace_.cds.AsString("industry"), "Software");
    EXPECT_EQ(workspace_.cds.AsFloat("last_price"), 12.5);
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 12);
    EXPECT_FALSE(Holding("ZZZ"));
    EXPECT_FALSE(workspace_.cdsScreener.Locate("ticker", Value("ZZZ")));
}

TEST_F(PortfolioImportTest, CommissionsOfThePlanAreRecordedAndTheFilesWritten)
{
    CommissionPlan plan;
    plan.fixedSelected = true;
    plan.fixedCommission = 7;
    SaveCommissionSettings(workspace_.Portfolio(), plan);
    Import("KO,10,100,10/01/2020\nKO,-4,60,20/02/2020\n");
    ASSERT_TRUE(Holding("KO"));
    // The fixed plan charges 7 on each of the two trades, so commissions total 14.
    EXPECT_EQ(workspace_.cds.AsFloat("commissions"), 14);

    // What the files hold is what the datasets show.
    Workspace reopened(temp_.Path(), temp_.Path());
    reopened.OpenGlobalSettings();
    reopened.OpenPortfolio("Main");
    for (Dataset *dataset : {&reopened.cds, &reopened.cdsPurchaseHistory, &reopened.cdsScreener})
        LoadPersistentDataset(reopened.FileOf(*dataset), *dataset, FileTest::Exists);
    EXPECT_EQ(reopened.cdsPurchaseHistory.RecordCount(), 2u);
    ASSERT_TRUE(reopened.cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(reopened.cds.AsFloat("stocks"), 6);
    EXPECT_EQ(reopened.cds.AsFloat("commissions"), 14);
    ASSERT_TRUE(reopened.cdsScreener.Locate("ticker", Value("KO")));
    EXPECT_EQ(reopened.cdsScreener.AsFloat("stocks"), 6);
}

TEST_F(PortfolioImportTest, AFullPortfolioIsReplacedOnlyAfterYesAndABackup)
{
    Add(workspace_.cds, {{"ticker", Value("USD")},
                         {"company_name", Value("US Dollar")},
                         {"industry", Value("Cash")},
                         {"stock_type", int64_t{CASH}},
                         {"stocks", 1.0},
                         {"price_bought", 900.0}});
    Add(workspace_.cds, {{"ticker", Value("PG")}, {"stocks", 4.0}, {"price_bought", 100.0}});
    Add(workspace_.cdsPurchaseHistory, {{"symbol", Value("PG")},
                                        {"shares", 4.0},
                                        {"total_price", 400.0},
                                        {"buy_date", MakeDateTime(D(2022, 2, 2))}});
    workspace_.Save(workspace_.cds);
    workspace_.Save(workspace_.cdsPurchaseHistory);
    test::ScriptedInteraction interaction;
    const char *text = "KO,1,10,01/01/2020\n";

    // Declining the question leaves both rows and makes no backup.
    interaction.answers = {false};
    EXPECT_FALSE(ImportPortfolio(Services(), interaction, false, text, ImportDateFormat::DayMonthYear));
    EXPECT_EQ(
        interaction.questions,
        (std::vector<std::string>{"The import replaces everything portfolio Main holds: its holdings, its "
                                  "transactions and its cash. A backup of it is made first. Do you want to "
                                  "continue?"}));
    EXPECT_EQ(workspace_.cds.RecordCount(), 2u);
    // Declining makes no backup, so ListBackups finds no days.
    EXPECT_TRUE(ListBackups(workspace_.PortfolioFolder()).days.empty());

    interaction.answers = {true};
    const auto outcome
        = ImportPortfolio(Services(), interaction, false, text, ImportDateFormat::DayMonthYear);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(interaction.messages.back(), "Finished importing your portfolio");
    // Yes makes one backup, dated by the fixed clock. The replacement then drops PG and the USD
    // cash row, leaving only KO.
    EXPECT_EQ(ListBackups(workspace_.PortfolioFolder()).days, (std::vector<Date>{D(2024, 6, 15)}));
    EXPECT_EQ(workspace_.cds.RecordCount(), 1u);
    EXPECT_TRUE(Holding("KO"));
    EXPECT_FALSE(Holding("USD"));
    EXPECT_FALSE(interaction.progressVisible);
}

TEST_F(PortfolioImportTest, RefusalsChangeNothing)
{
    Add(workspace_.cds, {{"ticker", Value("PG")}, {"stocks", 4.0}, {"price_bought", 100.0}});
    test::ScriptedInteraction interaction;
    // With the third argument true, the import is refused as running during processing, before the
    // text is read.
    EXPECT_FALSE(
        ImportPortfolio(Services(), interaction, true, "KO,1,10,01/01/2020", ImportDateFormat::DayMonthYear));
    // 13 is no valid month in day/month/year order, so validation refuses the line and the yes/no
    // question is never asked.
    EXPECT_FALSE(ImportPortfolio(Services(), interaction, false, "KO,1,10,01/13/2020",
                                 ImportDateFormat::DayMonthYear));
    EXPECT_EQ(
        interaction.messages,
        (std::vector<std::string>{"You can't import a portfolio in the middle of processing",
                                  "KO: Make sure that the date format is correct or select a different date "
                                  "format"}));
    EXPECT_TRUE(interaction.questions.empty());
    EXPECT_TRUE(Holding("PG"));
}

TEST_F(PortfolioImportTest, ExportThenImportIntoAnEmptyPortfolioGivesTheSameHoldings)
{
    // KO nets 10 + 5 - 3 = 12 shares. PG is bought and sold 7 on one day, then 2 are bought. NEW
    // is sold short 2.
    Import("KO,10,100,10/01/2020\nKO,5,80.5,11/01/2020\nKO,-3,40,12/02/2020\nPG,7,700.7,13/03/2021\n"
           "PG,-7,800,13/03/2021\nPG,2,10,14/03/2021\nNEW,-2,30,01/01/2022\n");
    // A cash record is no part of the export.
    Add(workspace_.cdsPurchaseHistory, {{"symbol", Value("USD")},
                                        {"shares", 1.0},
                                        {"total_price", 5.0},
                                        {"buy_date", MakeDateTime(D(2022, 2, 2))}});
    const int dateFormat = 1; // mm/dd/yyyy
    const std::vector<std::string> lines = PortfolioExportLines(workspace_.cdsPurchaseHistory, dateFormat);
    // Export lists the newest transaction first and writes a sale's total as negative.
    EXPECT_EQ(lines.front(), "NEW,-2,-30,01/01/2022");
    // Seven lines for the seven imported transactions, since the added USD row is left out.
    EXPECT_EQ(lines.size(), 7u);
    std::map<std::string, std::pair<double, double>> before;
    for (size_t i = 0; i < workspace_.cds.RecordCount(); ++i) {
        workspace_.cds.MoveTo(i);
        before[workspace_.cds.AsString("ticker")]
            = {workspace_.cds.AsFloat("stocks"), workspace_.cds.AsFloat("price_bought")};
    }

    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    test::OpenNewPortfolio(workspace_, "Copy");
    // Both datasets are emptied, so the second import starts from no holdings and no transactions.
    workspace_.cds.EmptyDataset();
    workspace_.cdsPurchaseHistory.EmptyDataset();
    const ImportOutcome outcome = Import(text, ImportDateFormat::MonthDayYear);
    EXPECT_TRUE(outcome.skipped.empty());
    std::map<std::string, std::pair<double, double>> after;
    for (size_t i = 0; i < workspace_.cds.RecordCount(); ++i) {
        workspace_.cds.MoveTo(i);
        after[workspace_.cds.AsString("ticker")]
            = {workspace_.cds.AsFloat("stocks"), workspace_.cds.AsFloat("price_bought")};
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(before.size(), 3u);
    // Exporting the reimported transactions gives back the same lines, including their order.
    EXPECT_EQ(PortfolioExportLines(workspace_.cdsPurchaseHistory, dateFormat), lines);
}

} // namespace
} // namespace perennia
