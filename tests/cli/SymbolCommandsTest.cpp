/*
 * Drives the split, symbol-change and drip commands in process against a data folder built by the
 * fixture, then reloads the datasets to see what was written. SetUp writes two portfolios, a
 * screener, a dividend history and the last DRIP day, and points every source at a local fixture
 * server. Run prefixes each command with that folder and a fixed today of 2024-06-15. The tests
 * check that a split or symbol change rewrites every file holding the symbol and reports one
 * changed record per file. They also check that writing commands are refused while the folder's
 * lock is held or the input is bad, and that a DRIP buy follows the printed DRIP list.
 */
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

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;
using perennia::test::D;
using test::AppendRecord;
using test::Outcome;
using test::RunCli;

// Portfolio "Main" (the current one) holds 1,000 dollars of cash and 100 KO, bought 2024-01-02 for 4,000 with
// a commission of 7; "Other" holds 15 KO bought for 600. The screener holds KO; KO paid 0.5 in May 2024 and
// 0.46 in August 2023. Every source is the local server, which knows only the price of KOX (41.26).
class SymbolCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // WriteAddFolder gets the server's address, so every fetch the commands make goes to the
        // local server. Only the page of KOX is served, so a price fetch for KO fails.
        test::WriteAddFolder(Data(), server_.Address());
        server_.ServeFile("/finance?q=NYSE:KOX", "google/KO.html");
        WritePortfolio("Main", 100, 4000, 7, true);
        WritePortfolio("Other", 15, 600, 0, false);
        auto screener = MakeDataset("cdsScreener");
        AppendRecord(*screener, {{"ticker", Value("KO")},
                                 {"company_name", Value("Coca-Cola Co")},
                                 {"industry", Value("Consumer Goods")},
                                 {"stocks", Value(100.0)},
                                 {"last_price", Value(60.0)}});
        SaveDataSet(*screener, Data() / "Screener.bin");
        auto dividends = MakeDataset("cdsDividendHistory");
        AppendRecord(*dividends, {{"ticker", Value("KO")},
                                  {"amount", Value(0.46)},
                                  {"ex_day", Value(D(2023, 8, 14))},
                                  {"pay_day", Value(D(2023, 10, 1))}});
        AppendRecord(*dividends, {{"ticker", Value("KO")},
                                  {"amount", Value(0.5)},
                                  {"ex_day", Value(D(2024, 5, 10))},
                                  {"pay_day", Value(D(2024, 5, 15))}});
        SaveDataSet(*dividends, Data() / "dividendshistory.bin");
        // The last DRIP day, 2024-01-01, splits the dividend history in two: the May 2024 payment
        // falls after it and the October 2023 payment falls before it.
        GlobalSettings(Data(), Data()).SetLastDRIPed(D(2024, 1, 1));
    }

    // Writes a portfolio folder with a holdings file and a purchase history for the same KO buy.
    // The price per share is aTotal / aShares, which for Main is 4000 / 100 = 40. Only Main gets
    // the 1,000 dollars of cash that the DRIP buy later draws on.
    void WritePortfolio(const std::string &aName, double aShares, double aTotal, double aCommission,
                        bool aCash)
    {
        fs::create_directories(Data() / aName);
        auto holdings = MakeDataset("cds");
        if (aCash)
            AppendRecord(*holdings, test::DollarCash(1000));
        AppendRecord(*holdings, {{"ticker", Value("KO")},
                                 {"company_name", Value("Coca-Cola Co")},
                                 {"stocks", Value(aShares)},
                                 {"price_bought", Value(aTotal / aShares)},
                                 {"commissions", Value(aCommission)},
                                 {"last_price", Value(60.0)}});
        SaveDataSet(*holdings, Data() / aName / "Portfolio.bin");
        auto history = MakeDataset("cdsPurchaseHistory");
        AppendRecord(*history, {{"symbol", Value("KO")},
                                {"shares", Value(aShares)},
                                {"total_price", Value(aTotal)},
                                {"share_price", Value(aTotal / aShares)},
                                {"commissions", Value(aCommission)},
                                {"buy_date", Value(MakeDateTime(D(2023, 1, 2)))},
                                {"portfolio", Value(aName)}});
        SaveDataSet(*history, Data() / aName / "purchasehistory.xml");
    }

    fs::path Data() const { return folder_.Path() / "PerenniaData"; }
    // Loads aFile, relative to the data folder, into a new dataset of the named schema.
    std::unique_ptr<Dataset> Load(const char *aDataset, const fs::path &aFile) const
    {
        auto dataset = MakeDataset(aDataset);
        LoadDataSetFile(Data() / aFile, *dataset);
        return dataset;
    }
    Outcome Run(std::vector<std::string> aArguments) const
    {
        // The fixed --today also names the backup each writing command leaves in Main/Portfolios,
        // Portfolio_20240615.bin.
        aArguments.insert(aArguments.begin(), {"--data", Data().string(), "--today", "2024-06-15"});
        return RunCli(aArguments);
    }

    perennia::test::TempFolder folder_;
    perennia::test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
};

