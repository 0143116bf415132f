/*
 * Tests how DividendReader fetches dividend histories and the latest dividend of a ticker, each
 * kind from its own web source, with the fixture server answering every request. For every
 * dividend that is complete and not zero at three decimals, the reader calls back with the record
 * and whether it came from the Tel Aviv source; amounts are turned into dollars at the pay date's
 * rate, and a foreign market also takes its own currency. The step tests drive GetDivForTicker and
 * GetDivHistoryForTicker against a working row. They check which fields change and which dividends
 * reach the collected batch list.
 */
#include "ReaderFixture.h"

#include <DividendReader.h>
#include <Rounding.h>
#include <Schema.h>
#include <WebText.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::D;

// Builds the reader on the fixture's client, source addresses, rates and clock, so every request
// in these tests goes to the local server.
class DividendReaderTest : public test::ReaderFixture
{
protected:
    // One callback from GetDivHistory, kept in the order the reader delivered it.
    struct Delivered
    {
        DividendRecord record;
        // True only for the Tel Aviv source; the tests expect it false for the /dividend/ pages.
        bool fromTelAviv;
    };
    // Collects every record GetDivHistory hands to its callback; an empty security number is the
    // default, which the Tel Aviv tests show sends no request.
    std::vector<Delivered> History(const std::string &aSymbol, SymbolKind aKind,
                                   const std::string &aSecurityNumber = {})
    {
        std::vector<Delivered> delivered;
        // The last argument is false here; with it false, an amount that is no number is skipped,
        // as the KO case shows, and the rest of the page is still read.
        reader_.GetDivHistory(
            aSymbol, aKind, aSecurityNumber,
            [&](const DividendRecord &aRecord, bool aFromTelAviv) {
                delivered.push_back({aRecord, aFromTelAviv});
            },
            false);
        return delivered;
    }

    // Declared after the fixture members it takes by reference.
    DividendReader reader_{curl_, server_.Sources(), rates_, clock_};
};

// A record counts only with both dates set and an amount that is still above zero once rounded to
// three decimals: 0.0005 stays, 0.0004 becomes 0.000 and is dropped.
TEST(DividendRecords, OnlyCompleteDividendsAreDelivered)
{
    EXPECT_TRUE(IsDeliverable({D(2021, 3, 12), D(2021, 4, 1), 0.41, false}));
    EXPECT_TRUE(IsDeliverable({D(2021, 3, 12), D(2021, 4, 1), 0.0005, false}));
    EXPECT_FALSE(IsDeliverable({D(2021, 3, 12), D(2021, 4, 1), 0.0004, false})) << "0.000 at three decimals";
    EXPECT_FALSE(IsDeliverable({D(2021, 3, 12), Date{}, 0.41, false}));
    EXPECT_FALSE(IsDeliverable({Date{}, D(2021, 4, 1), 0.41, false}));
}

// /dividend/ pages are fetched with the default user agent, and each amount is converted from its
// listed currency at the rate of its pay date.
TEST_F(DividendReaderTest, UsStocksComeFromGuruFocusInTheirOwnCurrency)
{
    Rates(D(2021, 1, 28), {{"CAD", 1.28}});
    Rates(D(2020, 12, 28), {{"ILS", 3.2}});
    server_.ServeFile("/dividend/ABC", "guru/ABC.html");
    server_.ServeFile("/dividend/KO", "guru/KO.html");

    const auto abc = History("ABC", SymbolKind::Regular);
    ASSERT_EQ(abc.size(), 3u);
    EXPECT_EQ(abc[0].record.exDay, D(2021, 2, 1));
    EXPECT_EQ(abc[0].record.payDay, D(2021, 2, 20));
    EXPECT_EQ(abc[0].record.amount, 1.0);
    EXPECT_TRUE(abc[0].record.special);
    // 0.52 Canadian dollars at 1.28 to the dollar, the rate stored for the pay date 2021-01-28, is
    // about 0.406 dollars.
    EXPECT_DOUBLE_EQ(abc[1].record.amount, 0.52 / 1.28) << "C$ 0.52 at the pay date's rate";
    EXPECT_FALSE(abc[1].record.special);
    EXPECT_EQ(abc[2].record.exDay, D(2020, 12, 10));
    EXPECT_EQ(abc[2].record.payDay, D(2020, 12, 28));
    EXPECT_DOUBLE_EQ(abc[2].record.amount, 1.20 / 3.2) << "ILS 1.20 at the pay date's rate";
    EXPECT_FALSE(abc[2].fromTelAviv);

    const auto ko = History("KO", SymbolKind::Regular);
    // The KO page lists four rows; two survive.
    ASSERT_EQ(ko.size(), 2u) << "an amount that is no number and one of 0.0004 are not delivered";
    EXPECT_EQ(ko[1].record.exDay, D(2020, 11, 30));
    EXPECT_EQ(ko[1].record.payDay, D(2020, 12, 15));
    EXPECT_EQ(server_.Requests().back().userAgent, std::string(kDefaultUserAgent));

    server_.ServeFile("/dividend/NODIV", "guru/NODIV.html");
    EXPECT_TRUE(History("NODIV", SymbolKind::Regular).empty());
    // An unknown symbol gets an answer with no dividend table, which gives an empty history rather
    // than an error.
    EXPECT_TRUE(History("ZZZZ", SymbolKind::Regular).empty()) << "a 404 page without a table";
}

