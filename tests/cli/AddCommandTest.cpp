/*
 * Runs the command-line add command end to end against a data folder in a temporary folder, with
 * today fixed at 2024-06-15. Company names are served by a local fixture server. Successful runs
 * are checked by loading the saved datasets back. Refused runs are checked by comparing every
 * file's content before and after. A purchase must show up in the holdings, the cash row, the
 * purchase history and the screener. A given name and sector must skip one lookup. Each bad input
 * must end with its message and exit code 1.
 */
#include "CliFolders.h"
#include "CliRun.h"
#include "FixtureServer.h"

#include <Calendar.h>
#include <Commissions.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

using test::Outcome;
using test::RunCli;

// A data folder whose portfolio "Main" holds 5,000 dollars of cash and PG, with a fixed commission of 7 and
// every source pointed at the local fixture server, which knows what KO is.
class AddCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder's sources point at this server; KO gets a company page and XYZQ gets a page
        // with no matches.
        test::WriteAddFolder(Data(), server_.Address());
        server_.ServeFile("/finance?q=NYSE:KO", "google/info-KO.html");
        server_.ServeFile("/finance?q=NYSE:XYZQ", "google/no-matches.html");
    }

    fs::path Data() const { return folder_.Path() / "PerenniaData"; }
    // Builds an empty dataset from its schema name and fills it from the file, so a test reads the
    // rows exactly as the command saved them.
    std::unique_ptr<Dataset> Load(const char *aDataset, const fs::path &aFile)
    {
        auto dataset = MakeDataset(aDataset);
        LoadDataSetFile(aFile, *dataset);
        return dataset;
    }
    std::map<std::string, std::string> Files() const { return test::FilesOf(Data()); }
    Outcome Run(std::vector<std::string> aArguments) const
    {
        // Every run gets the same data folder and the fixed day ahead of the caller's own
        // arguments.
        aArguments.insert(aArguments.begin(), {"--data", Data().string(), "--today", "2024-06-15"});
        return RunCli(aArguments);
    }

    perennia::test::TempFolder folder_;
    perennia::test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
};

TEST_F(AddCommandTest, APurchaseIsRecordedPaidFromTheCashAndMadeAHolding)
{
    // The symbol is given in lower case; the output and the rows all show it as KO.
    const Outcome outcome = Run({"add", "ko", "--shares", "10", "--price", "25", "--date", "2024-06-03"});

    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "Added KO: Coca-Cola Co, Consumer Goods\nHolding: 10 shares at 25, commissions 7\n");
    auto holdings = Load("cds", Data() / "Main" / "Portfolio.bin");
    ASSERT_TRUE(holdings->Locate("ticker", Value("KO")));
    EXPECT_EQ(holdings->AsFloat("stocks"), 10);
    EXPECT_EQ(holdings->AsFloat("price_bought"), 25);
    EXPECT_EQ(holdings->AsFloat("commissions"), 7);
    EXPECT_EQ(holdings->AsString("company_name"), "Coca-Cola Co");
    ASSERT_TRUE(holdings->Locate("ticker", Value("USD")));
    // The cash row is paid for the purchase and its commission: 5000 - 10 * 25 - 7 = 4743.
    EXPECT_EQ(holdings->AsFloat("price_bought"), 5000 - 250 - 7);
    EXPECT_TRUE(holdings->Locate("ticker", Value("PG")));

    auto history = Load("cdsPurchaseHistory", Data() / "Main" / "purchasehistory.xml");
    ASSERT_TRUE(history->Locate("symbol", Value("KO")));
    EXPECT_EQ(history->AsFloat("shares"), 10);
    EXPECT_EQ(history->AsFloat("total_price"), 250);
    EXPECT_EQ(history->AsFloat("commissions"), 7);
    EXPECT_EQ(history->AsDateTime("buy_date"), MakeDateTime(perennia::test::D(2024, 6, 3)));
    EXPECT_EQ(history->AsString("portfolio"), "Main");
    ASSERT_TRUE(history->Locate("symbol", Value("USD")));
    // The history also gains a USD row holding the cash balance after the purchase.
    EXPECT_EQ(history->AsFloat("total_price"), 4743) << "the new balance is recorded";

    auto screener = Load("cdsScreener", Data() / "Screener.bin");
    ASSERT_TRUE(screener->Locate("ticker", Value("KO")));
    EXPECT_EQ(screener->AsString("industry"), "Consumer Goods");
    // The screener row made by add is flagged as manual.
    EXPECT_TRUE(screener->AsBoolean("manual"));
}

// The command identifies the symbol before it opens anything for writing; the add path then takes that
// identity instead of asking the name source a second time. The same add with the name given makes every
// other request (the price asks the same address), so the difference is the name lookups.
TEST_F(AddCommandTest, TheNameSourceIsAskedOnceForOneSymbol)
{
    // The screener is restored before each run, or the second add of KO would be refused as
    // already in the screener.
    const std::string screener = Files().at((Data() / "Screener.bin").string());
    const auto requestsOf = [&](const std::vector<std::string> &aArguments) {
        std::ofstream(Data() / "Screener.bin", std::ios::binary) << screener;
        // Only requests to the KO address are counted, as a difference across one run, so earlier
        // requests don't matter.
        const int before = server_.CountOf("/finance?q=NYSE:KO");
        const Outcome outcome = Run(aArguments);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        return server_.CountOf("/finance?q=NYSE:KO") - before;
    };
    const int looked = requestsOf({"add", "KO"});
    const int given = requestsOf({"add", "KO", "--name", "Coca-Cola Co", "--sector", "Consumer Goods"});
    // Both runs ask the price at the same address, so a difference of exactly 1 means the
    // looked-up run asked for the name once.
    EXPECT_EQ(looked - given, 1);
}