TEST_F(SymbolCommandsTest, SplitAndSymbolChangeRewriteEveryFileAndSayWhichRecordsChanged)
{
    struct Case
    {
        std::vector<std::string> words;
        std::string symbol;
        double mainShares;
        double otherShares;
        double mainPrice;
        double lastPrice; // fetched for KOX; KO's cannot be fetched and stays
    };
    // Share counts scale by the second number over the first, and the price bought scales by the
    // inverse. A 1:2 split turns Main's 100 shares at 40 into 200 at 20, and Other's 15 into 30. A
    // 2:3 split gives 100 × 3 / 2 = 150 at 40 × 2 / 3 ≈ 26.67, and 15 × 3 / 2 = 22.5. A symbol
    // change keeps counts and price; only then does the last price change, to the 41.26 served for
    // KOX.
    const Case cases[] = {
        {{"split", "KO", "1", "2"}, "KO", 200, 30, 20, 60},
        {{"split", "ko", "2", "3"}, "KO", 150, 22.5, 26.67, 60},
        {{"symbol-change", "KO", "KOX", "--name", "Coke Holdings", "--sector", "Beverages"},
         "KOX",
         100,
         15,
         40,
         41.26},
    };
    // FilesOf keeps every file's bytes, so each case can start again from the same folder after
    // the case before it rewrote it.
    const auto original = test::FilesOf(Data());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[2]);
        const Outcome outcome = Run(c.words);

        ASSERT_EQ(outcome.code, 0) << outcome.err;
        // Each of the five files that hold the symbol reports exactly one changed record, in this
        // order.
        EXPECT_EQ(outcome.out, "Screener.bin,1\nMain/Portfolio.bin,1\nMain/purchasehistory.xml,1\n"
                               "Other/Portfolio.bin,1\nOther/purchasehistory.xml,1\n");
        for (const auto &[portfolio, shares] :
             {std::pair{"Main", c.mainShares}, std::pair{"Other", c.otherShares}}) {
            auto holdings = Load("cds", fs::path(portfolio) / "Portfolio.bin");
            ASSERT_TRUE(holdings->Locate("ticker", Value(c.symbol)));
            EXPECT_EQ(holdings->AsString("ticker"), c.symbol);
            EXPECT_DOUBLE_EQ(holdings->AsFloat("stocks"), shares) << portfolio;
            EXPECT_DOUBLE_EQ(holdings->AsFloat("last_price"), c.lastPrice);
            auto history = Load("cdsPurchaseHistory", fs::path(portfolio) / "purchasehistory.xml");
            ASSERT_TRUE(history->Locate("symbol", Value(c.symbol)));
            EXPECT_DOUBLE_EQ(history->AsFloat("shares"), shares);
        }
        auto main = Load("cds", "Main/Portfolio.bin");
        ASSERT_TRUE(main->Locate("ticker", Value(c.symbol)));
        // The commission of 7 is left unchanged by every case; only Main's record is checked for
        // price and commissions.
        EXPECT_DOUBLE_EQ(main->AsFloat("price_bought"), c.mainPrice);
        EXPECT_DOUBLE_EQ(main->AsFloat("commissions"), 7);
        auto screener = Load("cdsScreener", "Screener.bin");
        ASSERT_TRUE(screener->Locate("ticker", Value(c.symbol)));
        // The screener's share count is expected to follow Main's; both start at 100.
        EXPECT_DOUBLE_EQ(screener->AsFloat("stocks"), c.mainShares);
        EXPECT_TRUE(fs::exists(Data() / "Main" / "Portfolios" / "Portfolio_20240615.bin"));

        // The next case starts from the same folder.
        fs::remove_all(Data());
        // The saved paths are absolute, so each file is written back where it was, with its folder
        // created first.
        for (const auto &[path, bytes] : original) {
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        }
    }
}