// A symbol with an exchange prefix is first looked up on its quote page; the crumb read there and
// the cookie it sets go with the CSV download that follows.
TEST_F(DividendReaderTest, ForeignStocksComeFromYahooWithTheCrumbAndCookiesOfTheQuotePage)
{
    // The recorded download lists KO's dividends out of order, from 1962 on; every day since the rate
    // history begins has a pound at 0.5 dollars, earlier days take the first day's rate.
    const std::string csv = server_.FileText("yahoo/KO-dividends.csv");
    std::string_view lines = csv;
    CutThrough(lines, "\n");
    while (!lines.empty()) {
        const auto day = ParseIsoDate(lines.substr(0, 10));
        ASSERT_TRUE(day.has_value());
        // Only days strictly after the first rate day are given the 0.5 pound rate; the first rate
        // day keeps the rate the fixture already holds.
        if (*day >= FirstRateDay() && *day != FirstRateDay())
            Rates(*day, {{"GBP", 0.5}});
        const std::size_t end = lines.find('\n');
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    test::FixtureServer::Answer quote;
    quote.body = server_.FileText("yahoo/TSCO.L-2019-crumbstore.html");
    // The Set-Cookie attributes such as Path are dropped, and only the name=value pair is sent
    // back with the download.
    quote.setCookies = {"B=8f3a2c; Path=/"};
    server_.Serve("/quote/BP-A.L?p=BP-A.L", quote);
    const std::string download = "/v7/finance/download/BP-A.L?period1=631144800&period2=1622505600"
                                 "&interval=1d&events=div&crumb=LUAejkrDicw";
    server_.ServeFile(download, "yahoo/KO-dividends.csv", 200, "text/csv");

    const auto found = History("LON:BP.A", SymbolKind::Regular);
    // Exactly two requests, the quote page first, because the download needs that page's crumb.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/quote/BP-A.L?p=BP-A.L", download}));
    EXPECT_EQ(server_.Requests()[1].cookie, "B=8f3a2c");
    // Both requests here go out with the "PRN" user agent.
    EXPECT_EQ(server_.Requests()[0].userAgent, "PRN");
    EXPECT_EQ(server_.Requests()[1].userAgent, "PRN");

    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().record.exDay, D(2021, 3, 12)) << "newest first";
    // 0.42 pence is 0.0042 pounds; at 0.5 pounds a dollar that is 0.0084 dollars, stored rounded
    // to three decimals.
    EXPECT_DOUBLE_EQ(found.front().record.amount, 0.008) << "0.42 pence is 0.0084 dollars";
    bool seen2017 = false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const DividendRecord &record = found[i].record;
        EXPECT_EQ(record.payDay, record.exDay);
        EXPECT_FALSE(record.special);
        // The CSV has no pay date, so ex-day and pay day are the same, and no row is marked
        // special.
        EXPECT_GT(RoundTo3(record.amount), 0) << FormatIsoDate(record.exDay);
        if (i > 0) {
            // The out-of-order download comes back sorted, newest first, with no two rows on the
            // same day.
            EXPECT_LT(record.exDay, found[i - 1].record.exDay);
        }
        if (record.exDay == D(2017, 3, 13)) {
            seen2017 = true;
            EXPECT_DOUBLE_EQ(record.amount, 0.007) << "0.37 pence at 0.5 is 0.0074, rounded to 0.007";
        }
    }
    EXPECT_TRUE(seen2017);
    EXPECT_GT(found.back().record.exDay, D(1990, 1, 1)) << "the tiny old amounts round to 0 and are dropped";
}