TEST_F(AddCommandTest, AGivenNameAndSectorNeedNoLookupAndWithoutAPurchaseOnlyTheScreenerChanges)
{
    const fs::path portfolio = Data() / "Main" / "Portfolio.bin";
    const std::string before = Files().at(portfolio.string());
    const Outcome outcome = Run({"add", "ACME", "--name", "Acme Widgets", "--sector", "Industrials"});

    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Added ACME: Acme Widgets, Industrials\n");
    auto screener = Load("cdsScreener", Data() / "Screener.bin");
    ASSERT_TRUE(screener->Locate("ticker", Value("ACME")));
    EXPECT_EQ(screener->AsString("company_name"), "Acme Widgets");
    EXPECT_EQ(screener->AsInteger("stock_type"), REGULAR);
    // Byte-for-byte equality shows the portfolio file is not even rewritten.
    EXPECT_EQ(Files().at(portfolio.string()), before) << "no purchase: the portfolio is not written";
    // Without a purchase no history file is created either.
    EXPECT_FALSE(fs::exists(Data() / "Main" / "purchasehistory.xml"));
}

TEST_F(AddCommandTest, AnUnknownSymbolOrBadInputEndsWithTheMessageAndWritesNothing)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The shares and price cases fail before any name lookup or write; "ten" fails as a number and
    // "3.6.2024" fails the yyyy-mm-dd form.
    const Case cases[] = {
        {{"add", "xyzq"},
         "There was a problem retrieving the name of symbol: XYZQ\r\nMake sure this symbol exists in Google "
         "Finance\r\nTry adding a required prefix to the symbol"},
        {{"add", "KO", "--shares", "10"}, "Please enter shares and price"},
        {{"add", "KO", "--price", "25"}, "Please enter shares and price"},
        {{"add", "KO", "--shares", "ten", "--price", "25"}, "\"ten\" is not a number of shares"},
        {{"add", "KO", "--shares", "10", "--price", "-25"}, "The price per share cannot be negative"},
        {{"add", "KO", "--shares", "10", "--price", "25", "--date", "3.6.2024"},
         "\"3.6.2024\" is not a date of the form yyyy-mm-dd"},
        {{"add", "KO", "--name", "Coca-Cola"}, "--name and --sector are given together"},
        {{"add", "  "}, "Symbol is missing"},
        {{"add", "pg", "--shares", "1", "--price", "2"}, "PG is already in the portfolio"},
        {{"add", "PG"}, "PG is already in the screener"},
        {{"add", "KO", "--portfolio", "Nowhere"}, "There is no portfolio named \"Nowhere\""},
        // Amounts whose results a file cannot keep, and sales, are no purchase to record.
        {{"add", "X", "--name", "N", "--sector", "S", "--shares", "1e300", "--price", "1e300"},
         "The number of shares 1e+300 is beyond 1e+15, the largest amount this program records"},
        {{"add", "KO", "--shares", "1e10", "--price", "1e10"},
         "The total price 1e+20 is beyond 1e+15, the largest amount this program records"},
        {{"add", "KO", "--shares", "2", "--price", "1e300"},
         "The price per share 1e+300 is beyond 1e+15, the largest amount this program records"},
        {{"add", "KO", "--shares", "-10", "--price", "25"},
         "Adding a stock records a purchase: the number of shares must be above 0"},
        {{"add", "KO", "--shares", "-0.5", "--price", "25", "--date", "2024-06-03"},
         "Adding a stock records a purchase: the number of shares must be above 0"},
        // A symbol its fields would cut leaves no row under the cut symbol.
        {{"add", "ABCDEFGHIJKLMNOPQRSTU", "--name", "N", "--sector", "S"},
         "The symbol ABCDEFGHIJKLMNOPQRSTU is longer than 20 characters"},
        {{"add", "ABCDEFGHIJKLMNOPQRSTU", "--name", "N", "--sector", "S", "--shares", "1", "--price", "2"},
         "The symbol ABCDEFGHIJKLMNOPQRSTU is longer than 20 characters"},
        {{"add", "abcdefghijklmnopqrstu"}, "The symbol ABCDEFGHIJKLMNOPQRSTU is longer than 20 characters"},
    };
    // One snapshot serves every case, because no case may write anything: a partial write would
    // also break the cases after it.
    const std::map<std::string, std::string> before = Files();
    for (const Case &c : cases) {
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.code, 1) << c.error;
        // Errors go to stderr with the program-name prefix and a single trailing newline.
        EXPECT_EQ(outcome.err, "perennia-cli: " + c.error + "\n");
        EXPECT_EQ(Files(), before) << c.error;
    }
    // Exit code 2 marks a malformed command line, here an option the price command does not take;
    // refused input gives 1.
    EXPECT_EQ(Run({"price", "KO", "--shares", "1"}).code, 2) << "--shares belongs to add";
}

} // namespace
} // namespace perennia::cli
