/*
 * Tests the quote-page reader and the price lookup built on it, using a local fixture server, the
 * real HTTP client and a fixed clock. ReadGooglePrice is checked on raw page text alone. The
 * PriceReaderTest fixture then drives PriceReader::GetPrice through the query fallback order,
 * failed requests, currency conversion through ExchangeRates and cent rounding, while
 * RecordingWindow records busy-cursor changes. The PriceStep fixture replaces the server with
 * FakeWeb and checks GetPriceForTicker, which writes price and yield into a row of the process
 * dataset.
 */
#include "FakeWeb.h"
#include "FixtureServer.h"
#include "RecordingWindow.h"

#include <Calendar.h>
#include <CurlHttpClient.h>
#include <ExchangeRates.h>
#include <PriceReader.h>
#include <Schema.h>
#include <TestSupport.h>
#include <WebText.h>
#include <Workspace.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

// Lets the tests write civil dates as three plain numbers.
Date Day(int aYear, int aMonth, int aDay)
{
    return DateFromCivil(aYear, aMonth, aDay);
}

TEST(GooglePriceReading, ReadsValueCurrencyAndPageKind)
{
    const std::string quote = "<div id=\"price-panel\"><meta itemprop=\"price\"\n content=\"2,345.50\" />"
                              "<meta itemprop=\"priceCurrency\" content=\"GBX\" /><div>Currency in GBX</div>";
    // The thousands comma is dropped from the price content, and the currency is taken from the
    // page, here GBX.
    const GooglePriceReading reading = ReadGooglePrice(quote);
    EXPECT_EQ(reading.value, "2345.50");
    EXPECT_TRUE(reading.hasPriceMarker);
    EXPECT_FALSE(reading.initial);
    EXPECT_EQ(reading.currency, "GBX");

    // A search page has no price meta, so value holds no price and hasPriceMarker stays false;
    // that flag is what tells a caller the page is not a quote.
    const GooglePriceReading search
        = ReadGooglePrice("<html><head><meta name=\"Description\" content=\"Search\"></head></html>");
    EXPECT_EQ(search.value, "Description");
    EXPECT_FALSE(search.hasPriceMarker);
    EXPECT_EQ(search.currency, "");

    // Price content that begins with "initial" sets the flag instead of giving a number. Text with
    // no marker gives an empty value, and the currency text is taken however short it is.
    EXPECT_TRUE(ReadGooglePrice("<meta itemprop=\"price\" content=\"initial-offer\">").initial);
    EXPECT_EQ(ReadGooglePrice("no markers at all").value, "");
    EXPECT_EQ(ReadGooglePrice("Currency in U").currency, "U");
}

// Members initialise in declaration order, not in the order of the initialiser list, so rates_ and
// reader_ must stay declared after the folder, workspace, clock, server, client and window they
// are built from.
class PriceReaderTest : public ::testing::Test
{
protected:
    PriceReaderTest()
        : workspace_(folder_.Path(), folder_.Path())
        , rates_(workspace_.cdsERHistory, workspace_.RatesLock, folder_.Path() / "ERHistory.bin", curl_,
                 server_.Sources(), clock_)
        , reader_(curl_, server_.Sources(), rates_, &window_)
    {
        // Stores one rate row for the day before the clock's day, so conversions in these tests
        // find that day's rate without a rate request.
        Dataset &history = workspace_.cdsERHistory;
        history.Append();
        history.Set("er_date", Value(Day(2019, 5, 31)));
        const std::pair<const char *, double> rates[]
            = {{"AUD", 1.3278}, {"CAD", 1.3482}, {"CHF", 0.96851}, {"GBP", 0.78532},
               {"ILS", 3.5357}, {"JPY", 110.31}, {"EUR", 0.89277}};
        for (const auto &[code, rate] : rates)
            history.Set(code, Value(rate));
        history.Post();
    }

    // Serves a recorded page at the target the reader builds. For example, Quote("NYSE:KO",
    // "KO.html") answers /finance?q=NYSE:KO with google/KO.html.
    void Quote(const std::string &aQuery, const std::string &aFile)
    {
        server_.ServeFile("/finance?q=" + aQuery, "google/" + aFile);
    }
    // Gives the request targets in the order the server received them.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const auto &request : server_.Requests())
            targets.push_back(request.target);
        return targets;
    }

    test::TempFolder folder_;
    Workspace workspace_;
    test::FixedClock clock_{MakeDateTime(Day(2019, 6, 1), 16)};
    test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
    CurlHttpClientFactory curl_;
    test::RecordingWindow window_;
    ExchangeRates rates_;
    PriceReader reader_;
};