// Each prefix maps to a quote suffix, for example LON to .L and TSE to .TO, and a currency. The
// same 1.50 is 1.50 pence at 0.72 (0.0208, so 0.021), 1.50 euros at 0.8 (1.875), or 1.50 Canadian
// dollars at 1.25 (1.2).
TEST_F(DividendReaderTest, EachMarketHasItsYahooSuffixAndItsCurrency)
{
    Rates(D(2021, 3, 1), {{"GBP", 0.72}, {"EUR", 0.8}, {"CAD", 1.25}});
    struct Case
    {
        const char *symbol;
        const char *yahooSymbol;
        double dollars;
    };
    const Case cases[] = {
        {"LON:VOD", "VOD.L", 0.021}, // 1.50 pence
        {"VIE:EBS", "EBS.VI", 1.875}, {"EPA:SAN", "SAN.PA", 1.875},
        {"FRA:SIE", "SIE.F", 1.875},  {"TSE:RY", "RY.TO", 1.2},
    };
    // Each case gets its own quote page and download, both under the market's quote symbol.
    for (const auto &c : cases) {
        const std::string yahoo = c.yahooSymbol;
        server_.ServeText("/quote/" + yahoo + "?p=" + yahoo,
                          R"(<script>"CrumbStore":{"crumb":"c1"}</script>)");
        server_.ServeText("/v7/finance/download/" + yahoo
                              + "?period1=631144800&period2=1622505600&interval=1d&events=div&crumb=c1",
                          "Date,Dividends\r\n2021-03-01,1.50\r\n");
        const auto found = History(c.symbol, SymbolKind::Regular);
        ASSERT_EQ(found.size(), 1u) << c.symbol;
        EXPECT_DOUBLE_EQ(found[0].record.amount, c.dollars) << c.symbol;
    }
}

// Every case ends with no dividends, and each download is requested exactly once, with no retry.
TEST_F(DividendReaderTest, YahooAnswersWithoutDividends)
{
    struct Case
    {
        const char *quotePage;
        const char *crumb;
        std::string download;
    };
    const Case cases[] = {
        // The 2017 page has the crumb in the same place; the download has only its header.
        {"yahoo/lookup-2017-crumbstore.html", "kWZQDiqqBck",
         server_.FileText("yahoo/TSLA-dividends-empty.csv")},
        // The 2023 page has no "CrumbStore": the download goes out without a crumb.
        {"yahoo/AAPL-2023-no-crumbstore.html", "", server_.FileText("yahoo/KO-dividends.csv")},
        {"yahoo/TSCO.L-2019-crumbstore.html", "LUAejkrDicw",
         "Date,Dividends\n2021-03-12,0.42\nInvalid cookie\n"},
    };
    for (const auto &c : cases) {
        server_.ServeFile("/quote/VOD.L?p=VOD.L", c.quotePage);
        const std::string download
            = std::string("/v7/finance/download/VOD.L?period1=631144800&period2=1622505600"
                          "&interval=1d&events=div&crumb=")
              + c.crumb;
        // Without a crumb the download answers with just the header, so the query carries an empty
        // crumb parameter.
        server_.ServeText(download, std::string_view(c.crumb).empty() ? "Date,Dividends\n" : c.download);
        EXPECT_TRUE(History("LON:VOD", SymbolKind::Regular).empty()) << c.quotePage;
        EXPECT_EQ(server_.CountOf(download), 1) << c.quotePage;
    }
    // A page without "CrumbStore" yields an empty crumb rather than an error.
    EXPECT_EQ(ReadYahooCrumb(server_.FileText("yahoo/AAPL-2023-no-crumbstore.html")), "");
}

// Funds use the dividend-history page under the lower-cased symbol; a row with a dash in place of
// a value is skipped, and no other page is requested.
TEST_F(DividendReaderTest, FundsComeFromNasdaqSkippingRowsWithADash)
{
    server_.ServeFile("/symbol/spy/dividend-history", "nasdaq/SPY.html");
    const auto found = History("SPY", SymbolKind::Fund);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].record.exDay, D(2021, 3, 19));
    EXPECT_EQ(found[0].record.payDay, D(2021, 4, 30));
    EXPECT_EQ(found[0].record.amount, 1.264);
    EXPECT_EQ(found[1].record.exDay, D(2020, 12, 18));
    EXPECT_EQ(found[1].record.amount, 1.58);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/symbol/spy/dividend-history"});
}

