/*
 * Tests the update command and the lock that guards the data folder, mostly by running the command
 * line in process and once by calling Update directly. SetUp writes a portfolio Main with three
 * regular holdings and a dollar cash row, and a screener holding KO. It also writes settings that
 * send every source to a local fixture server, which answers with prices for KO and PG only.
 * Helpers read one last price back from a saved dataset and list the files that changed between
 * two snapshots. The tests cover merging prices and dividends, keeping what no source answered
 * for, identical files over repeated runs, lock refusals, removal of stale temporary files, the
 * Tel Aviv table, and the limit on which rate dates are stored.
 */
#include "UpdateCommand.h"
#include "CliFolders.h"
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

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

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
        // Main is stored as the last portfolio, and the tests that give no --portfolio expect Main
        // to be the one updated.
        settings.SetLastPortfolio("Main");
        // Each source index from 0 to kSourceCount − 1 gets the server's address under its own
        // setting key, so every request goes to the local server.
        for (size_t i = 0; i < kSourceCount; ++i) {
            const SourceInfo &info = InfoOf(static_cast<Source>(i));
            settings.SetSourceAddress(info.settingKey, server_.Address());
        }
        // The fixture server answers as the classic services do.
        settings.SetRateService("Fixer");
        settings.SetPriceService("GoogleFinance");
        settings.SetDividendService("Classic");
        auto cds = MakeDataset("cds");
        // Each regular holding has 10 shares at 12, so a symbol the server cannot price keeps a
        // value of 120.
        for (const char *ticker : {"KO", "PG", "BAD"})
            perennia::test::Add(*cds, {{"ticker", Value(ticker)},
                                       {"industry", Value("Staples")},
                                       {"stock_type", Value(int64_t{REGULAR})},
                                       {"stocks", Value(10.0)},
                                       {"last_price", Value(12.0)}});
        // The cash row is one unit whose last price is its amount, 1,000 dollars.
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

        // Only these two pages are served; BAD has none.
        server_.ServeText("/finance?q=NYSE:KO",
                          "<meta itemprop=\"price\" content=\"61.25\" /> Currency in USD");
        server_.ServeText("/finance?q=NYSE:PG",
                          "<meta itemprop=\"price\" content=\"140.5\" /> Currency in USD");
    }

    fs::path Data() const { return folder_.Path() / "PerenniaData"; }
    // Every file of the data folder with its bytes, but the lock, which holds no data.
    std::map<std::string, std::string> Files() const { return test::FilesOf(Data()); }
    // The files that differ from aBefore, came or went, relative to the data folder.
    std::vector<std::string> ChangedSince(const std::map<std::string, std::string> &aBefore) const
    {
        // The first loop finds files that were added or changed, and the second finds files that
        // were removed. Names are given relative to the data folder.
        std::vector<std::string> changed;
        const std::map<std::string, std::string> now = Files();
        for (const auto &[file, bytes] : now)
            if (!aBefore.contains(file) || aBefore.at(file) != bytes)
                changed.push_back(fs::relative(file, Data()).string());
        for (const auto &[file, bytes] : aBefore)
            if (!now.contains(file))
                changed.push_back(fs::relative(file, Data()).string());
        return changed;
    }
    static void WriteText(const fs::path &aFile, const std::string &aText)
    {
        std::ofstream(aFile, std::ios::binary) << aText;
    }
    // Loads aFile into a new dataset of schema aDataset and returns the last_price of aTicker; a
    // ticker that is not found fails the test through EXPECT_TRUE.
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
    // Three symbols are counted, not four, because the cash row is not sent. BAD has no page and
    // fails.
    EXPECT_THAT(outcome.err, HasSubstr("2 of 3 symbols updated, 1 failed, 0 dividends added\nFailed: BAD\n"));
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "KO"), 61.25);
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "PG"), 140.5);
    // A symbol that failed keeps its stored price of 12.
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "BAD"), 12.0);
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "USD"), 1000.0) << "cash is never sent";
    // The screener's KO gets the same fetched price as the portfolio's KO.
    EXPECT_EQ(Price("cdsScreener", Data() / "Screener.bin", "KO"), 61.25);
    // The portfolio's last price update time is no longer the one made from day 0.
    EXPECT_NE(PortfolioSettings(Data() / "Main").LastUpdatePrices(), MakeDateTime(DateFromSettingsDays(0)));
    EXPECT_EQ(server_.CountOf("/finance?q=NYSE:USD"), 0);
}