TEST_F(PriceReaderTest, APlainSymbolIsAskedOnTheNewYorkExchangeFirst)
{
    // A quote page at the first query ends the lookup after a single request, sent with the
    // default user agent.
    Quote("NYSE:KO", "KO.html");
    EXPECT_EQ(reader_.GetPrice("KO", false), 41.26);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/finance?q=NYSE:KO"});
    EXPECT_EQ(server_.Requests()[0].userAgent, std::string(kDefaultUserAgent));
    // With false as the second argument, GetPrice sets the busy cursor and clears it afterwards.
    // With true, as from a worker, nothing is recorded.
    EXPECT_EQ(window_.busyChanges, (std::vector<bool>{true, false}));

    EXPECT_EQ(reader_.GetPrice("KO", true), 41.26);
    EXPECT_EQ(window_.busyChanges.size(), 2u) << "a worker's lookup leaves the cursor alone";
}

TEST_F(PriceReaderTest, PagesThatAreNoQuotePagesLeadToTheNextTry)
{
    // For a plain symbol the queries go "NYSE:"-prefixed, then bare, then "NASDAQ:"-prefixed, and
    // each search page moves the lookup on to the next query.
    Quote("NYSE:KO", "search.html");
    Quote("KO", "search.html");
    Quote("NASDAQ:KO", "KO.html");
    EXPECT_EQ(reader_.GetPrice("KO", true), 41.26);
    EXPECT_EQ(Targets(),
              (std::vector<std::string>{"/finance?q=NYSE:KO", "/finance?q=KO", "/finance?q=NASDAQ:KO"}));

    Quote("LON:XXXX", "search.html");
    Quote("NASDAQ:LON:XXXX", "search.html");
    // A prefixed symbol still gets three tries: two at the symbol as given and one with "NASDAQ:"
    // in front. Only this non-worker call toggles the cursor.
    EXPECT_EQ(reader_.GetPrice("LON:XXXX", false), 0) << "three pages without a quote";
    EXPECT_EQ(server_.CountOf("/finance?q=LON:XXXX"), 2) << "a symbol with a prefix is first asked as given";
    EXPECT_EQ(window_.busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(PriceReaderTest, AFailedRequestEndsTheLookup)
{
    // The dropped answer carries a real quote body, so a result of 0 shows the failed request ends
    // the lookup instead of being read. The "NASDAQ:" page waiting after it is never requested.
    test::FixtureServer::Answer dropped;
    dropped.body = server_.FileText("google/KO.html");
    dropped.dropConnection = true;
    Quote("NYSE:PG", "search.html");
    server_.Serve("/finance?q=PG", dropped);
    Quote("NASDAQ:PG", "KO.html");
    EXPECT_EQ(reader_.GetPrice("PG", true), 0);
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/finance?q=NYSE:PG", "/finance?q=PG"}));

    // With the server gone the lookup returns 0 instead of throwing, and the cursor set by this
    // non-worker call is still cleared.
    server_.Stop();
    EXPECT_EQ(reader_.GetPrice("KO", false), 0);
    EXPECT_EQ(window_.busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(PriceReaderTest, ForeignPricesAreConvertedAtYesterdaysRate)
{
    struct Case
    {
        const char *symbol;
        const char *query;
        const char *file;
        double dollars;
    };
    // Worked through: 23.455 pounds / 0.78532 = 29.866…, rounded to 29.87 dollars; 12.34 shekels /
    // 3.5357 = 3.490…, rounded to 3.49.
    const Case cases[] = {
        {"LON:VOD", "LON:VOD", "VOD.html", 29.87},   // 2,345.50 pence = 23.455 pounds
        {"TLV:TEVA", "TLV:TEVA", "TEVA.html", 3.49}, // 1,234 agorot = 12.34 shekels
        {"TEVA", "NYSE:TEVA", "TEVA.html", 1234},    // shekels without the prefix: taken as dollars
        {"EPA:SAN", "EPA:SAN", "SAN.html", 78.97},
        {"VTX:NOVN", "VTX:NOVN", "NOVN.html", 77.65},
        {"TSE:RY", "TSE:RY", "RY.html", 58.59},
        {"TYO:7203", "TYO:7203", "JPY.html", 6020}, // a currency without a rule: taken as dollars
    };
    for (const auto &c : cases) {
        Quote(c.query, c.file);
        EXPECT_DOUBLE_EQ(reader_.GetPrice(c.symbol, true), c.dollars) << c.symbol;
    }
    EXPECT_EQ(server_.Requests().size(), std::size(cases)) << "yesterday's rates were there: no rate request";
}

TEST_F(PriceReaderTest, AMissingRateLeavesTheNumberUnconverted)
{
    // The clock moves so that the day before it has no stored row. The rate request for that day
    // is dropped, so the page's euro figure, 70.50, comes back unconverted.
    clock_.Set(MakeDateTime(Day(2019, 6, 11), 9));
    test::FixtureServer::Answer dropped;
    dropped.body = server_.FileText("fixer/seven-rates.json");
    dropped.dropConnection = true;
    server_.Serve("/2019-06-10?base=USD", dropped);
    Quote("EPA:SAN", "SAN.html");
    EXPECT_DOUBLE_EQ(reader_.GetPrice("EPA:SAN", true), 70.50);
    // One request is for the missing row, and one more because the row it left holds a zero rate.
    EXPECT_EQ(server_.CountOf("/2019-06-10?base=USD"), 2)
        << "the day was asked for and the service had nothing";
}

TEST_F(PriceReaderTest, PricesAreRoundedToCentsHalfToEven)
{
    // Builds a minimal dollar quote page, so only the rounding of the price is under test.
    const auto page = [](const char *aPrice) {
        return std::string("<meta itemprop=\"price\" content=\"") + aPrice
               + "\" /><div>Currency in USD</div>";
    };
    server_.ServeText("/finance?q=NYSE:A", page("10.125"));
    server_.ServeText("/finance?q=NYSE:B", page("10.375"));
    server_.ServeText("/finance?q=NYSE:C", page("1,000,000.005"));
    // 10.125 and 10.375 are exact in binary, so their halves go to the even cent: 10.12 and 10.38.
    // 1,000,000.005 is stored slightly above the half and rounds up.
    EXPECT_DOUBLE_EQ(reader_.GetPrice("A", true), 10.12);
    EXPECT_DOUBLE_EQ(reader_.GetPrice("B", true), 10.38);
    EXPECT_DOUBLE_EQ(reader_.GetPrice("C", true), 1000000.01);
}

TEST_F(PriceReaderTest, PagesWithoutAPrice)
{
    Quote("NASDAQ:NEWCO", "INITIAL.html");
    EXPECT_EQ(reader_.GetPrice("NASDAQ:NEWCO", true), 0) << "a price that begins with \"initial\"";

    // No page is served for ZZZZ. The "NYSE:" query is made exactly once, and its 404 page without
    // markers ends the lookup with 0.
    EXPECT_EQ(reader_.GetPrice("ZZZZ", true), 0) << "a 404 page with none of the markers";
    EXPECT_EQ(server_.CountOf("/finance?q=NYSE:ZZZZ"), 1);

    Quote("NYSE:XYZ", "NA.html");
    // A quote reading N/A does not give 0. ParseFailure propagates out of GetPrice with the text
    // in its message, and the cursor of the non-worker call is still restored.
    try {
        reader_.GetPrice("XYZ", false);
        FAIL() << "N/A was read as a price";
    } catch (const ParseFailure &failure) {
        EXPECT_STREQ(failure.what(), "\"N/A\" is not a valid number");
    }
    EXPECT_EQ(window_.busyChanges, (std::vector<bool>{true, false}))
        << "the cursor comes back after a failure";
}

// Rows are seeded with price 12 and yield 1.5, so any change shows what the step wrote. No window
// is passed to this reader.
class PriceStep : public ::testing::Test
{
protected:
    PriceStep()
        : workspace_(folder_.Path(), folder_.Path())
        , rates_(workspace_.cdsERHistory, workspace_.RatesLock, folder_.Path() / "ERHistory.bin", web_,
                 test::FakeWeb::Sources(), clock_)
        , reader_(web_, test::FakeWeb::Sources(), rates_)
    {}

    // Appends one process row keyed by ticker; frequency and stock type are stored as 64-bit
    // integers.
    void Row(const std::string &aTicker, int aStockType, double aNextDividend, int aFrequency)
    {
        Dataset &process = workspace_.cds4Process;
        process.Append();
        process.Set("ticker", Value(aTicker));
        process.Set("last_price", Value(12.0));
        process.Set("dividend_yield", Value(1.5));
        process.Set("next_dividend", Value(aNextDividend));
        process.Set("dividend_frequency", Value(int64_t{aFrequency}));
        process.Set("stock_type", Value(int64_t{aStockType}));
        process.Post();
    }
    void Price(const std::string &aQuery, const std::string &aPrice)
    {
        web_.Answer(std::string(test::FakeWeb::kBase) + "/finance?q=" + aQuery,
                    "<meta itemprop=\"price\" content=\"" + aPrice + "\" /> Currency in USD");
    }
    // Positions the process dataset on the ticker's row before reading; a missing row fails the
    // expectation.
    std::pair<double, double> PriceAndYield(const std::string &aTicker)
    {
        EXPECT_TRUE(workspace_.cds4Process.FindKey({Value(aTicker)}));
        return {workspace_.cds4Process.AsFloat("last_price"),
                workspace_.cds4Process.AsFloat("dividend_yield")};
    }
    void Step(const std::string &aTicker)
    {
        // Runs one price step for the ticker on the process dataset, passing ProcessLock along
        // with it.
        GetPriceForTicker(reader_, aTicker, workspace_.cds4Process, workspace_.ProcessLock);
    }

    test::TempFolder folder_;
    Workspace workspace_;
    test::FixedClock clock_{MakeDateTime(Day(2019, 6, 1), 16)};
    test::FakeWeb web_;
    ExchangeRates rates_;
    PriceReader reader_;
};

TEST_F(PriceStep, WritesThePriceAndTheYieldOfADividendPayer)
{
    // Yield is the next dividend times payments per year, over the new price, in percent: KO is
    // 0.5 × 4 / 40 = 5.0 and ODD is 0.1 × 12 / 9.6 = 12.5. The ETF row and the row with no next
    // dividend only get the new price.
    Row("KO", REGULAR, 0.5, 4);
    Row("SPY", ETF, 1.2, 4);
    Row("NODIV", REGULAR, 0, 4);
    Row("ODD", REGULAR, 0.1, 12);
    Price("NYSE:KO", "40");
    Price("NYSE:SPY", "280.00");
    Price("NYSE:NODIV", "15");
    Price("NYSE:ODD", "9.6");
    for (const char *ticker : {"KO", "SPY", "NODIV", "ODD"})
        Step(ticker);
    EXPECT_EQ(PriceAndYield("KO"), std::make_pair(40.0, 5.0));
    EXPECT_EQ(PriceAndYield("SPY"), std::make_pair(280.0, 1.5)) << "an ETF keeps its yield";
    EXPECT_EQ(PriceAndYield("NODIV"), std::make_pair(15.0, 1.5)) << "no next dividend: the yield stays";
    EXPECT_EQ(PriceAndYield("ODD"), std::make_pair(9.6, 12.5));
}

TEST_F(PriceStep, NoPriceOrNoRowChangesNothing)
{
    Row("KO", REGULAR, 0.5, 4);
    // A page without a price marker leaves the row as seeded. A ticker with no row still has its
    // price fetched once, yet no row is added.
    web_.Answer(std::string(test::FakeWeb::kBase) + "/finance?q=NYSE:KO", "<meta name=\"Description\">");
    Step("KO");
    EXPECT_EQ(PriceAndYield("KO"), std::make_pair(12.0, 1.5));
    Price("NYSE:PG", "80");
    Step("PG");
    EXPECT_EQ(workspace_.cds4Process.RecordCount(), 1u);
    EXPECT_EQ(web_.CountOf(std::string(test::FakeWeb::kBase) + "/finance?q=NYSE:PG"), 1);
}

TEST_F(PriceStep, AnUnreadablePriceEndsTheStepAndLeavesTheDatasetUsable)
{
    Row("KO", REGULAR, 0.5, 4);
    Price("NYSE:KO", "N/A");
    // ParseFailure escapes the step, yet the dataset is back in Browse with its seeded values and
    // ProcessLock is free, so a later step can still run.
    EXPECT_THROW(Step("KO"), ParseFailure);
    EXPECT_EQ(workspace_.cds4Process.State(), DatasetState::Browse);
    EXPECT_EQ(PriceAndYield("KO"), std::make_pair(12.0, 1.5));
    EXPECT_TRUE(workspace_.ProcessLock.try_lock()) << "the lock is not left held";
    workspace_.ProcessLock.unlock();
}

} // namespace
} // namespace perennia
