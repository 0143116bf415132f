/*
 * Tests the portfolios command, which prints one CSV line per portfolio with its count of
 * holdings, its market value and whether it is current. The fixture writes Portfolio.bin files
 * directly with WriteHoldings. Run checks and strips the heading line and sorts the rest, since
 * the command lists portfolios in the data folder's order. The cases check the values and the
 * current flag for a normal selection and an All Portfolios selection, that the files are only
 * read, and the refusals for a missing folder and an extra argument.
 */
#include "CliRun.h"

#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::RunCli;

std::vector<std::string> Lines(const std::string &aText)
{
    std::vector<std::string> lines;
    std::istringstream stream(aText);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Three portfolios: "Main" with a stock and the dollar cash, "Other, Inc" (a name CSV must quote) with one
// stock, and "Empty" without files.
class PortfoliosCommandTest : public ::testing::Test
{
protected:
    PortfoliosCommandTest()
    {
        // In Main, 10 KO at a last price of 55 gives 550, plus a cash row of 1000. That row counts
        // as a holding but not toward the value.
        WriteHoldings("Main", {{"KO", 10, 55}}, 1000);
        // In "Other, Inc", 2 × 100.25 gives 200.5, and a cash amount of 0 adds no cash row.
        WriteHoldings("Other, Inc", {{"PG", 2, 100.25}}, 0);
        fs::create_directories(temp_.Path() / "Empty");
    }

    struct Holding
    {
        std::string ticker;
        double stocks;
        double lastPrice;
    };
    void WriteHoldings(const std::string &aName, const std::vector<Holding> &aHoldings, double aCash)
    {
        fs::create_directories(temp_.Path() / aName);
        auto cds = MakeDataset("cds");
        for (const Holding &holding : aHoldings)
            perennia::test::Add(*cds, {{"ticker", holding.ticker},
                                       {"company_name", holding.ticker + " Inc."},
                                       {"stocks", holding.stocks},
                                       {"price_bought", 40.0},
                                       {"last_price", holding.lastPrice}});
        // A cash row is one "share" priced at the whole amount and typed CASH, so the command can
        // tell it apart from stocks.
        if (aCash != 0)
            perennia::test::Add(*cds, {{"ticker", std::string("USD")},
                                       {"company_name", std::string("US Dollar")},
                                       {"industry", std::string("Cash")},
                                       {"stock_type", int64_t{CASH}},
                                       {"stocks", 1.0},
                                       {"price_bought", aCash},
                                       {"last_price", aCash}});
        SaveDataSet(*cds, temp_.Path() / aName / "Portfolio.bin");
    }

    // The data lines in name order (the data folder lists the portfolios in its own order).
    std::vector<std::string> Run(Outcome &aOutcome)
    {
        aOutcome = RunCli({"--data", temp_.Path().string(), "portfolios"});
        std::vector<std::string> lines = Lines(aOutcome.out);
        if (lines.empty())
            return lines;
        // This helper returns a value, where gtest's ASSERT macros cannot be used, so EXPECT is
        // used instead; a wrong heading still fails the test.
        EXPECT_EQ(lines.front(), "name,holdings,market_value,current");
        lines.erase(lines.begin());
        // Sorting by byte value puts "\"Other, Inc\"" first, as '"' comes before the letters.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    perennia::test::TempFolder temp_;
};

TEST_F(PortfoliosCommandTest, ListsEveryPortfolioWithItsAssetsValueAndTheCurrentOne)
{
    // The setting names "main" in lower case and Main is marked current, so the match ignores
    // case.
    GlobalSettings(temp_.Path(), temp_.Path()).SetLastPortfolio("main");
    Outcome outcome;
    const auto lines = Run(outcome);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // The value is what the My Assets list totals: the stocks at their last price, cash left out.
    EXPECT_EQ(lines, (std::vector<std::string>{"\"Other, Inc\",1,200.5,false", "Empty,0,0,false",
                                               "Main,2,550,true"}));
    auto stored = MakeDataset("cds");
    LoadDataSetFile(temp_.Path() / "Main" / "Portfolio.bin", *stored);
    stored->First();
    EXPECT_TRUE(stored->IsNullField("total_current_value")) << "the files are only read";
}

TEST_F(PortfoliosCommandTest, InTheAllPortfoliosViewMarksThePortfolioShownBeforeIt)
{
    GlobalSettings settings(temp_.Path(), temp_.Path());
    settings.SetLastPortfolio("All Portfolios");
    // While All Portfolios is the last portfolio, the one shown before it, here Empty, is the one
    // marked true.
    settings.SetLastBeforeAllPortfolios("Empty");
    Outcome outcome;
    const auto lines = Run(outcome);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(lines, (std::vector<std::string>{"\"Other, Inc\",1,200.5,false", "Empty,0,0,true",
                                               "Main,2,550,false"}));
}

TEST_F(PortfoliosCommandTest, RefusesAMissingDataFolderAndExtraArguments)
{
    const Outcome missing = RunCli({"--data", (temp_.Path() / "nowhere").string(), "portfolios"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err,
              "perennia-cli: There is no data folder at \"" + (temp_.Path() / "nowhere").string() + "\"\n");
    EXPECT_TRUE(missing.out.empty());

    const Outcome extra = RunCli({"--data", temp_.Path().string(), "portfolios", "Main"});
    EXPECT_EQ(extra.code, 2);
    // rfind with position 0 returning 0 means the error starts with this line; more text may
    // follow it.
    EXPECT_EQ(extra.err.rfind("perennia-cli: portfolios takes 0 arguments\n", 0), 0u);
}

} // namespace
} // namespace perennia::cli
