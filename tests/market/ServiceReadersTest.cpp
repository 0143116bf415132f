/*
 * Checks the keyless market-data readers against a local server that replays stored answers. The
 * fixture's helpers pick a service pair and serve files at the exact query path a reader asks for.
 * Each reader call is then traced through requests counted by the server, rows written to the
 * working set and records collected for the history. Conversions use the fixture's preloaded rates
 * and clock, so expected amounts follow from the numbers in the comments: yesterday's GBP 0.7, EUR
 * 0.8 and ILS 3.2, plus any rate a test adds for a given day. Pure parsers and symbol mappers are
 * also tested without the server.
 */
#include "ReaderFixture.h"

#include <DividendReader.h>
#include <KnownPayDays.h>
#include <MarketSymbols.h>
#include <NasdaqDividends.h>
#include <YahooChart.h>

#include <tuple>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::D;

// The readers of the services that answer today: Yahoo Finance's chart service and Nasdaq's dividends
// service, through the real client and the local server.
class ServiceReadersTest : public test::ReaderFixture
{
protected:
    // Copies the server's addresses and keeps their rate service, but forces prices to the chart
    // service and dividends to the given one. Each reader therefore gets its own SourceAddresses
    // value, and changing one never affects the other.
    SourceAddresses Chosen(DividendService aDividends) const
    {
        SourceAddresses sources = server_.Sources();
        ServiceChoice services = sources.Services();
        services.prices = PriceService::YahooChart;
        services.dividends = aDividends;
        sources.SetServices(services);
        return sources;
    }

    // Gathers every record the reader passes to its callback, in the order delivered. The
    // callback's bool argument is ignored, so an empty result means nothing was delivered at all.
    std::vector<DividendRecord> History(DividendReader &aReader, const std::string &aSymbol,
                                        SymbolKind aKind = SymbolKind::Regular)
    {
        std::vector<DividendRecord> delivered;
        aReader.GetDivHistory(
            aSymbol, aKind, {}, [&](const DividendRecord &aRecord, bool) { delivered.push_back(aRecord); },
            true);
        return delivered;
    }

    // Serves the file at the dividends query built from the chart form of the symbol, such as
    // VOD.L, not the form the program stores, such as LON:VOD.
    void ServeChart(const std::string &aChartSymbol, const std::string &aFile, int aStatus = 200)
    {
        server_.ServeFile(ChartDividendsQuery(aChartSymbol), aFile, aStatus, "application/json");
    }

    // These members are built after the base fixture, so server_, curl_, rates_ and clock_ already
    // exist. The two readers share the client, rates and clock and differ only in the dividend
    // service chosen.
    DividendReader chart_{curl_, Chosen(DividendService::YahooChart), rates_, clock_};
    DividendReader nasdaq_{curl_, Chosen(DividendService::Nasdaq), rates_, clock_};
};