// Tel Aviv amounts are in agorot: dividing by 100 gives shekels, and the pay date's shekel rate
// gives dollars.
TEST_F(DividendReaderTest, TelAvivSecuritiesComeFromTheTradingSiteInAgorot)
{
    Rates(D(2017, 3, 29), {{"ILS", 3.65}});
    Rates(D(2016, 9, 15), {{"ILS", 3.75}});
    Rates(D(2016, 3, 15), {{"ILS", 3.9}});
    // The history query fixes the start at 01/01/1990 and takes its end date from the clock's
    // today, so the same clock must produce the served address.
    const std::string query = TelAvivHistoryQuery("373019", clock_.Today());
    EXPECT_EQ(
        query,
        "/trade/net/info/stock/stockdetails.aspx?__EVENTTARGET=&__EVENTARGUMENT=&__LASTFOCUS=&__VIEWSTATE="
        "&IsPortfChanged=0&oCboRegionID=0&is_rt=1&pageTop%3ApageHeader%3AhGroup=Stock"
        "&c%3AStockEventsDTabulator%3AoTabHidden=2&cmdNPeriod=0&dpb_mn_dt_from=01%2F01%2F1990"
        "&dpb_mn_dt_to=1%2F6%2F2021&inpIsDate=1&c%3AfcGrid%3AhIsFullScreen=1&c%3AfcGrid%3AhSelectedTrId="
        "&c%3AfcGrid%3AhSelectedCmd=&c%3AfcGrid%3ApagingBar%3Asp=&c%3AfcGrid%3ApagingBar%3Acp=0"
        "&c%3AfcGrid%3ApagingBar%3Aps=50&c%3AfcGrid%3ApagingBar%3Asa=&c%3AfcGrid%3Apc=1&c%3AfcGrid%3Abs="
        "&c%3AfcGrid%3Asc=&c%3AfcGrid%3Asd=desc&c%3AfcGrid%3Adp=&c%3AfcGrid%3Ads="
        "&c%3AfcGrid%3AColSortDir=1-desc%232-asc%233-asc%234-desc%235-asc%236-asc%237-desc%238-desc%23"
        "&c%3AfcGrid%3Acc=&hSelCntr=4&topType=&group=Stock&menu=Stock&item=st_ev&inp_pid=373019&ptype=1"
        "&cmd=&currentPageID=&zzz=zzz");
    server_.ServeFile(query, "leumi/history.html");

    const auto found = History("TLV:AURA", SymbolKind::Israeli, "373019");
    // Another kind of event and a 0.0001 shekel amount are dropped by the same completeness rule
    // as the other sources.
    ASSERT_EQ(found.size(), 2u) << "another event and an amount of 0.0001 shekels are not delivered";
    EXPECT_EQ(found[0].record.exDay, D(2017, 3, 15));
    EXPECT_EQ(found[0].record.payDay, D(2017, 3, 29));
    // 1,250 agorot is read with its thousands separator: 12.50 shekels at 3.65 is about 3.42
    // dollars.
    EXPECT_DOUBLE_EQ(found[0].record.amount, 12.50 / 3.65) << "1,250 agorot are 12.50 shekels";
    EXPECT_TRUE(found[0].fromTelAviv);
    EXPECT_DOUBLE_EQ(found[1].record.amount, 0.805 / 3.75);

    // An empty security number ends the lookup before any request; the count stays at the single
    // earlier request.
    EXPECT_TRUE(History("TLV:SODA", SymbolKind::Israeli, "").empty());
    EXPECT_EQ(server_.Requests().size(), 1u) << "no security number, no request";

    // A no-data answer gives an empty history, not an error.
    const std::string noData = TelAvivHistoryQuery("1121300", clock_.Today());
    server_.ServeFile(noData, "leumi/no-data.html");
    EXPECT_TRUE(History("TLV:SODA", SymbolKind::Israeli, "1121300").empty());
}

