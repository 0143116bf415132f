/*
 * Checks that the CLI's "page" command prints each comparison page as CSV tables, each headed by a
 * "# Name" line. SetUp writes a throwaway data folder that makes "Main" the last-used portfolio,
 * with a holdings file and a shared dividend history. TearDown deletes the folder again. The test
 * runs every page with the same fixed day and compares the whole of standard output.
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

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

using test::AppendRecord;
using test::DollarCash;
using test::Outcome;
using test::RunCli;

// A data folder whose portfolio "Main" holds KO (cost 500, worth 550), T (cost 300, worth 250) and the
// dollar cash (1000), with a dividend history of KO and of a symbol it does not hold.
class ComparisonCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing or deleting each other's data.
        folder_ = fs::temp_directory_path() / ("perennia-cli-comparison-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Main");
        // No page command below names a portfolio, so they all read "Main" through this setting.
        GlobalSettings(folder_, folder_).SetLastPortfolio("Main");

        auto cds = MakeDataset("cds");
        AppendRecord(*cds, {{"ticker", std::string("KO")},
                            {"company_name", std::string("Coca-Cola")},
                            {"industry", std::string("Beverages")},
                            {"stocks", 10.0},
                            {"price_bought", 50.0},
                            {"last_price", 55.0}});
        AppendRecord(*cds, {{"ticker", std::string("T")},
                            {"company_name", std::string("AT&T")},
                            {"industry", std::string("Telecom")},
                            {"stocks", 20.0},
                            {"price_bought", 15.0},
                            {"last_price", 12.5}});
        AppendRecord(*cds, DollarCash(1000.0));
        SaveDataSet(*cds, folder_ / "Main" / "Portfolio.bin");

        auto history = MakeDataset("cdsDividendHistory");
        const auto pay = [&](const char *aTicker, Date aExDay, double aAmount) {
            history->Append();
            history->Set("ticker", std::string(aTicker));
            history->Set("ex_day", Value(aExDay));
            // The pay day is the ex-day plus 11 days of the Date's day count, so 2024-03-14 gives
            // the 2024-03-25 that the expected output shows.
            history->Set("pay_day", Value(Date{aExDay.day + 11}));
            history->Set("amount", aAmount);
            history->Set("special", false);
            history->Post();
        };
        pay("KO", DateFromCivil(2024, 3, 14), 0.485);
        pay("KO", DateFromCivil(2024, 6, 14), 0.46);
        // ABBV is in the history but not in "Main", which is why its row reads "No" under
        // in_selected_portfolio.
        pay("ABBV", DateFromCivil(2024, 4, 12), 1.55);
        SaveDataSet(*history, folder_ / "dividendshistory.bin");
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Data() const { return "--data=" + folder_.string(); }

    fs::path folder_;
};

TEST_F(ComparisonCommandsTest, PagesPrintTheirTablesInThePagesOrder)
{
    struct Case
    {
        const char *page;
        std::string out;
    };
    // Worked numbers: the values 250 (20 × 12.5), 550 (10 × 55) and 1000 sum to 1800, so T is
    // 250/1800 = 13.89%. Gain-loss is worth over cost: T 250/300 − 1 = −16.67%, KO 550/500 − 1 =
    // 10%. KO's 0.46 after 0.485 is the row marked cut.
    const Case cases[] = {
        {"dividends-history", "# DividendsHistory\n"
                              "in_selected_portfolio,ticker,ex_day,pay_day,amount,special,increase,cut\n"
                              "Yes,KO,2024-06-14,2024-06-25,0.46,false,,true\n"
                              "Yes,KO,2024-03-14,2024-03-25,0.485,false,,false\n"
                              "No,ABBV,2024-04-12,2024-04-23,1.55,false,,false\n"},
        {"stocks-diversity", "# StocksDiversity\n"
                             "name,legend,value,percent,caption\n"
                             "AT&T,AT&T,250,13.88888888888889,13.89%\n"
                             "Coca-Cola,Coca-Cola,550,30.555555555555557,30.56%\n"
                             "US Dollar,US Dollar,1000,55.55555555555556,55.56%\n"},
        {"sectors-diversity", "# SectorsDiversity\n"
                              "name,legend,value,percent,caption\n"
                              "Beverages,Beverages,550,30.555555555555557,30.56%\n"
                              "Cash,Cash,1000,55.55555555555556,55.56%\n"
                              "Telecom,Telecom,250,13.88888888888889,13.89%\n"
                              "# SectorSymbols\n"
                              "sector,name,legend,value,percent,caption\n"
                              "Beverages,KO,KO,550,100,100.00%\n"
                              "Cash,USD,USD,1000,100,100.00%\n"
                              "Telecom,T,T,250,100,100.00%\n"},
        {"gain-loss", "# GainLoss\n"
                      "ticker,percent,caption,sign\n"
                      "T,-16.67,-16.67%,-1\n"
                      "USD,0,0.00%,0\n"
                      "KO,10,10.00%,1\n"},
    };
    for (const Case &c : cases) {
        // Passing a fixed --today keeps the output independent of the day the test runs.
        const Outcome outcome = RunCli({Data(), "--today", "2024-07-01", "page", c.page});
        EXPECT_EQ(outcome.code, 0) << c.page << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.page;
    }
}

} // namespace
} // namespace perennia::cli