TEST(MarketSymbols, EachServiceGetsTheSymbolInItsOwnForm)
{
    // The chart form drops US exchange prefixes, turns class dots into hyphens, and maps a foreign
    // prefix to a suffix. For example, LON:BT.A becomes BT-A plus .L.
    const std::pair<const char *, const char *> chart[] = {
        {"KO", "KO"},          {"NYSE:KO", "KO"},      {"NASDAQ:AAPL", "AAPL"}, {"BRK.B", "BRK-B"},
        {"LON:VOD", "VOD.L"},  {"LON:BT.A", "BT-A.L"}, {"TLV:TEVA", "TEVA.TA"}, {"VIE:EBS", "EBS.VI"},
        {"EPA:SAN", "SAN.PA"}, {"FRA:BAS", "BAS.F"},   {"TSE:RY", "RY.TO"},
    };
    for (const auto &[symbol, form] : chart)
        EXPECT_EQ(YahooChartSymbol(symbol), form) << symbol;

    // The Nasdaq form keeps only US listings with their dot, and it gives an empty string for a
    // foreign market. An empty form is the signal readers use to leave that market to the chart
    // service.
    const std::pair<const char *, const char *> nasdaq[] = {
        {"KO", "KO"}, {"NYSE:BRK.B", "BRK.B"}, {"NASDAQ:AAPL", "AAPL"}, {"LON:VOD", ""}, {"TLV:TEVA", ""},
    };
    for (const auto &[symbol, form] : nasdaq)
        EXPECT_EQ(NasdaqSymbol(symbol), form) << symbol;

    struct Currency
    {
        const char *quoted;
        const char *code;
        double divisor;
    };
    // Minor-unit quotes map to the main currency with a divisor of 100. GBp and GBX both give GBP,
    // and ILA gives ILS. Case is ignored for known codes, as eur shows, while an unknown code such
    // as SEK, or an empty one, falls back to USD with divisor 1.
    const Currency currencies[] = {
        {"GBp", "GBP", 100}, {"GBX", "GBP", 100}, {"GBP", "GBP", 1}, {"ILA", "ILS", 100}, {"ILS", "ILS", 1},
        {"eur", "EUR", 1},   {"CAD", "CAD", 1},   {"USD", "USD", 1}, {"SEK", "USD", 1},   {"", "USD", 1},
    };
    for (const Currency &c : currencies) {
        const QuotedCurrency read = QuotedCurrencyOf(c.quoted);
        EXPECT_EQ(read.code, c.code) << c.quoted;
        EXPECT_EQ(read.divisor, c.divisor) << c.quoted;
    }

    // The classic readers still find their five markets anywhere in the symbol.
    ASSERT_NE(ClassicForeignMarketOf("X-LON:VOD"), nullptr);
    // The market is found even after a prefix such as X-, and its chart suffix comes with the
    // match. TLV is not among the classic markets, and a US exchange gives null.
    EXPECT_EQ(ClassicForeignMarketOf("X-LON:VOD")->yahooSuffix, ".L");
    EXPECT_EQ(ClassicForeignMarketOf("TLV:TEVA"), nullptr);
    EXPECT_EQ(ClassicForeignMarketOf("NYSE:KO"), nullptr);
}

TEST_F(ServiceReadersTest, ChartPricesAreConvertedFromTheCurrencyTheAnswerNames)
{
    struct Case
    {
        const char *symbol;
        const char *chartSymbol;
        const char *file; // nullptr: nothing served, the server's 404 page answers
        int status;
        double price;
    };
    // Yesterday's rates: GBP 0.7, EUR 0.8, ILS 3.2.
    const Case cases[] = {
        {"AAPL", "AAPL", "yahoo-chart/AAPL-price.json", 200, 227.55},
        {"LON:VOD", "VOD.L", "yahoo-chart/VOD.L-price.json", 200, 3.35},    // 234.5 pence
        {"TLV:TEVA", "TEVA.TA", "yahoo-chart/TEVA.TA-price.json", 200, 11}, // 3520 agorot
        {"EPA:SAN", "SAN.PA", "yahoo-chart/SAN.PA-price.json", 200, 100},   // 80 euros
        {"SI", "SI", "yahoo-chart/SI-not-found.json", 404, 0},              // "No data found"
        {"CAPIO", "CAPIO", "yahoo-chart/CAPIO.ST-no-data.json", 200, 0},    // no trading data
        {"NOPE", "NOPE", nullptr, 404, 0},
    };
    // Each expected dollar price is the quoted price divided by the divisor and then by the rate.
    // VOD gives 234.5/100 = 2.345 GBP, and 2.345/0.7 = 3.35. TEVA gives 3520/100 = 35.2 ILS, and
    // 35.2/3.2 = 11. SAN gives 80/0.8 = 100.
    PriceReader reader(curl_, Chosen(DividendService::YahooChart), rates_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        const std::string target = ChartPriceQuery(c.chartSymbol);
        // With no file served, the request still reaches the server and gets its not-found page,
        // which must read as price 0 like the 404 answer.
        if (c.file)
            server_.ServeFile(target, c.file, c.status, "application/json");
        EXPECT_DOUBLE_EQ(reader.GetPrice(c.symbol, true), c.price);
        // Exactly one request per symbol's query. A price the reader rejects is therefore not
        // retried.
        EXPECT_EQ(server_.CountOf(target), 1);
    }
    // The total count equals the number of cases, so every conversion used rates_ as loaded and no
    // request went out for a rate.
    EXPECT_EQ(server_.Requests().size(), std::size(cases)) << "one request a symbol, no fetch of a rate";
}