// With the last argument true, an unreadable amount throws ParseFailure, but the records passed to
// the callback before it stay delivered.
TEST_F(DividendReaderTest, AnUnreadableAmountEndsTheDownloadKeepingWhatWasDelivered)
{
    server_.ServeText("/dividend/BAD",
                      "<tbody><tr><td>$ 0.50</td><td>2021-03-01</td><td>x</td><td>2021-03-20</td>"
                      "<td>Cash</td></tr><tr><td>$ 1.2.3</td><td>2020-12-01</td></tr>");
    std::vector<DividendRecord> delivered;
    // The first row is read and delivered before "$ 1.2.3" in the second row fails.
    EXPECT_THROW(reader_.GetDivHistory(
                     "BAD", SymbolKind::Regular, "",
                     [&](const DividendRecord &aRecord, bool) { delivered.push_back(aRecord); }, true),
                 ParseFailure);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].amount, 0.5);
}

// --- The worker steps
// ---------------------------------------------------------------------------------------

class DividendStep : public DividendReaderTest
{
protected:
    // Runs the latest-dividend step for one ticker in dividend mode, writing into the shared set_.
    void Latest(const std::string &aTicker, SymbolKind aKind = SymbolKind::Regular,
                const std::string &aSecurityNumber = {})
    {
        GetDivForTicker(reader_, Task(aTicker, aKind, BatchMode::Dividends, aSecurityNumber), set_);
    }
    // The stored values act as markers: next_dividend 0.3, yield 1.5 and the 2020-01-02 date show
    // when a step left a field untouched.
    static test::Fields Stored(double aPrice, int aFrequency)
    {
        return {{"last_price", Value(aPrice)},
                {"dividend_frequency", Value(int64_t{aFrequency})},
                {"next_dividend", Value(0.3)},
                {"dividend_yield", Value(1.5)},
                {"next_div_date", Value(D(2020, 1, 2))}};
    }
};

// The quote page gives the amount, both dates and the yield. 4 payments a year of 0.41 over a
// price of 54.62 is 3.0026%, stored as 3.0.
TEST_F(DividendStep, TheQuotePageGivesTheLatestDividendOfAStock)
{
    WorkingRow("KO", Stored(54.62, 4));
    server_.ServeFile("/KO", "wsj/KO.html");
    Latest("KO");
    Dataset &row = Row("KO");
    EXPECT_EQ(row.AsFloat("next_dividend"), 0.41);
    EXPECT_EQ(row.AsDate("next_div_date"), D(2021, 4, 1));
    EXPECT_EQ(row.AsFloat("dividend_yield"), 3.0) << "4 × 0.41 ÷ 54.62, in percent to cents";
    const auto found = Collected();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ticker, "KO");
    EXPECT_EQ(found[0].exDay, D(2021, 3, 12));
    EXPECT_EQ(found[0].payDay, D(2021, 4, 1));
    // Quote pages are fetched with the "PRN" user agent.
    EXPECT_EQ(server_.Requests()[0].userAgent, "PRN");
}

// When the quote page shows no pay date, the /dividend/ page's latest row is used only if its
// ex-date matches the one the quote page shows.
TEST_F(DividendStep, WithoutAPayDateOnThePageGuruFocusGivesItWhenItsExDateAgrees)
{
    WorkingRow("PG", Stored(140, 4));
    WorkingRow("T", Stored(30, 4));
    WorkingRow("XOM", Stored(60, 4));
    server_.ServeFile("/PG", "wsj/PG.html");
    server_.ServeFile("/dividend/PG", "guru/PG.html");
    server_.ServeFile("/T", "wsj/T.html");
    server_.ServeFile("/dividend/T", "guru/T.html");
    server_.ServeFile("/XOM", "wsj/PG.html");
    // XOM gets PG's quote page but KO's history, so the ex-dates differ and no pay date is taken.
    server_.ServeFile("/dividend/XOM", "guru/KO.html"); // its latest ex-date is another day
    Latest("PG");
    Latest("T");
    Latest("XOM");

    EXPECT_EQ(Row("PG").AsFloat("next_dividend"), 0.791) << "0.7907 rounded to three decimals";
    EXPECT_EQ(Row("PG").AsDate("next_div_date"), D(2021, 5, 17));
    EXPECT_EQ(Row("T").AsDate("next_div_date"), D(2017, 5, 1));
    EXPECT_EQ(Row("XOM").AsFloat("next_dividend"), 0.791);
    // The amount is still written, but the stored date stays.
    EXPECT_EQ(Row("XOM").AsDate("next_div_date"), D(2020, 1, 2)) << "no pay date: the stored one stays";

    const auto found = Collected();
    // XOM's dividend lacks a pay date and is not collected; PG and T are.
    ASSERT_EQ(found.size(), 2u) << "a dividend without a pay date is not delivered";
    EXPECT_EQ(found[0].ticker, "PG");
    EXPECT_EQ(found[1].ticker, "T");
    EXPECT_EQ(found[1].exDay, D(2017, 3, 15)) << "03/15/17";
}