TEST_F(UpdateCommandTest, UpdatesTheScreenerOfANamedPortfolio)
{
    // With --screener and --portfolio Main, only the screener's single symbol is counted, yet
    // Main's KO still receives the fetched price.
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
    // Switching the dividend service in the settings before the run makes the history batch
    // request the chart address served below.
    GlobalSettings(Data(), Data()).SetDividendService("YahooChart");
    server_.ServeFile("/v8/finance/chart/KO?range=max&interval=1mo&events=div",
                      "yahoo-chart/AAPL-dividends.json", 200, "application/json");

    const Outcome outcome = RunCli({"--data", Data().string(), "update", "history"});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    // Only KO has an answer, so PG and BAD fail, and all 20 dividends come from KO's answer.
    EXPECT_THAT(outcome.err, HasSubstr("1 of 3 symbols updated, 2 failed, 20 dividends added\n"));
    auto history = MakeDataset("cdsDividendHistory");
    LoadDataSetFile(Data() / "dividendshistory.bin", *history);
    // SetUp writes no dividend history, so the file holds only the 20 added records.
    EXPECT_EQ(history->RecordCount(), 20u);
    ASSERT_TRUE(history->Locate("ex_day", Value(DateFromCivil(2019, 11, 7))));
    EXPECT_EQ(history->AsString("ticker"), "KO");
    EXPECT_DOUBLE_EQ(history->AsFloat("amount"), 0.1925);
}

// Finviz answers for KO; for ZZZ no source answers (every page "404 Not Found"): ZZZ keeps its stored
// figures and is named as failed.
TEST_F(UpdateCommandTest, AFinancialInfoBatchKeepsTheFiguresOfASymbolNoSourceAnsweredFor)
{
    // The screener is rewritten with a second symbol, ZZZ, whose stored figures all differ from
    // each other, so a figure that was cleared or replaced would show.
    auto screener = MakeDataset("cdsScreener");
    perennia::test::Add(*screener, {{"ticker", Value("KO")}, {"last_price", Value(1.0)}});
    perennia::test::Add(*screener, {{"ticker", Value("ZZZ")},
                                    {"last_price", Value(30.0)},
                                    {"market_capital", Value(5.0)},
                                    {"price_earning", Value(9.0)},
                                    {"Beta", Value(1.1)},
                                    {"low52", Value(20.0)},
                                    {"high52", Value(40.0)},
                                    {"growth5y", Value(3.0)},
                                    {"payout_ratio", Value(int64_t{50})}});
    SaveDataSet(*screener, Data() / "Screener.bin");
    server_.ServeFile("/quote.ashx?t=KO", "finviz/KO-2021.html");

    const Outcome outcome = RunCli({"--data", Data().string(), "update", "info", "--screener"});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("1 of 2 symbols updated, 1 failed, 0 dividends added\nFailed: ZZZ\n"));
    auto stored = MakeDataset("cdsScreener");
    LoadDataSetFile(Data() / "Screener.bin", *stored);
    ASSERT_TRUE(stored->Locate("ticker", Value("KO")));
    // 32.73 is the figure the test expects to be read from the served KO page.
    EXPECT_EQ(stored->AsFloat("price_earning"), 32.73);
    // Each of ZZZ's figures must still equal what was saved above.
    ASSERT_TRUE(stored->Locate("ticker", Value("ZZZ")));
    EXPECT_EQ(stored->AsFloat("last_price"), 30.0);
    EXPECT_EQ(stored->AsFloat("market_capital"), 5.0);
    EXPECT_EQ(stored->AsFloat("price_earning"), 9.0);
    EXPECT_EQ(stored->AsFloat("Beta"), 1.1);
    EXPECT_EQ(stored->AsFloat("low52"), 20.0);
    EXPECT_EQ(stored->AsFloat("high52"), 40.0);
    EXPECT_EQ(stored->AsFloat("growth5y"), 3.0);
    EXPECT_EQ(stored->AsInteger("payout_ratio"), 50);
}