TEST_F(ServiceReadersTest, AnAbsurdChartPriceIsNoPrice)
{
    const struct
    {
        const char *label;
        const char *currency;
        const char *price;
        double dollars;
    } kCases[] = {
        {"a plain price", "USD", "227.55", 227.55},
        {"the largest double", "USD", "1e308", 0},
        {"beyond any share", "USD", "1e29", 0},
        {"negative", "USD", "-54.62", 0},
        {"pence that overflow on conversion", "GBp", "1e308", 0},
        {"a billion dollars", "USD", "1e9", 1e9},
    };
    PriceReader reader(curl_, Chosen(DividendService::YahooChart), rates_);
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        // Builds the smallest chart answer, with just a currency and a price. It is served again
        // at the same path for each case, so each GetPrice reads the latest text.
        server_.ServeText(ChartPriceQuery("X"), std::string(R"({"chart":{"result":[{"meta":{"currency":")")
                                                    + testCase.currency + R"(","regularMarketPrice":)"
                                                    + testCase.price + "}}]}}");
        // Compares exactly. A rejected price must come out as 0, and not as a clamped or infinite
        // value. The checks show that 1e9 dollars is kept while 1e29, 1e308 and negative prices
        // are refused, including a huge value quoted in pence.
        EXPECT_EQ(reader.GetPrice("X", true), testCase.dollars);
    }
}

TEST(ChartAnswers, ADividendNoFileCanHoldFailsTheWholeAnswer)
{
    const auto answer = [](const std::string &aDividend) {
        // The first dividend is always valid, and the second is the case under test. A readable
        // answer must therefore hold both, and a bad second one must make the whole answer empty
        // rather than dropping just that entry.
        return R"({"chart":{"result":[{"meta":{"currency":"USD","gmtoffset":0},"timestamp":[1],)"
               R"("events":{"dividends":{"1":{"amount":0.25,"date":1723420800},"2":)"
               + aDividend + "}}}]}}";
    };
    const struct
    {
        const char *label;
        const char *dividend;
        bool read;
    } kCases[] = {
        {"a plain dividend", R"({"amount":0.24,"date":1715299200})", true},
        {"the last day the files hold", R"({"amount":0.24,"date":253402214400})", true},
        {"a day past 9999-12-31", R"({"amount":0.24,"date":253402300800})", false},
        {"a day before year 1", R"({"amount":0.24,"date":-62135596801})", false},
        {"a date beyond 32-bit days", R"({"amount":0.24,"date":1e300})", false},
        {"an amount of 1e308", R"({"amount":1e308,"date":1715299200})", false},
        {"a negative amount", R"({"amount":-0.24,"date":1715299200})", false},
    };
    for (const auto &testCase : kCases) {
        // The reader returns an optional. It holds a value only when every dividend in the answer
        // has a storable date and a non-negative, bounded amount.
        const auto read = ReadChartDividends(answer(testCase.dividend));
        EXPECT_EQ(read.has_value(), testCase.read) << testCase.label;
        if (read) {
            EXPECT_EQ(read->dividends.size(), 2u) << testCase.label;
        }
    }
}

TEST_F(ServiceReadersTest, AChartAnswerWithAnImpossibleDateStoresNothingOfTheSymbol)
{
    server_.ServeText(ChartDividendsQuery("AAPL"),
                      R"({"chart":{"result":[{"meta":{"currency":"USD","gmtoffset":0},"timestamp":[1],)"
                      R"("events":{"dividends":{"1":{"amount":0.25,"date":1723420800},)"
                      R"("2":{"amount":0.3,"date":253402300800}}}}]}})");
    // Sets up a row with a known dividend and date so the test can show that a rejected answer
    // changes neither.
    WorkingRow("AAPL", {{"next_dividend", Value(0.2)}, {"next_div_date", Value(D(2021, 5, 1))}});

    // The valid first dividend is not delivered either. One impossible date discards everything
    // the answer holds.
    EXPECT_TRUE(History(chart_, "AAPL").empty());
    GetDivForTicker(chart_, Task("AAPL", SymbolKind::Regular, BatchMode::Dividends), set_);
    EXPECT_EQ(Row("AAPL").AsFloat("next_dividend"), 0.2) << "the row is left as it was";
    EXPECT_EQ(Row("AAPL").AsDate("next_div_date"), D(2021, 5, 1));
    EXPECT_TRUE(Collected().empty());
}