// The latest foreign amount is converted at the rate stored for its pay date.
TEST_F(DividendStep, ForeignAmountsAreConvertedAtThePayDate)
{
    Rates(D(2021, 2, 5), {{"GBP", 0.75}});
    WorkingRow("LON:VOD", Stored(1.6, 2));
    server_.ServeFile("/UK/XLON/VOD", "wsj/VOD.html");
    Latest("LON:VOD");
    // 4.50 pence is 0.045 pounds, which at 0.75 is 0.06 dollars.
    EXPECT_EQ(Row("LON:VOD").AsFloat("next_dividend"), 0.06) << "4.50 pence at 0.75 pounds a dollar";
    // 2 payments of 0.06 over a price of 1.6 is 7.5%.
    EXPECT_EQ(Row("LON:VOD").AsFloat("dividend_yield"), 7.5);
    const auto found = Collected();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].exDay, D(2020, 11, 26));
    EXPECT_EQ(found[0].payDay, D(2021, 2, 5));
}

// A page that finds no dividend sets the amount to 0 but keeps the yield; a page that does not
// know the symbol, or gives no usable answer, leaves the row unchanged.
TEST_F(DividendStep, AStockWithoutDividendsAndPagesThatFail)
{
    WorkingRow("NODIV", Stored(20, 4));
    WorkingRow("GONE", Stored(20, 4));
    server_.ServeFile("/NODIV", "wsj/NODIV.html");
    server_.ServeFile("/dividend/NODIV", "guru/NODIV.html");
    server_.ServeFile("/GONE", "wsj/not-found.html");
    Latest("NODIV");
    Latest("GONE");
    EXPECT_EQ(Row("NODIV").AsFloat("next_dividend"), 0);
    EXPECT_EQ(Row("NODIV").AsFloat("dividend_yield"), 1.5);
    // A "Company Not Found" page leaves every field as stored.
    EXPECT_EQ(Row("GONE").AsFloat("next_dividend"), 0.3) << "\"Company Not Found\": the row is not touched";
    EXPECT_TRUE(Collected().empty());

    // A server's error page says nothing of the symbol: the journal's, or GuruFocus's after a journal page
    // without dividends.
    WorkingRow("ERR", Stored(20, 4));
    WorkingRow("NODIV2", Stored(20, 4));
    server_.ServeFile("/NODIV2", "wsj/NODIV.html");
    server_.ServeText("/dividend/NODIV2", "<html><body>Service Unavailable</body></html>", 503);
    Latest("ERR");
    Latest("NODIV2");
    // ERR has no page served, so the error page carries nothing of the symbol and the row stays.
    EXPECT_EQ(Row("ERR").AsFloat("next_dividend"), 0.3) << "\"404 Not Found\"";
    EXPECT_EQ(Row("NODIV2").AsFloat("next_dividend"), 0.3) << "GuruFocus \"503 Service Unavailable\"";
    EXPECT_TRUE(Collected().empty());

    // With the server stopped, no answer comes back, and the row keeps its stored amount without
    // an exception.
    server_.Stop();
    WorkingRow("KO", Stored(54.62, 4));
    Latest("KO");
    EXPECT_EQ(Row("KO").AsFloat("next_dividend"), 0.3);
}

