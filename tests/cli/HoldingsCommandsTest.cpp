/*
 * Runs the CLI against a throwaway data folder and checks the holdings, commission, page and
 * activity commands, both on their CSV output and on their error messages. SetUp writes the "Main"
 * portfolio (KO and dollar cash) with a percent commission plan, plus an empty "Other" portfolio.
 * Some tests add purchase and dividend histories before running the CLI. Split turns the output
 * into lines and fields, keeping a trailing empty part, so line counts include the text after the
 * final newline.
 */
#include "CliRun.h"

#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

using test::AppendRecord;
using test::DollarCash;
using test::Outcome;
using test::RunCli;

// Splits at every separator. getline yields no part after a trailing separator, so one empty part
// is appended. For example, "a\nb\n" gives {"a", "b", ""}, while empty text gives no parts at all.
std::vector<std::string> Split(const std::string &aText, char aSeparator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(aText);
    while (std::getline(stream, part, aSeparator))
        parts.push_back(part);
    if (!aText.empty() && aText.back() == aSeparator)
        parts.emplace_back();
    return parts;
}

// A data folder whose current portfolio "Main" holds a stock and the dollar cash, with a percent plan.
class HoldingsCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test runs in separate folders.
        folder_ = fs::temp_directory_path() / ("perennia-cli-holdings-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Main");
        // "Other" has no holdings file and serves as a portfolio without holdings.
        fs::create_directories(folder_ / "Other");
        GlobalSettings(folder_, folder_).SetLastPortfolio("Main");
        PortfolioSettings settings(folder_ / "Main");
        // This percent plan is what the commission cases check: 0.5% of the amount, but at least
        // 7. The fixed plan's 4.95 is used only when that plan is named.
        settings.SetCommissionsPercent(true);
        settings.SetPercentPerTransactionCommission(0.5);
        settings.SetPercentMinimumCommission(7);
        settings.SetFixedCommission(4.95);

        auto cds = MakeDataset("cds");
        AppendRecord(*cds, {{"ticker", std::string("KO")},
                            {"company_name", std::string("Coca-Cola")},
                            {"stocks", 10.0},
                            {"price_bought", 50.0},
                            {"last_price", 55.0},
                            {"next_dividend", 0.5},
                            {"dividend_frequency", int64_t{4}},
                            {"tax", 25.0},
                            {"Rating_percent", 70.0},
                            {"dividend_yield", 3.2},
                            {"income", 20.0},
                            {"commissions", 5.0}});
        AppendRecord(*cds, DollarCash(1000.0));
        SaveDataSet(*cds, folder_ / "Main" / "Portfolio.bin");
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Data() const { return "--data=" + folder_.string(); }

    fs::path folder_;
};