TEST_F(ServiceReadersTest, ChartDividendsTakeStoredPayDatesOrTheSymbolsUsualGap)
{
    // With no stored pay dates, the chart reader uses the ex-date as the pay date.
    ServeChart("AAPL", "yahoo-chart/AAPL-dividends.json");

    const auto plain = History(chart_, "AAPL");
    ASSERT_EQ(plain.size(), 20u);
    EXPECT_EQ(plain.front().exDay, D(2024, 8, 12)) << "newest first";
    EXPECT_EQ(plain.front().payDay, D(2024, 8, 12)) << "a symbol the history does not know: the ex-date";
    EXPECT_EQ(plain.front().amount, 0.25);
    EXPECT_EQ(plain.back().exDay, D(2019, 11, 7));
    EXPECT_EQ(plain.back().amount, 0.1925) << "dollars are delivered as they stand";

    auto known = std::make_shared<KnownPayDays>();
    known->Add("AAPL", D(2024, 5, 10), D(2024, 5, 16));
    known->Add("AAPL", D(2024, 2, 9), D(2024, 2, 15));
    known->Add("AAPL", D(2023, 11, 10), D(2023, 11, 16));
    known->Add("AAPL", D(2023, 8, 11), D(2023, 8, 17));
    // The five stored AAPL gaps are 6, 6, 6, 6 and 31 days. Their median is 6, so an ex-date with
    // no stored pair, such as 2024-08-12, gets 2024-08-18. The KO pair only counts for KO.
    known->Add("AAPL", D(2023, 5, 12), D(2023, 6, 12)); // a late one: the median ignores it
    known->Add("KO", D(2024, 8, 1), D(2024, 10, 1));
    chart_.SetKnownPayDays(known);
    const auto dated = History(chart_, "AAPL");
    ASSERT_EQ(dated.size(), 20u);
    EXPECT_EQ(dated[0].payDay, D(2024, 8, 18)) << "ex-date plus the usual six days";
    EXPECT_EQ(dated[1].exDay, D(2024, 5, 10));
    EXPECT_EQ(dated[1].payDay, D(2024, 5, 16)) << "the stored pay date";
    // Index 5 is the 2023-05-12 ex-date. The stored 31-day pay date wins over the median for that
    // exact ex-date.
    EXPECT_EQ(dated[5].exDay, D(2023, 5, 12));
    EXPECT_EQ(dated[5].payDay, D(2023, 6, 12));
}

TEST_F(ServiceReadersTest, ForeignChartDividendsAreConvertedAtThePayDate)
{
    // Adds a GBP rate for the pay day of the older dividend. Its pay day equals its ex-date, since
    // no stored pay dates exist, so 4.5 pence is 0.045 GBP / 0.75 = 0.06 dollars.
    Rates(D(2020, 11, 19), {{"GBP", 0.75}});
    ServeChart("VOD.L", "yahoo-chart/VOD.L-dividends.json");
    const auto delivered = History(chart_, "LON:VOD");
    ASSERT_EQ(delivered.size(), 2u);
    // 4.62 pence of an ex-date after today, converted at yesterday's 0.7.
    EXPECT_EQ(delivered[0].exDay, D(2021, 6, 3));
    // 4.62 pence is 0.0462 GBP / 0.7 = 0.066 dollars. A pay day after the clock's today has no
    // rate of its own, so yesterday's rate is used.
    EXPECT_EQ(delivered[0].amount, 0.066);
    // 4.5 pence at 0.75 pounds a dollar; the 08:00 UTC timestamp is the same day in London.
    EXPECT_EQ(delivered[1].exDay, D(2020, 11, 19));
    EXPECT_EQ(delivered[1].payDay, D(2020, 11, 19));
    EXPECT_EQ(delivered[1].amount, 0.06);
}