// The portfolio's file holds no computed values for its cash row, as a file written by another path may;
// the first run must already form the portions with the cash, as loading does.
TEST_F(UpdateCommandTest, TwoRunsOnTheSameAnswersGiveTheSameFiles)
{
    const auto snapshot = [this] {
        std::map<std::string, std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(Data())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), Data()).string()] = bytes.str();
        }
        return files;
    };
    // A fixed clock of 2024-05-06 14:30:05 makes both runs stamp the same time, so any byte that
    // differs comes from the update itself.
    const perennia::test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 5, 6), 14, 30, 5)};
    // Update is called directly with a request for the prices batch, and the progress text of both
    // runs goes to one stream.
    const UpdateRequest request{Data(), "prices", false, std::nullopt, &clock};
    std::ostringstream progress;

    ASSERT_EQ(Update(request, progress), 0) << progress.str();
    const auto first = snapshot();
    ASSERT_EQ(Update(request, progress), 0) << progress.str();
    const auto second = snapshot();

    // Both snapshots must hold the same file names with the same bytes.
    ASSERT_TRUE(first.contains("Main/Portfolio.bin"));
    EXPECT_EQ(first.size(), second.size());
    for (const auto &[file, bytes] : first) {
        const auto again = second.find(file);
        ASSERT_NE(again, second.end()) << file;
        EXPECT_TRUE(again->second == bytes) << file << " changed on the second run";
    }
    auto cds = MakeDataset("cds");
    LoadDataSetFile(Data() / "Main" / "Portfolio.bin", *cds);
    // The portion is a holding's value over the portfolio's total including the cash: 612.50 /
    // 3,137.50 ≈ 19.52, which the first run gives only if it already counts the cash.
    ASSERT_TRUE(cds->Locate("ticker", Value("KO")));
    // KO 612.50, PG 1,405.00, BAD 120.00 and the cash 1,000.00.
    EXPECT_EQ(cds->AsFloat("portion"), 19.52);
}

TEST_F(UpdateCommandTest, DoesNotStartWhileTheProgramHasTheDataFolderOpen)
{
    // This process takes the folder's lock as the program would, so the refusal names this
    // process's id.
    const InstanceLock program(DataFolderLockFile(Data()));
    ASSERT_TRUE(program.Taken());
    const Outcome outcome = RunCli({"--data", Data().string(), "update", "prices"});

    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err, "perennia-cli: Perennia (process id " + std::to_string(::getpid())
                               + ") has the data folder \"" + Data().string() + "\" open: close it first\n");
    // KO keeps its stored 12 and the server saw no request, so the refusal came before any fetch.
    EXPECT_EQ(Price("cds", Data() / "Main" / "Portfolio.bin", "KO"), 12.0);
    EXPECT_TRUE(server_.Requests().empty());
}

// A second command that meets the lock names the command that holds it, with its process id.
TEST_F(UpdateCommandTest, ACommandThatMeetsAnotherCommandsLockNamesIt)
{
    // The first command holds the folder while it waits for this answer.
    server_.Serve("/finance?q=NYSE:KO", {200,
                                         "<meta itemprop=\"price\" content=\"61.25\" /> Currency in USD",
                                         "text/html",
                                         {},
                                         false,
                                         std::chrono::milliseconds(1500)});
    // The first command runs on its own thread. Its KO answer is held back for 1.5 seconds, so it
    // still holds the lock when the second command starts.
    Outcome first{};
    std::thread running([&] { first = RunCli({"--data", Data().string(), "update", "prices"}); });
    // Polling every 10 milliseconds, for at most 20 seconds, waits until the server has seen the
    // KO request, which shows the first command has taken the folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server_.CountOf("/finance?q=NYSE:KO") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Both commands run in this process, so the message names this process's id together with the
    // first command's full argument list. It asks the user to try again instead of to close the
    // program.
    const Outcome second
        = RunCli({"--data", Data().string(), "add", "ACME", "--name", "Acme", "--sector", "X"});
    running.join();

    // The first command finishes normally even though the second was refused.
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(second.err, "perennia-cli: perennia-cli --data " + Data().string()
                              + " update prices (process id " + std::to_string(::getpid())
                              + ") has the data folder \"" + Data().string()
                              + "\" open: try again when it has ended\n");
}