TEST_F(SymbolCommandsTest, RefusedWhileTheProgramHoldsTheFolderAndOnBadInputWithNothingWritten)
{
    const auto before = test::FilesOf(Data());
    {
        // Holding the lock file in this process stands for the program having the folder open, so
        // the expected message names this process's id.
        const InstanceLock program(DataFolderLockFile(Data()));
        ASSERT_TRUE(program.Taken());
        for (const std::vector<std::string> &words :
             {std::vector<std::string>{"split", "KO", "1", "2"},
              {"symbol-change", "KO", "KOX", "--name", "N", "--sector", "S"},
              {"drip", "buy", "KO", "2024-05-15", "--price", "25"},
              {"drip", "finish"}}) {
            const Outcome outcome = Run(words);
            EXPECT_EQ(outcome.code, 1) << words[0];
            EXPECT_EQ(outcome.err, "perennia-cli: Perennia (process id " + std::to_string(::getpid())
                                       + ") has the data folder \"" + Data().string()
                                       + "\" open: close it first\n");
        }
        // Reading the list needs no lock.
        EXPECT_EQ(Run({"drip", "list"}).code, 0);
    }
    struct Case
    {
        std::vector<std::string> words;
        int code;
        std::string error;
    };
    // Bad input gives exit code 1 and a single message on standard error. Both numbers of the
    // ratio must be from 1 to 999, and the symbol must be held somewhere. A DRIP buy needs a
    // dividend paid on the given day and a price above 0, and here that price can only come from
    // --price because KO's price cannot be fetched.
    const Case cases[] = {
        {{"split", "KO", "0", "2"},
         1,
         "perennia-cli: Both values of the ratio must be above 0 and at most 999\n"},
        {{"split", "KO", "1", "0"},
         1,
         "perennia-cli: Both values of the ratio must be above 0 and at most 999\n"},
        {{"split", "KO", "1", "x"}, 1, "perennia-cli: \"x\" is not a number of the ratio\n"},
        {{"split", "PEP", "1", "2"}, 1, "perennia-cli: PEP is in neither the screener nor any portfolio\n"},
        {{"symbol-change", "KO", "KO", "--name", "N", "--sector", "S"},
         1,
         "perennia-cli: The new symbol is the symbol to change: tick \"Split\" for a split\n"},
        {{"symbol-change", "KO", "KOX", "--name", "N"},
         1,
         "perennia-cli: --name and --sector are given together\n"},
        // Without --name and --sector the new symbol is looked up; the server knows no name of ZZZ.
        {{"symbol-change", "KO", "ZZZ"},
         1,
         "perennia-cli: There was a problem retrieving the name of symbol: ZZZ\r\nMake sure this symbol "
         "exists in "
         "Google Finance\r\nTry adding a required prefix to the symbol\n"},
        {{"drip", "buy", "KO", "2024-05-16", "--price", "25"},
         1,
         "perennia-cli: The DRIP list has no dividend of KO paid on 2024-05-16\n"},
        {{"drip", "buy", "KO", "2024-05-15"}, 1, "perennia-cli: No price found\n"},
        {{"drip", "buy", "KO", "2024-05-15", "--price", "0"}, 1, "perennia-cli: No price found\n"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = Run(c.words);
        EXPECT_EQ(outcome.code, c.code) << c.words[0] << " " << c.words[1];
        EXPECT_EQ(outcome.err, c.error);
    }
    // A wrong count of arguments, or an option the command does not take, is a usage error with
    // exit code 2.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"split", "KO", "1"},
                                                  {"split", "KO", "1", "2", "--name", "N", "--sector", "S"},
                                                  {"split", "KO", "1", "2", "--portfolio", "Main"},
                                                  {"drip", "list", "--price", "2"},
                                                  {"drip", "sell"},
                                                  {"add", "KO", "--commission", "2"}}) {
        EXPECT_EQ(Run(words).code, 2) << words[0] << " " << words[1];
    }
    // Neither the refusals nor the failures changed any byte of the folder.
    EXPECT_EQ(test::FilesOf(Data()), before);
}