TEST_F(HoldingsCommandsTest, HoldingsPrintsComputedFieldsAndTheTotals)
{
    const Outcome outcome = RunCli({Data(), "holdings"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const std::vector<std::string> lines = Split(outcome.out, '\n');
    // The lines are the header, KO, the cash row, the totals row and the empty part after the last
    // newline.
    ASSERT_EQ(lines.size(), 5u) << outcome.out; // header, two holdings, totals, and the final newline
    const std::vector<std::string> header = Split(lines[0], ',');
    std::vector<std::map<std::string, std::string>> rows;
    for (size_t i = 1; i <= 3; ++i) {
        const std::vector<std::string> values = Split(lines[i], ',');
        // Every row must have as many fields as the header so that the map below pairs each value
        // with its column.
        ASSERT_EQ(values.size(), header.size()) << lines[i];
        std::map<std::string, std::string> row;
        for (size_t j = 0; j < header.size(); ++j)
            row[header[j]] = values[j];
        rows.push_back(row);
    }

    const auto &ko = rows[0];
    EXPECT_EQ(ko.at("ticker"), "KO");
    EXPECT_EQ(ko.at("total_invested"), "500");
    EXPECT_EQ(ko.at("total_current_value"), "550");
    EXPECT_EQ(ko.at("total_dividend"), "3.75");
    EXPECT_EQ(ko.at("YOC"), "3");
    EXPECT_EQ(ko.at("pl"), "50");
    EXPECT_EQ(ko.at("percent_change"), "10");
    // 385 is 70% (Rating_percent) of the 550 market value.
    EXPECT_EQ(ko.at("Securities"), "385");
    // The sale commission of the percent plan is its minimum, 7.
    EXPECT_NEAR(std::stod(ko.at("alternative_yield")), 20 / 532.25 * 100, 1e-12);
    EXPECT_EQ(rows[1].at("pl"), "0") << "a cash holding";
    // Each holding's share of the market value, cash included.
    EXPECT_EQ(ko.at("portion"), "35.48");
    EXPECT_EQ(rows[1].at("portion"), "64.52");

    // In the totals row, company_name holds the count of holdings. YOC 1.5 and dividend_yield 1.6
    // equal the means of the two rows, (3 + 0)/2 and (3.2 + 0)/2. Any column not listed here must
    // be empty.
    const std::map<std::string, std::string> totals = {{"company_name", "2"},
                                                       {"total_invested", "500"},
                                                       {"percent_change", "10"},
                                                       {"YOC", "1.5"},
                                                       {"pl", "50"},
                                                       {"Securities", "385"},
                                                       {"total_current_value", "550"},
                                                       {"dividend_yield", "1.6"},
                                                       {"income", "20"},
                                                       {"commissions", "5"}};
    for (const std::string &field : header) {
        const auto total = totals.find(field);
        EXPECT_EQ(rows[2].at(field), total == totals.end() ? "" : total->second) << field;
    }

    auto stored = MakeDataset("cds");
    LoadDataSetFile(folder_ / "Main" / "Portfolio.bin", *stored);
    stored->First();
    // Reloading the saved file shows that the computed column was printed but never written back.
    EXPECT_TRUE(stored->IsNullField("total_current_value")) << "the file is only read";
}

TEST_F(HoldingsCommandsTest, HoldingsOfANamedPortfolio)
{
    // Portfolio names match regardless of case.
    for (const char *name : {"Other", "other", "OTHER"}) {
        const Outcome outcome = RunCli({Data(), "holdings", name});
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        const std::vector<std::string> lines = Split(outcome.out, '\n');
        ASSERT_EQ(lines.size(), 3u) << "a portfolio without holdings: the header and the totals";
        // The totals line of an empty portfolio starts with an empty field followed by a holding
        // count of 0.
        EXPECT_EQ(lines[1].rfind(",0,", 0), 0u) << "no assets: " << lines[1];
    }
    for (const char *name : {"main", "MAIN"}) {
        const Outcome named = RunCli({Data(), "holdings", name});
        ASSERT_EQ(named.code, 0) << named.err;
        EXPECT_EQ(Split(named.out, '\n').size(), 5u) << name;
    }
    // The stored last portfolio may also differ in case from the folder name.
    GlobalSettings(folder_, folder_).SetLastPortfolio("mAIN");
    const Outcome current = RunCli({Data(), "holdings"});
    ASSERT_EQ(current.code, 0) << current.err;
    EXPECT_EQ(Split(current.out, '\n').size(), 5u) << "the current portfolio, named in another case";
}

TEST_F(HoldingsCommandsTest, CommissionFollowsThePortfoliosPlan)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string out;
    };
    // Worked cases: 0.5% of 1000 is 5, raised to the minimum of 7. 0.5% of 2000 is 10. The
    // negative sale also comes out at the minimum. The plan name is matched regardless of case,
    // and the "price" plan gives 0.
    const Case cases[] = {
        {{"commission", "10", "1000"}, "7\n"},          {{"commission", "20", "2000"}, "10\n"},
        {{"commission", "-20", "-2000"}, "7\n"},        {{"commission", "10", "2000", "Fixed"}, "4.95\n"},
        {{"commission", "10", "2000", "price"}, "0\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), Data());
        const Outcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.arguments[1] << " " << c.arguments[2];
    }
}

TEST_F(HoldingsCommandsTest, FailuresGiveAMessage)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    // Missing data or bad values exit with 1, and wrong argument counts with 2. A name such as
    // "../x" is reported as an unknown portfolio like any other.
    const Case cases[] = {
        {{Data(), "holdings", "Nowhere"}, 1, "perennia-cli: There is no portfolio named \"Nowhere\"\n"},
        {{Data(), "holdings", "../x"}, 1, "perennia-cli: There is no portfolio named \"../x\"\n"},
        {{Data(), "holdings", "A", "B"}, 2, "perennia-cli: holdings takes at most 1 argument\n"},
        {{Data(), "commission", "ten", "1000"}, 1, "perennia-cli: \"ten\" is not a number of shares\n"},
        {{Data(), "commission", "10", "1000", "free"},
         1,
         "perennia-cli: \"free\" is not one of the plans price, percent, fixed\n"},
        {{Data(), "commission", "10"}, 2, "perennia-cli: commission takes 2 or 3 arguments\n"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        // Only the start of standard error is compared, so text that follows the message does not
        // fail the test.
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }

    // With the combined view as the last portfolio there is no single current one, so a holdings
    // command without a name fails.
    GlobalSettings(folder_, folder_).SetLastPortfolio("All Portfolios");
    const Outcome combined = RunCli({Data(), "holdings"});
    EXPECT_EQ(combined.code, 1);
    EXPECT_EQ(combined.err, "perennia-cli: There is no current portfolio: name one\n");
}

// KO's dividend of 6 May 2024 with the 10 shares bought in 2020, net of its 25 % tax: received when the
// program believes it is 15 June 2024 and projected quarterly from there; on 1 January, with --gross,
// it and its projected repetitions are all still to come.
TEST_F(HoldingsCommandsTest, PageOverviewPrintsItsDatasetsFiguresAndListsForTheDayGiven)
{
    auto purchases = MakeDataset("cdsPurchaseHistory");
    purchases->Append();
    purchases->Set("symbol", std::string("KO"));
    purchases->Set("shares", 10.0);
    purchases->Set("buy_date", Value(MakeDateTime(DateFromCivil(2020, 1, 2), 10)));
    purchases->Post();
    SaveDataSet(*purchases, folder_ / "Main" / "purchasehistory.xml");
    auto history = MakeDataset("cdsDividendHistory");
    history->Append();
    history->Set("ticker", std::string("KO"));
    history->Set("ex_day", Value(DateFromCivil(2024, 4, 25)));
    history->Set("pay_day", Value(DateFromCivil(2024, 5, 6)));
    history->Set("amount", 0.5);
    history->Set("special", false);
    history->Post();
    SaveDataSet(*history, folder_ / "dividendshistory.bin");

    // The first rows match the holdings file: Total Return is 550 market value + 3.75 received.
    // The figures show Received 3.75 for May plus TilEOY 7.5 for two more projected quarters,
    // giving ThisYear 11.25. Next365 is 4 × 3.75 = 15.
    const Outcome june = RunCli({Data(), "--today", "2024-06-15", "page", "overview", "--portfolio", "Main"});
    ASSERT_EQ(june.code, 0) << june.err;
    EXPECT_EQ(
        june.out.rfind("# cdsInvestments\nID,amount_name,amount\n1,Commissions,5\n2,Cost Basis ROI,3.75\n"
                       "3,Market Value,550\n4,Cost Basis,500\n5,Total Return,553.75\n"
                       "# cdsPortfolioGrowth\nID,div_date,this_year_received,this_year_remain,projected,"
                       "projected_increase\n",
                       0),
        0u)
        << june.out;
    EXPECT_NE(june.out.find("# figures\nNext365,15\nThisYear,11.25\nTilEOY,7.5\nNextYear,15\nReceived,3.75\n"
                            "LastYear,0\nTwoYearsAgo,0\nCommissions,5\nCostBasis,500\nI5,"),
              std::string::npos)
        << june.out;
    // These three sections are printed even when empty.
    EXPECT_NE(june.out.find("\n# warnings\n# increases\n# expected\n"), std::string::npos) << june.out;

    // With --gross each payment is 10 × 0.5 = 5. From 1 January the year holds May, August and
    // November (15), and the next year holds four payments (20). This run also takes the
    // "--today=" form and falls back to the last portfolio.
    const Outcome january = RunCli({Data(), "--today=2024-01-01", "page", "overview", "--gross"});
    ASSERT_EQ(january.code, 0) << january.err;
    EXPECT_NE(january.out.find("# figures\nNext365,15\nThisYear,15\nTilEOY,15\nNextYear,20\nReceived,0\n"),
              std::string::npos)
        << january.out;

    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{Data(), "page"}, "perennia-cli: page needs the name of a page\n"},
        {{Data(), "page", "sideways"},
         "perennia-cli: \"sideways\" is not one of the pages overview, monthly, matrix, dividends-history, "
         "stocks-diversity, sectors-diversity, roi, gain-loss, increase\n"},
        {{Data(), "page", "overview", "--currency", "XYZ"},
         "perennia-cli: \"XYZ\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD\n"},
        {{Data(), "page", "overview", "--portfolio"}, "perennia-cli: --portfolio needs a name\n"},
    };
    // Every case here is a usage error and so exits with 2.
    for (const Case &c : cases) {
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
    }
}