TEST_F(ServiceReadersTest, TheLatestDividendOfABatchSymbolIsTheNewestOfItsHistory)
{
    ServeChart("AAPL", "yahoo-chart/AAPL-dividends.json");
    ServeChart("SI", "yahoo-chart/SI-not-found.json", 404);
    ServeChart("CAPIO", "yahoo-chart/CAPIO.ST-no-data.json");
    // A chart with prices and no dividends (AAPL's plain price answer) stands for a symbol that pays none.
    ServeChart("NODIV", "yahoo-chart/AAPL-price.json");
    // AAPL's price of 200 and four payments a year give the yield check below: 0.25 × 4 / 200 =
    // 0.005, stored as 0.5 percent.
    WorkingRow("AAPL", {{"last_price", Value(200.0)}, {"dividend_frequency", Value(int64_t{4})}});
    WorkingRow("SI", {{"next_dividend", Value(0.3)}, {"next_div_date", Value(D(2020, 1, 2))}});
    WorkingRow("CAPIO", {{"next_dividend", Value(0.3)}});
    WorkingRow("NODIV", {{"next_dividend", Value(0.3)}});

    // Every symbol goes through the same batch dividend step. Their outcomes differ only by the
    // answer served.
    for (const char *symbol : {"AAPL", "SI", "CAPIO", "NODIV"})
        GetDivForTicker(chart_, Task(symbol, SymbolKind::Regular, BatchMode::Dividends), set_);

    EXPECT_EQ(Row("AAPL").AsFloat("next_dividend"), 0.25);
    EXPECT_EQ(Row("AAPL").AsFloat("dividend_yield"), 0.5);
    EXPECT_EQ(Row("AAPL").AsDate("next_div_date"), D(2024, 8, 12));
    EXPECT_EQ(Row("SI").AsFloat("next_dividend"), 0.3) << "a symbol the service does not know is left alone";
    EXPECT_EQ(Row("SI").AsDate("next_div_date"), D(2020, 1, 2));
    EXPECT_EQ(Row("CAPIO").AsFloat("next_dividend"), 0.3) << "nor is one the service has no data for";
    // A chart answer with prices and no dividends is read as a symbol that pays nothing, so its
    // next dividend is cleared to 0. An unknown symbol, or one without trading data, keeps the old
    // value.
    EXPECT_EQ(Row("NODIV").AsFloat("next_dividend"), 0);
    // Only AAPL's newest dividend is collected. Symbols whose rows were left alone or cleared add
    // nothing.
    const auto found = Collected();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ticker, "AAPL");
    EXPECT_EQ(found[0].exDay, D(2024, 8, 12));
}

TEST_F(ServiceReadersTest, NasdaqDividendsSkipRowsWithoutDatesAndLeaveOtherMarketsToTheChart)
{
    server_.ServeFile("/api/quote/AAPL/dividends?assetclass=stocks", "nasdaq-api/AAPL-dividends.json", 200,
                      "application/json");
    const auto aapl = History(nasdaq_, "NASDAQ:AAPL");
    // Only rows with both dates become records, newest first.
    ASSERT_EQ(aapl.size(), 45u) << "29 old rows have no pay date";
    EXPECT_EQ(aapl.front().exDay, D(2024, 5, 10));
    EXPECT_EQ(aapl.front().payDay, D(2024, 5, 16));
    EXPECT_EQ(aapl.front().amount, 0.25);
    EXPECT_EQ(aapl.back().exDay, D(2013, 2, 7));
    EXPECT_EQ(aapl.back().payDay, D(2013, 2, 14));
    EXPECT_EQ(aapl.back().amount, 2.65);

    // A fund is asked for with assetclass=etf. LON:VOD has no Nasdaq form, so the reader asks the
    // chart service for VOD.L instead. Nothing is served there, so both results are empty, and the
    // request order still shows where each one went.
    EXPECT_TRUE(History(nasdaq_, "SPY", SymbolKind::Fund).empty());
    EXPECT_TRUE(History(nasdaq_, "LON:VOD").empty());
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/api/quote/AAPL/dividends?assetclass=stocks",
                                                   "/api/quote/SPY/dividends?assetclass=etf",
                                                   ChartDividendsQuery("VOD.L")}));
}

