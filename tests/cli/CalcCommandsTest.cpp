/*
 * Tests the calc subcommands (time-to-freedom, balance, purchase and year) against a portfolio
 * built fresh for each test, with today fixed at 2024-06-15. The numbers in the cases follow from
 * that portfolio: 2200 of stock value, 1000 of cash, and one net dividend payment of 3.75 a
 * quarter. Output is compared exactly. Every refused case must print nothing to stdout and exit
 * with 2 for a malformed command line or 1 for a refusal the data causes.
 */
#include "CliRun.h"

#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

using test::AppendRecord;
using test::DollarCash;
using test::Outcome;
using test::RunCli;

// The portfolio "Main" on 15 June 2024: KO, 10 shares bought in 2020 at 55 taxed 25 %, paying 0.50 a
// quarter (3.75 net, last paid in May, so next in August, November, February...); PEP, 10 shares at 165
// without dividends; and 1000 US dollars of cash.
class CalcCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name carries the process id, so concurrent test processes don't share it;
        // TearDown removes it.
        folder_ = fs::temp_directory_path() / ("perennia-cli-calc-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Main");
        GlobalSettings(folder_, folder_).SetLastPortfolio("Main");

        auto cds = MakeDataset("cds");
        // Worth is measured at last_price: KO 10 * 55 = 550, PEP 10 * 165 = 1650, 2200 in all.
        AppendRecord(*cds, {{"ticker", std::string("KO")},
                            {"stocks", 10.0},
                            {"price_bought", 50.0},
                            {"last_price", 55.0},
                            {"dividend_frequency", int64_t{4}},
                            {"tax", 25.0}});
        AppendRecord(*cds, {{"ticker", std::string("PEP")},
                            {"stocks", 10.0},
                            {"price_bought", 150.0},
                            {"last_price", 165.0}});
        AppendRecord(*cds, DollarCash(1000.0));
        SaveDataSet(*cds, folder_ / "Main" / "Portfolio.bin");
        auto purchases = MakeDataset("cdsPurchaseHistory");
        AppendRecord(*purchases, {{"symbol", std::string("KO")},
                                  {"shares", 10.0},
                                  {"buy_date", Value(MakeDateTime(DateFromCivil(2020, 1, 2), 10))}});
        SaveDataSet(*purchases, folder_ / "Main" / "purchasehistory.xml");
        auto history = MakeDataset("cdsDividendHistory");
        // Taxed 25 %, 0.5 a share nets 0.375; over 10 shares that is 3.75 per payment, last paid 6
        // May 2024.
        AppendRecord(*history, {{"ticker", std::string("KO")},
                                {"ex_day", Value(DateFromCivil(2024, 4, 25))},
                                {"pay_day", Value(DateFromCivil(2024, 5, 6))},
                                {"amount", 0.5},
                                {"special", false}});
        SaveDataSet(*history, folder_ / "dividendshistory.bin");
    }
    void TearDown() override { fs::remove_all(folder_); }

    Outcome Calc(std::vector<std::string> aWords)
    {
        // The options and "calc" come first; each test's words follow, so a case may put
        // --portfolio on either side of the calculator's name.
        std::vector<std::string> arguments{"--data=" + folder_.string(), "--today", "2024-06-15", "calc"};
        arguments.insert(arguments.end(), aWords.begin(), aWords.end());
        return RunCli(arguments);
    }

    fs::path folder_;
};

