#include "CliRun.h"
#include "FixtureServer.h"

#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <InstanceLock.h>
#include <Schema.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

using test::Outcome;
using test::RunCli;
using ::testing::HasSubstr;

// A data folder whose portfolio "Main" holds KO, PG, BAD and the dollar cash, with every source pointed at
// the local fixture server, which knows the prices of KO and PG.
class UpdateCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(Data() / "Main");
        GlobalSettings settings(Data(), Data());
        settings.SetLastPortfolio("Main");
        for (size_t i = 0; i < kSourceCount; ++i) {
            const SourceInfo &info = InfoOf(static_cast<Source>(i));
            settings.SetSourceAddress(info.settingKey, server_.Address());
        }
        // The fixture server answers as the classic services do.
        settings.SetRateService("Fixer");
        settings.SetPriceService("GoogleFinance");
        settings.SetDividendService("Classic");
        auto cds = MakeDataset("cds");
        for (const char *ticker : {"KO", "PG", "BAD"})
            perennia::test::Add(*cds, {{"ticker", Value(ticker)},
                                       {"industry", Value("Staples")},
                                       {"stock_type", Value(int64_t{REGULAR})},
                                       {"stocks", Value(10.0)},
                                       {"last_price", Value(12.0)}});
        perennia::test::Add(*cds, {{"ticker", Value("USD")},
                                   {"company_name", Value("US Dollar")},
                                   {"industry", Value("Cash")},
                                   {"stock_type", Value(int64_t{CASH})},
                                   {"stocks", Value(1.0)},
                                   {"last_price", Value(1000.0)}});
        SaveDataSet(*cds, Data() / "Main" / "Portfolio.bin");
        auto screener = MakeDataset("cdsScreener");
        perennia::test::Add(*screener, {{"ticker", Value("KO")}, {"last_price", Value(1.0)}});
        SaveDataSet(*screener, Data() / "Screener.bin");

        server_.ServeText("/finance?q=NYSE:KO",
                          "<meta itemprop=\"price\" content=\"61.25\" /> Currency in USD");
        server_.ServeText("/finance?q=NYSE:PG",
                          "<meta itemprop=\"price\" content=\"140.5\" /> Currency in USD");
    }

    fs::path Data() const { return folder_.Path() / "PerenniaData"; }
    double Price(const std::string &aDataset, const fs::path &aFile, const std::string &aTicker)
    {
        auto dataset = MakeDataset(aDataset);
        LoadDataSetFile(aFile, *dataset);
        EXPECT_TRUE(dataset->Locate("ticker", Value(aTicker))) << aTicker;
        return dataset->AsFloat("last_price");
    }

    perennia::test::TempFolder folder_;
    perennia::test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
};

TEST_F(UpdateCommandTest, UpdatesThePricesMergesSavesAndListsTheFailures)
{
    const Outcome outcome = RunCli({"--data", Data().string(), "update", "prices"});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("2 of 3 symbols updated, 1 failed, 0 dividends added\nFailed: BAD\n"));
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "KO"), 61.25);
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "PG"), 140.5);
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "BAD"), 12.0);
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "USD"), 1000.0) << "cash is never sent";
    EXPECT_EQ(Price("cdsScreener", Data() / "Screener.bin", "KO"), 61.25);
    EXPECT_NE(PortfolioSettings(Data() / "Main").LastUpdatePrices(), MakeDateTime(DateFromSettingsDays(0)));
    EXPECT_EQ(server_.CountOf("/finance?q=NYSE:USD"), 0);
}

TEST_F(UpdateCommandTest, UpdatesTheScreenerOfANamedPortfolio)
{
    const Outcome outcome
        = RunCli({"--data", Data().string(), "update", "both", "--screener", "--portfolio", "Main"});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("1 of 1 symbols updated, 0 failed, 0 dividends added\n"));
    EXPECT_EQ(Price("cdsScreener", Data() / "Screener.bin", "KO"), 61.25);
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "KO"), 61.25) << "the portfolio gets the price";
}

// The history batch runs the dividend reader of the chosen service and merges what it found into the
// dividend history: here the chart service's recorded answer of twenty dividends, served for KO.
TEST_F(UpdateCommandTest, AHistoryUpdateAddsTheDividendsTheChosenServiceGives)
{
    GlobalSettings(Data(), Data()).SetDividendService("YahooChart");
    server_.ServeFile("/v8/finance/chart/KO?range=max&interval=1mo&events=div",
                      "yahoo-chart/AAPL-dividends.json", 200, "application/json");

    const Outcome outcome = RunCli({"--data", Data().string(), "update", "history"});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("1 of 3 symbols updated, 2 failed, 20 dividends added\n"));
    auto history = MakeDataset("cdsDividendHistory");
    LoadDataSetFile(Data() / "dividendshistory.bin", *history);
    EXPECT_EQ(history->RecordCount(), 20u);
    ASSERT_TRUE(history->Locate("ex_day", Value(DateFromCivil(2019, 11, 7))));
    EXPECT_EQ(history->AsString("ticker"), "KO");
    EXPECT_DOUBLE_EQ(history->AsFloat("amount"), 0.1925);
}

TEST_F(UpdateCommandTest, DoesNotStartWhileTheProgramHasTheDataFolderOpen)
{
    const InstanceLock program(DataFolderLockFile(Data()));
    ASSERT_TRUE(program.Taken());
    const Outcome outcome = RunCli({"--data", Data().string(), "update", "prices"});

    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err, "perennia-cli: Perennia has the data folder \"" + Data().string()
                               + "\" open: close it first\n");
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "KO"), 12.0);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateCommandTest, RefusesWhatItCannotRun)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string error;
    };
    const Case cases[] = {
        {{"update", "everything"},
         1,
         "perennia-cli: \"everything\" is not one of prices, dividends, both, history, info\n"},
        {{"update", "prices", "--portfolio", "Nowhere"},
         1,
         "perennia-cli: There is no portfolio named \"Nowhere\"\n"},
        {{"price", "KO", "--screener"}, 2, "perennia-cli: --screener belongs to update\n"},
        {{"price", "KO", "--portfolio", "Main"},
         2,
         "perennia-cli: --portfolio belongs to update, page, add, activity, calc, backup and backups\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"--data", Data().string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.code, c.code) << c.arguments[1];
        EXPECT_TRUE(outcome.err.starts_with(c.error)) << outcome.err;
    }
}

} // namespace
} // namespace perennia::cli