// A save killed before its rename leaves its temporary file; the next command that takes the folder removes
// those of every file whose writer has ended, and nothing else.
TEST_F(UpdateCommandTest, TakingTheFolderRemovesTheTemporariesOfEndedWriters)
{
    const std::string ended = "4194305"; // above every process id the system hands out
    const std::string self = std::to_string(::getpid());
    // A stale name is a dot, the file's name, .tmp, the id of a process that has ended, and two
    // numbers joined by dashes; each of these files must be removed.
    const std::vector<fs::path> stale = {Data() / "Main" / (".purchasehistory.xml.tmp" + ended + "-0-0"),
                                         Data() / (".dividendshistory.bin.tmp" + ended + "-3-1"),
                                         Data() / (".Settings.ini.tmp" + ended + "-0-2")};
    // Each kept name either departs from that pattern in one way or names a writer that is still
    // running.
    const std::vector<fs::path> kept = {
        Data() / "Main" / (".purchasehistory.xml.tmp" + self + "-0-0"), // a save of a running process
        Data() / "Main" / ".purchasehistory.xml.tmp1-0-0",              // process 1 is always running
        Data() / "Main" / (".notes.txt.tmp" + ended),                   // not a name our saves give
        Data() / "Main" / ("purchasehistory.xml.tmp" + ended + "-0-0"), // no leading dot
        Data() / (".structures.ini.tmp" + ended + "-0-0x"),
    };
    for (const fs::path &file : stale)
        WriteText(file, "half");
    for (const fs::path &file : kept)
        WriteText(file, "other");

    const Outcome outcome = RunCli({"--data", Data().string(), "update", "prices"});

    EXPECT_EQ(outcome.code, 0) << outcome.err;
    for (const fs::path &file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path &file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
}

// The data folder's Tel Aviv table gives each Tel Aviv symbol its security number, as at the program's
// start; a table that is refused is said and the built-in one used.
TEST_F(UpdateCommandTest, TheDataFoldersTelAvivTableGivesTheSecurityNumbers)
{
    // A Tel Aviv holding is added to Main, so the dividends batch has to request its security
    // number.
    auto cds = MakeDataset("cds");
    LoadDataSetFile(Data() / "Main" / "Portfolio.bin", *cds);
    perennia::test::Add(*cds, {{"ticker", Value("TLV:AURA")},
                               {"industry", Value("Real Estate")},
                               {"stock_type", Value(int64_t{ISRAELI})},
                               {"stocks", Value(10.0)}});
    SaveDataSet(*cds, Data() / "Main" / "Portfolio.bin");
    // Counts the requests whose target holds inp_pid= followed by aNumber and &, the form in which
    // the security number is sent.
    const auto asked = [this](const std::string &aNumber) {
        int count = 0;
        for (const auto &request : server_.Requests())
            count += request.target.find("inp_pid=" + aNumber + "&") != std::string::npos ? 1 : 0;
        return count;
    };

    // The data folder's table maps TLV:AURA to 999001.
    WriteText(
        Data() / "TelAvivSecurities.csv",
        "ID,stock_name,stock_code,google_code,stock_full_name\n1,Aura,999001,TLV:AURA,Aura Investments\n");
    Outcome outcome = RunCli({"--data", Data().string(), "update", "dividends"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_GE(asked("999001"), 1) << "the number of the data folder's table";
    EXPECT_EQ(asked("373019"), 0) << "not the built-in one";

    // This table is refused, so the run must say so and request 373019, the number the test
    // expects from the built-in table.
    WriteText(Data() / "TelAvivSecurities.csv",
              "ID,stock_name,stock_code,google_code,stock_full_name\n1,Aura,x,AURA,A\n");
    outcome = RunCli({"--data", Data().string(), "update", "dividends"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("The built-in list of Tel Aviv securities is used instead.\n"));
    EXPECT_GE(asked("373019"), 1);
}

// Commands that only read take the lock as update does; while the program holds it, they use the rates they
// fetch and store nothing.
TEST_F(UpdateCommandTest, ReadingCommandsStoreNothingWhileTheProgramHasTheFolder)
{
    // The rates file is served for the day asked, and the program's lock is then held for every
    // case.
    server_.ServeFile("/2019-05-31?base=USD", "fixer/seven-rates.json");
    const InstanceLock program(DataFolderLockFile(Data()));
    ASSERT_TRUE(program.Taken());
    // This snapshot is taken under the lock and must still equal the folder after each case.
    const std::map<std::string, std::string> before = Files();
    struct Case
    {
        std::vector<std::string> arguments;
        std::string out; // empty: not compared
    };
    const Case cases[] = {
        {{"convert", "100", "EUR", "2019-05-31"}, "89.277\n"},
        {{"page", "overview", "--currency", "EUR"}, ""},
        {{"activity", "2019-05-01", "2019-05-31", "--currency", "EUR"}, ""},
        {{"calc", "year", "2019"}, ""},
    };
    for (const Case &c : cases) {
        // --today 2019-06-01 sets the day the reading commands take as today.
        std::vector<std::string> arguments = {"--data", Data().string(), "--today", "2019-06-01"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.code, 0) << c.arguments[0] << ": " << outcome.err;
        if (!c.out.empty()) {
            EXPECT_EQ(outcome.out, c.out) << "the fetched rate is used";
        }
        // No file came, went or changed, so the fetched rates were used without being stored.
        EXPECT_EQ(ChangedSince(before), std::vector<std::string>{}) << c.arguments[0];
    }
    // At least one run fetched the rates for 2019-05-31 from the server.
    EXPECT_GE(server_.CountOf("/2019-05-31?base=USD"), 1);
}

// A day taken for today that lies ahead of the real one fetches and uses its rates, but stores none dated
// after the real today; the rates of earlier days are still kept.
TEST_F(UpdateCommandTest, ADayAheadOfTheRealTodayStoresNoRatesDatedAfterIt)
{
    // With a today of 9999-12-31, the test expects a request for 9999-12-30. Both days are served
    // the same rates file, so each conversion prints the same 89.277.
    server_.ServeFile("/9999-12-30?base=USD", "fixer/seven-rates.json");
    server_.ServeFile("/2019-05-31?base=USD", "fixer/seven-rates.json");
    for (const char *day : {"9999-12-31", "2019-05-31"}) {
        const Outcome outcome
            = RunCli({"--data", Data().string(), "--today", "9999-12-31", "convert", "100", "EUR", day});
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "89.277\n") << day;
    }
    // The real today comes from the system clock in local time through localtime_r, where tm_year
    // counts from 1900 and tm_mon from 0.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const Date realToday = DateFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    auto history = MakeDataset("cdsERHistory");
    LoadDataSetFile(Data() / "ERHistory.bin", *history);
    bool kept = false;
    // Every stored rate date must be no later than the real today, and 2019-05-31 must be among
    // them.
    for (size_t i = 0; i < history->RecordCount(); ++i) {
        history->MoveTo(i);
        const Date day = history->AsDate("er_date");
        EXPECT_LE(day.day, realToday.day) << FormatIsoDate(day);
        kept = kept || day == DateFromCivil(2019, 5, 31);
    }
    EXPECT_TRUE(kept) << "the rates of a past day are stored";
}

TEST_F(UpdateCommandTest, RefusesWhatItCannotRun)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string error;
    };
    // Exit code 1 marks a request the command accepts but cannot carry out. Exit code 2 marks an
    // option given to a command it does not belong to.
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
         "perennia-cli: --portfolio belongs to update, page, add, activity, calc, backup, backups, calendar, "
         "drip, "
         "import-portfolio, export-portfolio, export, colour and settings\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"--data", Data().string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.code, c.code) << c.arguments[1];
        // starts_with allows further text after the expected message.
        EXPECT_TRUE(outcome.err.starts_with(c.error)) << outcome.err;
    }
}

} // namespace
} // namespace perennia::cli