// KO, 10 shares bought for 500 and 5 commission a year before 15 June 2024 (366 days), one dividend of
// 0.5 less 25 % tax on 6 May, worth 550 today. The expected rates were computed apart, by a Python XIRR
// (bisection) of the same flows; this year starts from the 10 shares at 52.7322, the price on 1 January
// on the line from 50 to today's 55.
TEST_F(HoldingsCommandsTest, PageRoiPrintsItsRowsAndTheReturnsOfEveryPeriod)
{
    auto purchases = MakeDataset("cdsPurchaseHistory");
    purchases->Append();
    purchases->Set("symbol", std::string("KO"));
    purchases->Set("shares", 10.0);
    purchases->Set("total_price", 500.0);
    purchases->Set("commissions", 5.0);
    purchases->Set("buy_date", Value(MakeDateTime(DateFromCivil(2023, 6, 15), 10)));
    purchases->Post();
    SaveDataSet(*purchases, folder_ / "Main" / "purchasehistory.xml");
    auto history = MakeDataset("cdsDividendHistory");
    const auto pay = [&](Date aExDay, Date aPayDay, double aAmount, bool aSpecial) {
        history->Append();
        history->Set("ticker", std::string("KO"));
        history->Set("ex_day", Value(aExDay));
        history->Set("pay_day", Value(aPayDay));
        history->Set("amount", aAmount);
        history->Set("special", aSpecial);
        history->Post();
    };
    pay(DateFromCivil(2024, 4, 25), DateFromCivil(2024, 5, 6), 0.5, false);
    pay(DateFromCivil(2023, 3, 1), DateFromCivil(2023, 3, 15), 0.45, false);
    pay(DateFromCivil(2023, 5, 1), DateFromCivil(2023, 5, 15), 2.0, true);
    pay(DateFromCivil(2022, 3, 1), DateFromCivil(2022, 3, 15), 0.4, false);
    SaveDataSet(*history, folder_ / "dividendshistory.bin");

    const Outcome roi = RunCli({Data(), "--today", "2024-06-15", "page", "roi"});
    ASSERT_EQ(roi.code, 0) << roi.err;
    // invested 496.25 is the 500 paid less the 3.75 received. The earliest dividend is the first
    // one paid after the purchase, and the three older payments precede it.
    const std::string head = "# cdsTotalReturns\n"
                             "ID,symbol,company_name,invested,income,earliest_dividend,frequency\n"
                             "1,KO,Coca-Cola,496.25,3.75,2024-05-06,4\n"
                             "# returns\n";
    ASSERT_EQ(roi.out.rfind(head, 0), 0u) << roi.out;
    // The TWR values match the flows: 1y is 553.75 / 505 − 1 = 9.65%, with 505 being cost plus
    // commission. ytd is 553.75 / 527.322 − 1 = 5.01%. 3y, 5y and all equal 1y because the holding
    // is less than a year old.
    const struct
    {
        const char *scope;
        const char *period;
        double mwr;
        double twr;
    } expected[] = {
        {"portfolio", "ytd", 11.371410999639686, 5.011658031088095},
        {"KO", "ytd", 11.371410999639686, 5.011658031088095},
        {"portfolio", "1y", 9.633359111453188, 9.653465346534663},
        {"KO", "1y", 9.633359111453188, 9.653465346534663},
        {"portfolio", "3y", 9.633359111453188, 9.653465346534663},
        {"KO", "3y", 9.633359111453188, 9.653465346534663},
        {"portfolio", "5y", 9.633359111453188, 9.653465346534663},
        {"KO", "5y", 9.633359111453188, 9.653465346534663},
        {"portfolio", "all", 9.633359111453188, 9.653465346534663},
        {"KO", "all", 9.633359111453188, 9.653465346534663},
    };
    const std::vector<std::string> lines = Split(roi.out.substr(head.size()), '\n');
    // Each scope and period pair is one line, and the last element is the empty part after the
    // final newline.
    ASSERT_EQ(lines.size(), std::size(expected) + 1) << roi.out; // and the empty text after the last line
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> fields = Split(lines[i], ',');
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[0], expected[i].scope);
        EXPECT_EQ(fields[1], expected[i].period);
        // The MWR tolerance is looser than the TWR one because the expected rates came from a
        // bisection.
        EXPECT_NEAR(std::stod(fields[2]), expected[i].mwr, 1e-7);
        EXPECT_NEAR(std::stod(fields[3]), expected[i].twr, 1e-9);
    }

    // On the day of the purchase there is nothing to measure yet: the fields stay empty.
    const Outcome early = RunCli({Data(), "--today", "2023-06-15", "page", "roi"});
    ASSERT_EQ(early.code, 0) << early.err;
    // Only the first two return lines are checked.
    EXPECT_NE(early.out.find("# returns\nportfolio,ytd,,\nKO,ytd,,\n"), std::string::npos) << early.out;

    // The Increase page: regular dividends per share paid in 2023 and in 2022, the special one left out.
    const Outcome increase = RunCli({Data(), "--today", "2024-06-15", "page", "increase"});
    ASSERT_EQ(increase.code, 0) << increase.err;
    // yminus1 and yminus2 are 2023 and 2022 counted back from the given day in 2024. The special
    // 2.0 payment of 2023 is left out, so 0.45 remains.
    EXPECT_EQ(increase.out, "# cdsIncreases\nID,yminus1,yminus2,symbol\n1,0.45,0.4,KO\n");
}