TEST_F(SymbolCommandsTest, TheDripListIsPrintedInTheWindowsOrderAndABuyFollowsIt)
{
    Outcome outcome = Run({"drip", "list"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // Each row's amount is the dividend per share times the shares held: 0.5 × 100 = 50 and 0.46 ×
    // 100 = 46, dated by the pay day. Payments after the last DRIP day, 2024-01-01, are listed as
    // Since last DRIP, and the rest as Already DRIPed.
    EXPECT_EQ(outcome.out, "# cdsDRIP\n"
                           "ID,symbol,company,DivDate,Amount,section\n"
                           "1,KO,Coca-Cola Co,2024-05-15,50,Since last DRIP\n"
                           "2,KO,Coca-Cola Co,2023-10-01,46,Already DRIPed\n");
    // Other holds 15 shares, so 0.5 × 15 = 7.5 and 0.46 × 15 = 6.9.
    EXPECT_EQ(Run({"drip", "list", "--portfolio", "Other"}).out,
              "# cdsDRIP\n"
              "ID,symbol,company,DivDate,Amount,section\n"
              "1,KO,Coca-Cola Co,2024-05-15,7.5,Since last DRIP\n"
              "2,KO,Coca-Cola Co,2023-10-01,6.9,Already DRIPed\n");

    // The reinvested amount is the row's 50, which buys 50 / 25 = 2 shares.
    outcome = Run({"drip", "buy", "KO", "2024-05-15", "--price", "25", "--commission", "1.5"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // The holding's price becomes (4000 + 50) / 102 ≈ 39.71, leaving the commission out, and its
    // commissions become 7 + 1.5 = 8.5.
    EXPECT_EQ(outcome.out, "Reinvested 50 in 2 KO at 25, commission 1.5\n"
                           "Holding: 102 shares at 39.71, commissions 8.5\n");
    auto holdings = Load("cds", "Main/Portfolio.bin");
    ASSERT_TRUE(holdings->Locate("ticker", Value("USD")));
    // The cash row keeps its amount in price_bought, so the buy and its commission come out of it:
    // 1000 − 50 − 1.5 = 948.5.
    EXPECT_DOUBLE_EQ(holdings->AsFloat("price_bought"), 1000 - 50 - 1.5);
    auto history = Load("cdsPurchaseHistory", "Main/purchasehistory.xml");
    ASSERT_TRUE(history->Locate("shares", Value(2.0)));
    EXPECT_EQ(history->AsDateTime("buy_date"), MakeDateTime(D(2024, 5, 15)));

    // Finishing sets the last DRIP day to today, 2024-06-15, so the May payment moves to Already
    // DRIPed.
    ASSERT_EQ(Run({"drip", "finish"}).code, 0);
    EXPECT_EQ(GlobalSettings(Data(), Data()).LastDRIPed(D(2024, 6, 15)), D(2024, 6, 15));
    EXPECT_EQ(Run({"drip", "list"}).out, "# cdsDRIP\n"
                                         "ID,symbol,company,DivDate,Amount,section\n"
                                         "1,KO,Coca-Cola Co,2024-05-15,50,Already DRIPed\n"
                                         "2,KO,Coca-Cola Co,2023-10-01,46,Already DRIPed\n");
}

} // namespace
} // namespace perennia::cli