TEST_F(CalcCommandsTest, EachCalculatorPrintsWhatItsBoxShows)
{
    struct Case
    {
        std::vector<std::string> words;
        std::string out;
    };
    // For 2210, the payments go 2203.75 in August, 2207.50 in November and 2211.25 in February: 8
    // months, 8 / 12 = 0.67 years.
    const Case cases[] = {
        // Worth 2200 (cash counts nothing); three payments of 3.75 pass 2210 in February.
        {{"time-to-freedom", "2210", "--growth", "0"},
         "Current Worth: $2,200.00\nGrowth: 0.00%\nAmount: $2,210.00\nTime Left: 8 months / 0.67 years\n"},
        {{"time-to-freedom", "2000", "--growth", "0"},
         "Current Worth: $2,200.00\nGrowth: 0.00%\nAmount: $2,000.00\nTime Left: You are free!!!\n"},
        // The next 365 days bring four payments, 15: 1.25 a month, 1.375 after a year, 1.5125 after two.
        {{"time-to-freedom", "1.5", "--monthly", "--growth", "10"},
         "Current Income (m): $1.25\nGrowth: 10.00%\nAmount: $1.50\nTime Left: 24 months / 2 years\n"},
        // Each should be worth 1100: KO 550 at 55, PEP 1650 at 165.
        {{"balance"}, "Symbol/Tag,Action,Shares/Money\nKO,Buy,10\nPEP,Sell,4\n"},
        {{"balance", "--by-yield"}, "Symbol/Tag,Action,Shares/Money\n"},
        // One tag (none): it holds the whole market value already.
        {{"balance", "--by-tag"}, "Symbol/Tag,Action,Shares/Money\n"},
        {{"purchase", "1010"},
         "I buy shares when I have: $1,010.00\nI'll have this amount in: 8mo (1,011.25$)\n"},
        {{"purchase", "900"},
         "I buy shares when I have: $900.00\nI'll have this amount in: You have enough\n"},
        {{"year", "2024"}, "Dividends: $3.75\n"},
        {{"year", "2020"}, "Dividends: $0.00\n"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = Calc(c.words);
        EXPECT_EQ(outcome.code, 0) << c.words[0] << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
    }

    // With totals' cents hidden, 3.75 prints as $4.
    PortfolioSettings(folder_ / "Main").SetHideTotalsCents(true);
    EXPECT_EQ(Calc({"year", "2024"}).out, "Dividends: $4\n");
}

TEST_F(CalcCommandsTest, PortfolioOptionChoosesWhichPortfolioIsMeasured)
{
    // "Side" holds only PEP and 5000 dollars of cash; "Main" stays the current portfolio.
    fs::create_directories(folder_ / "Side");
    auto cds = MakeDataset("cds");
    AppendRecord(
        *cds,
        {{"ticker", std::string("PEP")}, {"stocks", 20.0}, {"price_bought", 150.0}, {"last_price", 165.0}});
    AppendRecord(*cds, DollarCash(5000.0));
    SaveDataSet(*cds, folder_ / "Side" / "Portfolio.bin");
    PortfolioSettings(folder_ / "Side").SetHideTotalsCents(true);

    struct Case
    {
        std::vector<std::string> words;
        std::string out;
    };
    // Side holds 20 PEP at 165, worth 3300, and its 5000 of cash already covers 1010. Its name
    // matches in lower case too.
    const Case cases[] = {
        {{"purchase", "1010", "--portfolio", "Side"},
         "I buy shares when I have: $1,010.00\nI'll have this amount in: You have enough\n"},
        // Its own worth (cash counts nothing) and its own hidden cents.
        {{"--portfolio", "side", "time-to-freedom", "3000", "--growth", "0"},
         "Current Worth: $3,300\nGrowth: 0.00%\nAmount: $3,000\nTime Left: You are free!!!\n"},
        {{"purchase", "1010", "--portfolio", "Main"},
         "I buy shares when I have: $1,010.00\nI'll have this amount in: 8mo (1,011.25$)\n"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = Calc(c.words);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
    }

    // An unknown portfolio is a refusal (1), not a malformed line, and nothing goes to stdout.
    const Outcome missing = Calc({"balance", "--portfolio", "Nowhere"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "perennia-cli: There is no portfolio named \"Nowhere\"\n");
    EXPECT_EQ(missing.out, "");
}

TEST_F(CalcCommandsTest, BadInputEndsWithAMessageAndNothingPrinted)
{
    struct Case
    {
        std::vector<std::string> words;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{},
         2,
         "perennia-cli: calc needs the name of a calculator: time-to-freedom, balance, purchase or year\n"},
        {{"sideways"},
         2,
         "perennia-cli: \"sideways\" is not one of the calculators time-to-freedom, balance, purchase, "
         "year\n"},
        {{"purchase", "lots"}, 2, "perennia-cli: \"lots\" is not an amount above 0\n"},
        {{"purchase", "-5"}, 2, "perennia-cli: \"-5\" is not an amount above 0\n"},
        {{"purchase"}, 2, "perennia-cli: calc purchase takes the amount of the purchase\n"},
        {{"time-to-freedom", "100", "--by-tag"},
         2,
         "perennia-cli: calc time-to-freedom does not take \"--by-tag\"\n"},
        {{"time-to-freedom", "100", "--growth", "-100"},
         2,
         "perennia-cli: \"-100\" is not a yearly growth in percent above -100\n"},
        {{"balance", "--by-yield", "--by-tag"},
         2,
         "perennia-cli: calc balance takes --by-yield or --by-tag, not both\n"},
        {{"year", "24"}, 2, "perennia-cli: \"24\" is not a year\n"},
        {{"year", "2019"},
         1,
         "perennia-cli: Select a year from 2020 to 2024: the years from the first transaction of the "
         "portfolio "
         "to this year\n"},
        {{"year", "2025"},
         1,
         "perennia-cli: Select a year from 2020 to 2024: the years from the first transaction of the "
         "portfolio "
         "to this year\n"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = Calc(c.words);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        // rfind from position 0 returns 0 only when stderr starts with the expected message.
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }

    // The box's own messages: no holding to measure, no income to show.
    SaveDataSet(*MakeDataset("cds"), folder_ / "Main" / "Portfolio.bin");
    const Outcome empty = Calc({"balance"});
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.err, "perennia-cli: First add at least one stock to your portfolio\n");
    // With no holdings there is no monthly income to grow from, so the monthly form is refused
    // with exit 1.
    const Outcome income = Calc({"time-to-freedom", "100", "--monthly"});
    EXPECT_EQ(income.code, 1);
    EXPECT_EQ(income.err,
              "perennia-cli: Please move to dashboard in order to initialize data for this calculation\n");
}

} // namespace
} // namespace perennia::cli