TEST(NasdaqAnswers, AmountsAndDatesOfARowAreReadOrTheRowIsSkipped)
{
    // The first row's amount loses its dollar sign and thousands comma, giving 1234.5. Rows with
    // N/A or a missing ex-date, month 13, or a "--" amount are skipped. The CAD row is kept with
    // its currency, so two rows survive.
    const auto read = ReadNasdaqDividends(R"({"data":{"dividends":{"rows":[
        {"exOrEffDate":"03/14/2024","paymentDate":"04/01/2024","amount":"$1,234.5","currency":"USD"},
        {"exOrEffDate":"N/A","paymentDate":"04/01/2024","amount":"$0.25"},
        {"exOrEffDate":"03/14/2024","paymentDate":"13/01/2024","amount":"$0.25"},
        {"exOrEffDate":"03/14/2024","paymentDate":"04/01/2024","amount":"--"},
        {"paymentDate":"04/01/2024","amount":"$0.25"},
        {"exOrEffDate":"12/01/2023","paymentDate":"12/20/2023","amount":"0.31","currency":"CAD"}]}},
        "status":{"rCode":200}})");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].record.amount, 1234.5);
    EXPECT_EQ((*read)[0].record.payDay, D(2024, 4, 1));
    EXPECT_EQ((*read)[1].record.exDay, D(2023, 12, 1));
    EXPECT_EQ((*read)[1].currency, "CAD");

    // A row no file could keep makes the whole answer suspect.
    const auto withRow = [](const std::string &aRow) {
        return R"({"data":{"dividends":{"rows":[)"
               R"({"exOrEffDate":"03/14/2024","paymentDate":"04/01/2024","amount":"$0.25"},)"
               + aRow + "]}}}";
    };
    // Unlike the skipped rows, these rows fail the whole answer: a year 0, February 31st, a
    // negative amount and a 1e29 amount. Each is appended after a valid row to show that the good
    // row does not rescue the answer.
    for (const char *row : {R"({"exOrEffDate":"03/14/0000","paymentDate":"04/01/2024","amount":"$0.25"})",
                            R"({"exOrEffDate":"02/31/2024","paymentDate":"04/01/2024","amount":"$0.25"})",
                            R"({"exOrEffDate":"03/14/2024","paymentDate":"04/01/0000","amount":"$0.25"})",
                            R"({"exOrEffDate":"03/14/2024","paymentDate":"04/01/2024","amount":"$-0.25"})",
                            R"({"exOrEffDate":"03/14/2024","paymentDate":"04/01/2024","amount":"$1e29"})"})
        EXPECT_FALSE(ReadNasdaqDividends(withRow(row))) << row;
    // A row with N/A for both dates is only skipped, so the answer still reads.
    EXPECT_TRUE(
        ReadNasdaqDividends(withRow(R"({"exOrEffDate":"N/A","paymentDate":"N/A","amount":"$0.25"})")));

    // The service's answer for a symbol it does not know carries no dividend data.
    EXPECT_FALSE(ReadNasdaqDividends(R"({"data":null,"message":null,"status":{"rCode":400}})"));
    // A page that is not JSON also yields no answer rather than an empty list.
    EXPECT_FALSE(ReadNasdaqDividends("<html>Access Denied</html>"));
}

TEST(KnownPayDaysSnapshot, IsTakenFromTheHistoryWithoutMovingItsCursor)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    Dataset &history = workspace.cdsDividendHistory;
    // Each row is appended, filled and posted in turn. The three KO pairs are 18 days apart each
    // time, from 3/14 to 4/1, 6/13 to 7/1 and 9/13 to 10/1.
    for (const auto &[ticker, ex, pay] :
         {std::tuple{"KO", D(2024, 3, 14), D(2024, 4, 1)}, std::tuple{"KO", D(2024, 6, 13), D(2024, 7, 1)},
          std::tuple{"KO", D(2024, 9, 13), D(2024, 10, 1)}}) {
        history.Append();
        history.Set("ticker", Value(std::string(ticker)));
        history.Set("ex_day", Value(ex));
        history.Set("pay_day", Value(pay));
        history.Set("amount", Value(0.485));
        history.Post();
    }
    // Places the cursor at a known record so the check after FromHistory shows that the snapshot
    // left the dataset's position alone.
    history.First();
    const std::size_t place = history.RecNo();
    const KnownPayDays known = KnownPayDays::FromHistory(history);
    EXPECT_EQ(history.RecNo(), place);
    EXPECT_EQ(known.PayDayFor("KO", D(2024, 6, 13)), D(2024, 7, 1));
    // 2024-11-29 plus the 18-day median gap gives 2024-12-17.
    EXPECT_EQ(known.PayDayFor("KO", D(2024, 11, 29)), D(2024, 12, 17)) << "18 days, the median gap";
    // A ticker with no history gets its ex-date back as the pay date.
    EXPECT_EQ(known.PayDayFor("PG", D(2024, 11, 29)), D(2024, 11, 29));
}

} // namespace
} // namespace perennia