// For a fund, the dividend-history page gives the amount and pay date, and the fund page gives the
// yield.
TEST_F(DividendStep, AFundTakesItsDividendFromNasdaqAndItsYieldFromItsFundPage)
{
    WorkingRow("SPY", Stored(420, 4));
    server_.ServeFile("/symbol/spy/dividend-history", "nasdaq/SPY.html");
    server_.ServeFile("/etf/SPY/", "etfdb/SPY.html");
    Latest("SPY", SymbolKind::Fund);
    // The first row shows a dash for its amount, so the next row's 1.264 is taken.
    EXPECT_EQ(Row("SPY").AsFloat("next_dividend"), 1.264) << "row 0 shows no amount: row 1";
    EXPECT_EQ(Row("SPY").AsDate("next_div_date"), D(2021, 4, 30));
    EXPECT_EQ(Row("SPY").AsFloat("dividend_yield"), 1.31);
    ASSERT_EQ(Collected().size(), 1u);

    // Without an answer from the fund page the row stays as it was, but the dividend found is kept.
    SourceAddresses sources = server_.Sources();
    // An empty base address for the fund pages makes that lookup give no answer.
    sources.SetBase(Source::Etfdb, "");
    DividendReader withoutFundPages(curl_, sources, rates_, clock_);
    WorkingRow("VTI", Stored(200, 4));
    server_.ServeFile("/symbol/vti/dividend-history", "nasdaq/VTI.html");
    // The dividend is still collected even though the row keeps its stored values.
    GetDivForTicker(withoutFundPages, Task("VTI", SymbolKind::Fund, BatchMode::Dividends), set_);
    EXPECT_EQ(Row("VTI").AsFloat("next_dividend"), 0.3);
    EXPECT_EQ(Collected().size(), 2u);

    server_.ServeFile("/symbol/none/dividend-history", "nasdaq/none.html");
    WorkingRow("NONE", Stored(10, 4));
    Latest("NONE", SymbolKind::Fund);
    EXPECT_EQ(Row("NONE").AsFloat("next_dividend"), 0.3);
    // Without a dividend, the fund page is never requested.
    EXPECT_EQ(server_.CountOf("/etf/NONE/"), 0);
}

// The short query is tried first; the dated history query is used only when the short one has no
// data.
TEST_F(DividendStep, ATelAvivSecurityTriesTheShortQueryFirst)
{
    Rates(D(2017, 3, 29), {{"ILS", 3.65}});
    WorkingRow("TLV:AURA", Stored(3, 1));
    server_.ServeFile(TelAvivLatestQuery("373019"), "leumi/latest.html");
    Latest("TLV:AURA", SymbolKind::Israeli, "373019");
    EXPECT_EQ(TelAvivLatestQuery("373019"),
              "/trade/net/info/stock/stockdetails.aspx?pt=4&c_StockEventsDTabulator_"
              "oTabHidden=1&inp_pid=373019&ptype=1&group=Stock&menu=Stock&item=st_ev&");
    // The latest dividend has no pay date yet: converted at the first day's rate, not delivered.
    EXPECT_DOUBLE_EQ(Row("TLV:AURA").AsFloat("next_dividend"), 0.95 / 4.4);
    EXPECT_EQ(Row("TLV:AURA").AsDate("next_div_date"), D(2020, 1, 2));
    EXPECT_TRUE(Collected().empty());

    WorkingRow("TLV:SODA", Stored(3, 1));
    // The short query has no data, so the step falls back to the history query and takes its
    // newest dividend.
    server_.ServeFile(TelAvivLatestQuery("1121300"), "leumi/no-data.html");
    server_.ServeFile(TelAvivHistoryQuery("1121300", clock_.Today()), "leumi/history.html");
    Latest("TLV:SODA", SymbolKind::Israeli, "1121300");
    EXPECT_DOUBLE_EQ(Row("TLV:SODA").AsFloat("next_dividend"), 12.5 / 3.65);
    EXPECT_EQ(Row("TLV:SODA").AsDate("next_div_date"), D(2017, 3, 29));
    ASSERT_EQ(Collected().size(), 1u);

    WorkingRow("TLV:NEW", Stored(3, 1));
    Latest("TLV:NEW", SymbolKind::Israeli);
    // Without a security number, nothing is requested and the amount is set to 0.
    EXPECT_EQ(Row("TLV:NEW").AsFloat("next_dividend"), 0) << "without a security number the dividend is 0";
}

// The history step sends every delivered dividend to the batch list, newest first.
TEST_F(DividendStep, TheHistoryStepFillsTheBatchList)
{
    server_.ServeFile("/symbol/spy/dividend-history", "nasdaq/SPY.html");
    GetDivHistoryForTicker(reader_, Task("SPY", SymbolKind::Fund, BatchMode::History), set_);
    const auto found = Collected();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].ticker, "SPY");
    EXPECT_EQ(found[0].exDay, D(2021, 3, 19));
    EXPECT_EQ(found[1].exDay, D(2020, 12, 18));
    // The step must release HistoryLock before it returns; try_lock would fail if the lock were
    // still held.
    EXPECT_TRUE(workspace_.HistoryLock.try_lock());
    workspace_.HistoryLock.unlock();
}

} // namespace
} // namespace perennia