// KO, 10 shares since 2020 and 2 more since 1 May 2024, net of its 25 % tax: the payment of 6 May is
// received, the one of 10 July (ex-day 28 June, 12 shares) is still to come and is projected quarterly
// with the 10 shares the holding shows.
TEST_F(HoldingsCommandsTest, MonthlyPagesAndTheActivityReportPrintTheirDatasets)
{
    auto purchases = MakeDataset("cdsPurchaseHistory");
    const auto buy = [&](double aShares, double aTotal, double aCommissions, DateTime aWhen) {
        purchases->Append();
        purchases->Set("symbol", std::string("KO"));
        purchases->Set("shares", aShares);
        purchases->Set("total_price", aTotal);
        purchases->Set("commissions", aCommissions);
        purchases->Set("buy_date", Value(aWhen));
        purchases->Post();
    };
    buy(10, 500, 5, MakeDateTime(DateFromCivil(2020, 1, 2), 10));
    buy(2, 110, 7, MakeDateTime(DateFromCivil(2024, 5, 1), 10));
    SaveDataSet(*purchases, folder_ / "Main" / "purchasehistory.xml");
    auto history = MakeDataset("cdsDividendHistory");
    const auto pay = [&](Date aExDay, Date aPayDay) {
        history->Append();
        history->Set("ticker", std::string("KO"));
        history->Set("ex_day", Value(aExDay));
        history->Set("pay_day", Value(aPayDay));
        history->Set("amount", 0.5);
        history->Set("special", false);
        history->Post();
    };
    pay(DateFromCivil(2024, 4, 25), DateFromCivil(2024, 5, 6));
    pay(DateFromCivil(2024, 6, 28), DateFromCivil(2024, 7, 10));
    SaveDataSet(*history, folder_ / "dividendshistory.bin");

    const Outcome monthly = RunCli({Data(), "--today", "2024-06-15", "page", "monthly"});
    ASSERT_EQ(monthly.code, 0) << monthly.err;
    // The July payment is 12 shares × 0.5 less 25% tax = 4.5 still to pay. Later quarters are
    // projected with the 10 shares, 3.75 each, and May's 3.75 received comes last.
    EXPECT_EQ(monthly.out, "# cdsDivMonthlyGraph\n"
                           "ID,ValueDate,amount_to_pay,amount_paid,amount_projected\n"
                           "1,2024-07-01,4.5,,\n"
                           "2,2024-10-01,,,3.75\n"
                           "3,2025-01-01,,,3.75\n"
                           "4,2025-04-01,,,3.75\n"
                           "5,2024-05-01,,3.75,\n");

    const Outcome matrix = RunCli({Data(), "--today", "2024-06-15", "page", "matrix", "--exday", "--gross"});
    ASSERT_EQ(matrix.code, 0) << matrix.err;
    // With --exday and --gross the amounts fall in the ex-day months: April 10 × 0.5 = 5, June 12
    // × 0.5 = 6, then 5 in September and in December, for a total of 21.
    EXPECT_EQ(matrix.out, "# cdsMatrix\n"
                          "ID,ticker,company_name,january,february,march,april,may,june,july,august,"
                          "september,october,november,december,total_div,january_ny,february_ny\n"
                          "1,KO,Coca-Cola,,,,5,,6,,,5,,,5,21,,\n"
                          "# cdsMatrixColoring\n"
                          "ID,symbol,month_of,pfp,amount,full_date,event_type,all_day,increase\n"
                          "1,KO,6,1,6,2024-06-28,0,1,0\n"
                          "2,KO,9,2,5,2024-09-28,0,1,\n"
                          "3,KO,12,2,5,2024-12-28,0,1,\n"
                          "4,KO,4,0,5,2024-04-25,0,1,0\n");

    const Outcome activity
        = RunCli({Data(), "--today", "2024-06-15", "activity", "2024-04-20", "2024-05-10"});
    ASSERT_EQ(activity.code, 0) << activity.err;
    // The purchase Amount 117 is 110 plus the 7 commission, while the purchases summary keeps 110.
    // The pay-day tax 1.25 is 25% of 5. The June ex-day lies outside the range and is not listed.
    EXPECT_EQ(activity.out, "# cdsActivityReport\n"
                            "ID,Symbol,Activity,ActivityDate,Amount,tax,commissions\n"
                            "1,KO,Purchased 2.00 shares,2024-05-01T10:00:00,117,,7\n"
                            "2,KO,Ex day of 0.5$ (10.00 shares),2024-04-25T00:00:00,5,,\n"
                            "3,KO,Pay day of 0.5$ (10.00 shares),2024-05-06T00:00:00,5,1.25,\n"
                            "# summaries\npurchases,110\nsales,0\ndivs,5\n");

    // The overview's activity cards: the same rows, as the last 30 days up to 20 May take them in.
    const Outcome overview = RunCli({Data(), "--today", "2024-05-20", "page", "overview"});
    ASSERT_EQ(overview.code, 0) << overview.err;
    // On 20 May all three rows, the earliest on 25 April, fall within the last 30 days.
    EXPECT_NE(overview.out.find("\n# cdsActivityReport\n"
                                "ID,Symbol,Activity,ActivityDate,Amount,tax,commissions\n"
                                "1,KO,Purchased 2.00 shares,2024-05-01T10:00:00,117,,7\n"
                                "2,KO,Ex day of 0.5$ (10.00 shares),2024-04-25T00:00:00,5,,\n"
                                "3,KO,Pay day of 0.5$ (10.00 shares),2024-05-06T00:00:00,5,1.25,\n"
                                "# figures\n"),
              std::string::npos)
        << overview.out;
    // A month later none of them is within 30 days, in euros as in dollars.
    const Outcome later = RunCli({Data(), "--today", "2024-06-20", "page", "overview", "--currency", "EUR"});
    ASSERT_EQ(later.code, 0) << later.err;
    EXPECT_NE(later.out.find("\n# cdsActivityReport\nID,Symbol,Activity,ActivityDate,Amount,tax,commissions\n"
                             "# figures\n"),
              std::string::npos)
        << later.out;

    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{Data(), "activity", "2024-04-20"}, "perennia-cli: activity takes 2 dates\n"},
        {{Data(), "activity", "2024-04-20", "20/05/2024"},
         "perennia-cli: \"20/05/2024\" is not a date of the form yyyy-mm-dd\n"},
        {{Data(), "activity", "2024-04-20", "2024-05-10", "--currency", "XYZ"},
         "perennia-cli: \"XYZ\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD\n"},
    };
    // Each of these is a usage error, exiting with 2 and a message at the start of standard error.
    for (const Case &c : cases) {
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
    }
}

} // namespace
} // namespace perennia::cli
