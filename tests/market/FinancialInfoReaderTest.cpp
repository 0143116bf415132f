/*
 * Tests the readers that turn finance pages into figures, and the per-symbol update step that uses
 * them. The first tests parse recorded pages from disk or short inline HTML and check the figures,
 * or that a figure no market could show raises ParseFailure. The InfoStep tests run
 * UpdateFinancialInfo for one working row at a time against a local fixture server. They then
 * check the row, the requests the server saw and the dividends collected. The last tests read
 * symbol lists and import them, looking up only the symbols the screener lacks.
 */
#include "ReaderFixture.h"

#include <AtomicFile.h>
#include <DividendReader.h>
#include <FinancialInfoReader.h>
#include <Schema.h>
#include <SymbolListImport.h>
#include <WebText.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::D;

std::string Fixture(const std::string &aFile)
{
    // Recorded pages are read from disk under the test fixtures' web folder.
    return ReadWholeFile(std::string(PERENNIA_TEST_FIXTURES "/web/") + aFile);
}

TEST(FinvizQuotes, RecordedPagesOfSeveralYears)
{
    struct Case
    {
        const char *file;
        FinvizFigures expected;
    };
    // P/E, market value, forward P/E, P/B, EPS next 5Y, ROE, 52-week low and high, EPS past 5Y, beta,
    // debt/equity, price.
    const Case cases[] = {
        {"finviz/KO-2021.html",
         {32.73, 234.56, 23.22, 11.55, 9.05, 38.10, 43.51, 55.49, 1.40, 0.61, 2.21, 54.62}},
        {"finviz/AAPL-2020.html",
         {34.85, 1957.10, 26.31, 29.73, 12.64, 75.20, 53.15, 137.98, 7.30, 1.31, 1.73, 115.49}},
        // The 2025 layout: "-" for the values it lacks, a negative beta, market value in millions.
        {"finviz/AACT-2025.html", {27.09, 0.70, 0, 1.33, 0, 5.04, 10.58, 11.29, 0, -0.01, 0.01, 11.27}},
    };
    for (const auto &c : cases) {
        const auto read = ReadFinvizQuote(Fixture(c.file));
        ASSERT_TRUE(read.has_value()) << c.file;
        const FinvizFigures &e = c.expected;
        EXPECT_EQ(read->priceEarning, e.priceEarning) << c.file;
        EXPECT_EQ(read->marketCapital, e.marketCapital) << c.file;
        EXPECT_EQ(read->forwardPriceEarning, e.forwardPriceEarning) << c.file;
        EXPECT_EQ(read->priceBook, e.priceBook) << c.file;
        EXPECT_EQ(read->estimate5Growth, e.estimate5Growth) << c.file;
        EXPECT_EQ(read->returnEquity, e.returnEquity) << c.file;
        EXPECT_EQ(read->low52, e.low52) << c.file;
        EXPECT_EQ(read->high52, e.high52) << c.file;
        EXPECT_EQ(read->past5Growth, e.past5Growth) << c.file;
        EXPECT_EQ(read->beta, e.beta) << c.file;
        EXPECT_EQ(read->debtEquity, e.debtEquity) << c.file;
        EXPECT_EQ(read->price, e.price) << c.file;
    }
    // Both layouts of the page for an unknown symbol, and an empty text, give no quote rather than
    // a quote of zeros.
    EXPECT_FALSE(ReadFinvizQuote(Fixture("finviz/not-found-2022.html")).has_value());
    EXPECT_FALSE(ReadFinvizQuote(Fixture("finviz/not-found-2023.html")).has_value());
    EXPECT_FALSE(ReadFinvizQuote("").has_value());
}

TEST(FinvizQuotes, MarketValuesInBillionsAndADashedPriceEarning)
{
    // Market values come back in billions rounded to two decimals. 845.6M is 0.8456 billion,
    // giving 0.85. 2345.6M gives 2.35. 1.23M and 350.2K round to 0. A bare number, with or without
    // thousands commas, is read as units: 1234567890 gives 1.23.
    const std::pair<const char *, double> values[] = {
        {"1.23M", 0.0},          {"2.5B", 2.5},    {"350.2K", 0.0},   {"1234567890", 1.23},
        {"1,234,567,890", 1.23}, {"845.6M", 0.85}, {"2345.6M", 2.35},
    };
    for (const auto &[text, billions] : values)
        EXPECT_EQ(FinvizMarketValue(text), billions) << text;

    // A lone "-" in a cell means no value. The P/E stays 0 here while the other cells of the same
    // page are still read.
    const auto dashed
        = ReadFinvizQuote("<td>P/E</td><td><b>-</b></td><td>Market Cap</td><td><b>1.5B</b></td>"
                          "<td>Beta</td><td><b>-0.3</b></td><td>Price</td><td><b>12.00</b></td>");
    ASSERT_TRUE(dashed.has_value());
    EXPECT_EQ(dashed->priceEarning, 0) << "\"-\": no P/E";
    EXPECT_EQ(dashed->marketCapital, 1.5);
    EXPECT_EQ(dashed->beta, -0.3) << "other cells only skip a lone dash";
    EXPECT_EQ(dashed->price, 12.0);
    // Any P/E that starts with a minus sign is dropped to 0, unlike beta, which keeps its sign.
    const auto loss = ReadFinvizQuote("<td>P/E</td><td><b>-5.2</b></td><td>Price</td><td><b>3.10</b></td>");
    ASSERT_TRUE(loss.has_value());
    EXPECT_EQ(loss->priceEarning, 0) << "a P/E that begins with \"-\" is not read";
    EXPECT_EQ(loss->price, 3.1);
}

// A page with any impossible figure throws as a whole instead of returning the other figures.
// Negative growth and a negative beta are possible, so those pages are read.
TEST(FinvizQuotes, AFigureNoMarketShowsFailsThePage)
{
    const struct
    {
        const char *label;
        const char *cells;
        bool read;
    } kCases[] = {
        {"plain figures", "<td>P/E</td><td><b>12.5</b></td><td>Price</td><td><b>54.62</b></td>", true},
        {"a loss in growth and a negative beta",
         "<td>EPS past 5Y</td><td><b>-12.5%</b></td><td>Beta</td><td><b>-0.3</b></td>", true},
        {"a negative last price", "<td>Price</td><td><b>-54.62</b></td>", false},
        {"a price beyond any share", "<td>Price</td><td><b>1e29</b></td>", false},
        {"a negative market value", "<td>Market Cap</td><td><b>-1.5B</b></td>", false},
        {"a P/E of 1e308", "<td>P/E</td><td><b>1e308</b></td>", false},
        {"a negative 52-week low", "<td>52W Range</td><td><small>-43.51 - 55.49</small></td>", false},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        if (testCase.read) {
            EXPECT_TRUE(ReadFinvizQuote(testCase.cells).has_value());
        } else {
            EXPECT_THROW(ReadFinvizQuote(testCase.cells), ParseFailure);
        }
    }
    // The fund, Tel Aviv and GuruFocus readers apply the same rule. A negative fund price, a
    // negative Tel Aviv price and a percentage of 1e308 each throw.
    EXPECT_THROW(ReadFundPage(R"(<td class="quote_number">$-3.5</td>)"), ParseFailure);
    EXPECT_THROW(ReadTelAvivQuote(R"(<div>Mkt cap</div><div class="x">1.5B</div><x "price"="-3520")"),
                 ParseFailure);
    EXPECT_THROW(ReadGuruFocusFigures(R"(<p style="x: 3px;">1e308%</p>)", 2021), ParseFailure);
}

TEST(CompanyIdentities, NameSectorAndKindFromTheQuotePage)
{
    struct Case
    {
        const char *file;
        const char *symbol;
        const char *name;
        const char *industry;
        int stockType;
    };
    const Case cases[] = {
        {"google/info-KO.html", "KO", "Coca-Cola Co", "Consumer Goods", REGULAR},
        {"google/info-MCD.html", "MCD", "McDonald's Corp", "Hotels & Restaurants", REGULAR},
        {"google/info-fund.html", "VWENX", "Vanguard Wellington FUND Admiral Shares", "ETF", ETF},
        {"google/info-plain.html", "ACME", "Acme Widgets Inc", "N/A", REGULAR},
        {"google/quote-TLV.html", "tlv:aura", "Aura Investments Ltd", "Israeli Stock", ISRAELI},
        {"google/no-matches.html", "XYZQ", "", "", REGULAR},
        {"not-found.html", "XYZQ", "", "", REGULAR},
    };
    for (const auto &c : cases) {
        const CompanyIdentity identity = ReadCompanyIdentity(Fixture(c.file), c.symbol);
        EXPECT_EQ(identity.name, c.name) << c.file;
        EXPECT_EQ(identity.industry, c.industry) << c.file;
        // The stock type is only compared when a name was found. Pages without a company leave the
        // type at whatever the reader defaults to.
        if (!identity.name.empty()) {
            EXPECT_EQ(identity.stockType, c.stockType) << c.file;
        }
    }
    // An empty page gives an empty name without throwing.
    EXPECT_EQ(ReadCompanyIdentity("", "KO").name, "");
}

TEST(GuruFocusFigures, GrowthPayoutYearsAndFrequency)
{
    const DividendFigures ko = ReadGuruFocusFigures(Fixture("guru/KO.html"), 2021);
    EXPECT_EQ(ko.recordedYears, 101);
    EXPECT_EQ(ko.payoutRatio, 76);
    EXPECT_EQ(ko.growth1y, 2.5);
    EXPECT_EQ(ko.growth3y, 3.1);
    EXPECT_EQ(ko.growth5y, 4.8);
    EXPECT_EQ(ko.growth10y, 6.2);
    EXPECT_EQ(ko.frequency, 4);

    // Empty growth cells stay 0; the latest row is a special dividend whose frequency cell says 0, so the
    // frequency is the next row's.
    const DividendFigures abc = ReadGuruFocusFigures(Fixture("guru/ABC.html"), 2021);
    EXPECT_EQ(abc.recordedYears, 12);
    // The payout ratio is an integer. A half rounds to the even neighbour, so 41.5 becomes 42.
    EXPECT_EQ(abc.payoutRatio, 42) << "41.5 to the even integer";
    EXPECT_EQ(abc.growth1y, 0);
    EXPECT_EQ(abc.growth3y, 12.0);
    EXPECT_EQ(abc.growth5y, -3.5);
    EXPECT_EQ(abc.growth10y, 0);
    EXPECT_EQ(abc.frequency, 12);

    // GuruFocusHasFigures tells a page that says the symbol pays no dividends apart from one with
    // figures.
    EXPECT_FALSE(GuruFocusHasFigures(Fixture("guru/NODIV.html")));
    EXPECT_TRUE(GuruFocusHasFigures(Fixture("guru/KO.html")));
}

TEST(DividendFrequencies, FromTheCountOfLastYearsDividends)
{
    // A count one away from 4 maps to 4 (3 and 5), and 11 maps to 12. The counts 0, 1, 2, 4 and 12
    // stay as they are. Every other count in the table, such as 6, 10, 13 or 52, gives 0, meaning
    // no regular frequency.
    const std::pair<int, int> counts[] = {{0, 0}, {1, 1},  {2, 2},   {3, 4},   {4, 4},  {5, 4},
                                          {6, 0}, {10, 0}, {11, 12}, {12, 12}, {13, 0}, {52, 0}};
    for (const auto &[count, frequency] : counts)
        EXPECT_EQ(FrequencyFromCount(count), frequency) << count;
}

TEST(FundPages, PriceAssetsAndRatios)
{
    const auto spy = ReadFundPage(Fixture("funddata/SPY.html"));
    ASSERT_TRUE(spy.has_value());
    EXPECT_EQ(spy->price, 420.04);
    EXPECT_EQ(spy->marketCapital, 367.4);
    EXPECT_EQ(spy->priceEarning, 23.1);
    // "--" in the price/book cell means no value and reads as 0.
    EXPECT_EQ(spy->priceBook, 0) << "\"--\"";
    const auto small = ReadFundPage(Fixture("funddata/SMALL.html"));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->price, 25.1) << "the second layout of the price cell";
    // This layout gives the assets in millions, which are turned into billions.
    EXPECT_EQ(small->marketCapital, 0.85) << "millions in billions";
    EXPECT_EQ(small->priceEarning, 1023.5);
    EXPECT_EQ(small->priceBook, 3.4);
    EXPECT_FALSE(ReadFundPage(Fixture("funddata/not-found.html")).has_value());
    // A page asking to try again later is treated like a missing fund, not as a failure.
    EXPECT_FALSE(ReadFundPage("<p>Try again in a few minutes</p>").has_value());
}

class InfoStep : public test::ReaderFixture
{
protected:
    // This builds a FinancialInfo batch task for one ticker and runs the step on it. A non-empty
    // portfolio is a comma-wrapped list such as ",KO,COKE,PG,". A security number is needed for
    // Tel Aviv symbols.
    void Step(const std::string &aTicker, SymbolKind aKind, const std::string &aPortfolio = {},
              const std::string &aSecurityNumber = {})
    {
        UpdateFinancialInfo(info_, dividends_, prices_,
                            Task(aTicker, aKind, BatchMode::FinancialInfo, aSecurityNumber, aPortfolio),
                            set_);
    }

    // Both readers take members of test::ReaderFixture. Base-class members are constructed before
    // these, so curl_, server_, rates_ and clock_ already exist here.
    DividendReader dividends_{curl_, server_.Sources(), rates_, clock_};
    FinancialInfoReader info_{curl_, server_.Sources(), rates_, clock_, &window_};
};

TEST_F(InfoStep, AStockTakesItsRatiosFromFinvizAndItsDividendFiguresFromGuruFocus)
{
    WorkingRow("KO", {{"last_price", Value(50.0)}, {"recorded_years", Value(int64_t{40})}});
    WorkingRow("COKE", {{"dividend_frequency", Value(int64_t{12})},
                        {"recorded_years", Value(int64_t{40})},
                        {"manual", Value(true)}});
    // Both symbols are served the same KO pages, so any difference between the two rows comes from
    // their stored fields and portfolio membership.
    for (const char *symbol : {"KO", "COKE"}) {
        server_.ServeFile(std::string("/quote.ashx?t=") + symbol, "finviz/KO-2021.html");
        server_.ServeFile(std::string("/dividend/") + symbol, "guru/KO.html");
        server_.ServeFile(std::string("/") + symbol, "wsj/KO.html");
    }
    Step("KO", SymbolKind::Regular);
    Step("COKE", SymbolKind::Regular, ",KO,COKE,PG,");

    Dataset &ko = Row("KO");
    EXPECT_EQ(ko.AsFloat("price_earning"), 32.73);
    EXPECT_EQ(ko.AsFloat("market_capital"), 234.56);
    EXPECT_EQ(ko.AsFloat("forward_price_earning"), 23.22);
    EXPECT_EQ(ko.AsFloat("price_book"), 11.55);
    EXPECT_EQ(ko.AsFloat("estimate5growth"), 9.05);
    EXPECT_EQ(ko.AsFloat("return_equity"), 38.1);
    EXPECT_EQ(ko.AsFloat("low52"), 43.51);
    EXPECT_EQ(ko.AsFloat("high52"), 55.49);
    EXPECT_EQ(ko.AsFloat("past5growth"), 1.4);
    EXPECT_EQ(ko.AsFloat("Beta"), 0.61);
    EXPECT_EQ(ko.AsFloat("debt_equity"), 2.21);
    EXPECT_EQ(ko.AsFloat("last_price"), 54.62);
    EXPECT_EQ(ko.AsInteger("payout_ratio"), 76);
    EXPECT_EQ(ko.AsFloat("growth10y"), 6.2);
    EXPECT_EQ(ko.AsInteger("dividend_frequency"), 4);
    // A row not marked manual keeps its stored recorded_years of 40 instead of GuruFocus's 101.
    EXPECT_EQ(ko.AsInteger("recorded_years"), 40) << "known and not manual: kept";
    EXPECT_EQ(ko.AsFloat("next_dividend"), 0.41) << "the latest dividend comes last";
    // 0.41 paid 4 times a year on a price of 54.62 is about 3.0 percent.
    EXPECT_EQ(ko.AsFloat("dividend_yield"), 3.0);

    Dataset &coke = Row("COKE");
    EXPECT_EQ(coke.AsInteger("dividend_frequency"), 12) << "a known frequency stays";
    EXPECT_EQ(coke.AsInteger("recorded_years"), 101) << "a manual row takes the years";

    // The dividend page is requested once for the figures. A symbol listed in the portfolio also
    // has its history read first, hence two requests for COKE.
    EXPECT_EQ(server_.CountOf("/dividend/KO"), 1) << "not in the portfolio: no history";
    EXPECT_EQ(server_.CountOf("/dividend/COKE"), 2) << "a portfolio symbol's history comes first";
    std::size_t cokeDividends = 0;
    for (const auto &found : Collected())
        cokeDividends += found.ticker == "COKE" ? 1 : 0;
    // Collected gathers the dividends the step reported. The latest one appears twice and is
    // dropped later when the history is merged.
    EXPECT_EQ(cokeDividends, 3u) << "two from the history, the latest once more for the merge to drop";
}

// A source that answered without a figure gives 0 for it; a symbol for which no source answered (failed
// requests, server error pages, no price) keeps its row as it was.
TEST_F(InfoStep, ASymbolNoSourceAnsweredForKeepsItsRow)
{
    struct Case
    {
        const char *ticker;
        SymbolKind kind;
        double storedPrice;
        bool kept; // the stored figures stay
        double price;
        const char *why;
    };
    const Case cases[] = {
        {"ZZZ", SymbolKind::Regular, 30.0, true, 30.0, "every page \"404 Not Found\""},
        {"GONE", SymbolKind::Regular, 30.0, false, 30.0,
         "Finviz's own page for a symbol it lacks, sent as 404"},
        {"NODIV", SymbolKind::Regular, 30.0, false, 30.0, "GuruFocus answered: no dividends"},
        {"PENNY", SymbolKind::Regular, 0.4, false, 0.0, "a stored price that rounds to 0 is replaced"},
        {"BROKE", SymbolKind::Fund, 30.0, true, 30.0, "the fund site's server failed"},
        {"NOFUND", SymbolKind::Fund, 30.0, false, 30.0, "the fund site's own page for a fund it lacks"},
    };
    server_.ServeFile("/quote.ashx?t=GONE", "finviz/not-found-2022.html", 404);
    for (const char *symbol : {"NODIV", "PENNY"})
        server_.ServeFile(std::string("/dividend/") + symbol, "guru/NODIV.html");
    server_.ServeText("/BROKE", "<html><body>Internal Server Error</body></html>", 500);
    server_.ServeFile("/NOFUND", "funddata/not-found.html", 404);

    for (const Case &c : cases) {
        // Every case starts from the same stored figures. The figures are scaled by 1 or 0 below,
        // so one check covers both kept and zeroed rows.
        WorkingRow(c.ticker, {{"last_price", Value(c.storedPrice)},
                              {"price_earning", Value(9.0)},
                              {"market_capital", Value(5.0)},
                              {"Beta", Value(1.1)},
                              {"low52", Value(20.0)},
                              {"growth5y", Value(3.0)},
                              {"payout_ratio", Value(int64_t{50})},
                              {"next_dividend", Value(0.3)}});
        Step(c.ticker, c.kind);
        Dataset &row = Row(c.ticker);
        EXPECT_EQ(row.AsFloat("last_price"), c.price) << c.ticker << ": " << c.why;
        // A source that answered but lacked a figure zeroes it, while a symbol no source answered
        // for keeps it. The next dividend stays 0.3 in every case because no dividend page
        // answers.
        const double figure = c.kept ? 1 : 0;
        EXPECT_EQ(row.AsFloat("price_earning"), figure * 9.0) << c.ticker << ": " << c.why;
        EXPECT_EQ(row.AsFloat("market_capital"), figure * 5.0) << c.ticker << ": " << c.why;
        if (c.kind == SymbolKind::Regular) {
            EXPECT_EQ(row.AsFloat("Beta"), figure * 1.1) << c.ticker << ": " << c.why;
            EXPECT_EQ(row.AsFloat("low52"), figure * 20.0) << c.ticker << ": " << c.why;
            EXPECT_EQ(row.AsFloat("growth5y"), figure * 3.0) << c.ticker << ": " << c.why;
            EXPECT_EQ(row.AsInteger("payout_ratio"), c.kept ? 50 : 0) << c.ticker << ": " << c.why;
        }
        EXPECT_EQ(row.AsFloat("next_dividend"), 0.3)
            << c.ticker << ": the dividend pages are \"404 Not Found\"";
        // Every case still asks the price reader once, whether or not the other sources answered.
        EXPECT_EQ(server_.CountOf("/finance?q=NYSE:" + std::string(c.ticker)), 1)
            << c.ticker << ": the price reader was asked";
    }
}

TEST_F(InfoStep, ANegativeFinvizPriceFailsTheSymbolAndLeavesItsRow)
{
    WorkingRow("KO", {{"last_price", Value(50.0)}, {"price_earning", Value(20.0)}});
    server_.ServeText("/quote.ashx?t=KO",
                      "<td>P/E</td><td><b>12.5</b></td><td>Price</td><td><b>-54.62</b></td>");
    // The exception leaves the row untouched. Its state is checked too, since an edit left open
    // would block the next step on this dataset.
    EXPECT_THROW(Step("KO", SymbolKind::Regular), ParseFailure);
    EXPECT_EQ(Row("KO").AsFloat("last_price"), 50.0);
    EXPECT_EQ(Row("KO").AsFloat("price_earning"), 20.0);
    EXPECT_EQ(Row("KO").State(), DatasetState::Browse);
}

TEST_F(InfoStep, AFundTakesItsFrequencyFromLastYearsRegularDividends)
{
    WorkingRow("VTI");
    // DIA starts with a frequency of 4, so the test below can show it survives when no fund page
    // answers.
    WorkingRow("DIA", {{"dividend_frequency", Value(int64_t{4})}});
    // Already in the batch's list: a special dividend of VTI and a dividend of another symbol, last year.
    test::Add(workspace_.cdsDividendHistory4Process, {{"ticker", Value(std::string("VTI"))},
                                                      {"ex_day", Value(D(2020, 9, 1))},
                                                      {"pay_day", Value(D(2020, 9, 10))},
                                                      {"amount", Value(2.0)},
                                                      {"special", Value(true)}});
    test::Add(workspace_.cdsDividendHistory4Process, {{"ticker", Value(std::string("SPY"))},
                                                      {"ex_day", Value(D(2020, 3, 1))},
                                                      {"pay_day", Value(D(2020, 3, 10))},
                                                      {"amount", Value(1.0)},
                                                      {"special", Value(false)}});
    server_.ServeFile("/symbol/vti/dividend-history", "nasdaq/VTI.html");
    server_.ServeFile("/VTI", "funddata/SPY.html");
    Step("VTI", SymbolKind::Fund);
    Dataset &vti = Row("VTI");
    // Only VTI's regular dividends from the fund's page count. The special VTI dividend and SPY's
    // dividend already in the list are left out.
    EXPECT_EQ(vti.AsInteger("dividend_frequency"), 2) << "two regular dividends in 2020";
    EXPECT_EQ(vti.AsFloat("last_price"), 420.04);
    EXPECT_EQ(vti.AsFloat("market_capital"), 367.4);
    EXPECT_EQ(vti.AsFloat("price_earning"), 23.1);
    EXPECT_EQ(vti.AsFloat("next_dividend"), 0.6381);

    // No fund page: the price comes from the price reader; the frequency stays as it was.
    server_.ServeFile("/finance?q=NYSE:DIA", "google/KO.html");
    Step("DIA", SymbolKind::Fund);
    // DIA has no fund page, so its price comes from the price reader's Google page and its
    // frequency stays at 4.
    EXPECT_EQ(Row("DIA").AsFloat("last_price"), 41.26);
    EXPECT_EQ(Row("DIA").AsInteger("dividend_frequency"), 4);
}

TEST_F(InfoStep, ATelAvivSecurityIsReadFromItsQuotePageInShekels)
{
    WorkingRow("TLV:AURA");
    server_.ServeFile("/finance?q=TLV:AURA", "google/quote-TLV.html");
    Step("TLV:AURA", SymbolKind::Israeli, {}, "373019");
    Dataset &aura = Row("TLV:AURA");
    // The page gives 1,236.70 million shekels, stored as 1.24 billion divided by 3.2. The price is
    // divided by the same 3.2.
    EXPECT_DOUBLE_EQ(aura.AsFloat("market_capital"), 1.24 / 3.2) << "1,236.70 million shekels";
    EXPECT_EQ(aura.AsFloat("price_earning"), 15.2);
    // 1,250 agorot are 12.5 shekels.
    EXPECT_DOUBLE_EQ(aura.AsFloat("last_price"), 12.5 / 3.2) << "1,250 agorot";
    EXPECT_EQ(server_.Requests()[0].userAgent, "PRN");
    EXPECT_EQ(server_.CountOf(TelAvivLatestQuery("373019")), 1) << "then the latest dividend";

    WorkingRow("TLV:SODA", {{"price_earning", Value(7.0)}});
    server_.ServeFile("/finance?q=TLV:SODA", "google/quote-TLV-empty-cap.html");
    Step("TLV:SODA", SymbolKind::Israeli, {}, "1121300");
    // An empty market value ends the task before any figure is written and before the latest
    // dividend is asked for. The stored P/E of 7.0 therefore stays.
    EXPECT_EQ(Row("TLV:SODA").AsFloat("price_earning"), 7.0) << "an empty market value ends the task";
    EXPECT_EQ(server_.CountOf(TelAvivLatestQuery("1121300")), 0);
}

TEST_F(InfoStep, NamesAreLookedUpOnTheNewYorkExchangeWithDots)
{
    server_.ServeFile("/finance?q=NYSE:BRK.B", "google/info-BRK.B.html");
    // "BRK-B" is looked up as "NYSE:BRK.B": the dash becomes a dot.
    const CompanyIdentity brk = info_.GetNameAndIndustryAndType("BRK-B");
    EXPECT_EQ(brk.name, "Berkshire Hathaway Inc.");
    EXPECT_EQ(brk.industry, "Financials");
    EXPECT_EQ(brk.stockType, REGULAR);
    EXPECT_EQ(server_.Requests().at(0).userAgent, "PRN");
    // The lookup sets the window busy for the request and clears it afterwards.
    EXPECT_EQ(window_.busyChanges, (std::vector<bool>{true, false}));

    server_.Stop();
    // With the server stopped, the lookup returns an empty name rather than throwing.
    EXPECT_EQ(info_.GetNameAndIndustryAndType("LON:VOD").name, "");
}

TEST_F(InfoStep, ASymbolCannotAddPartsToTheAddressItIsLookedUpAt)
{
    // A symbol from an imported list or the add box is text like any other: its "&", "?", "#" and "/"
    // must reach the site as part of the symbol, not as new query fields, a fragment or another path.
    info_.GetNameAndIndustryAndType("KO&q=X?Y#Z/..");
    ASSERT_EQ(server_.Requests().size(), 1u);
    // "&", "?", "#" and "/" are percent-encoded. The dots stay as they are.
    EXPECT_EQ(server_.Requests()[0].target, "/finance?q=NYSE:KO%26q=X%3FY%23Z%2F..");
}

TEST(SymbolLists, BothFormsTrimmedAndInUpperCase)
{
    // With false, each line is one symbol. Lines are trimmed, blank lines are skipped, and symbols
    // are upper-cased.
    EXPECT_EQ(ReadSymbolList(" ko\r\nPG \n\nbrk-b\nLON:VOD", false),
              (std::vector<std::string>{"KO", "PG", "BRK-B", "LON:VOD"}));
    // With true, commas and spaces separate symbols, and quotes wrap a symbol. A quoted "brk b"
    // keeps its space, and empty entries between commas are skipped.
    EXPECT_EQ(ReadSymbolList("ko, pg,\"t\"\r\nmmm \"brk b\",,", true),
              (std::vector<std::string>{"KO", "PG", "T", "MMM", "BRK B"}));
    EXPECT_TRUE(ReadSymbolList("", true).empty());
}

TEST_F(InfoStep, AnImportedListAddsTheSymbolsTheScreenerLacks)
{
    test::Add(workspace_.cdsScreener,
              {{"ticker", Value(std::string("KO"))}, {"company_name", Value(std::string("Coca-Cola"))}});
    test::Add(workspace_.cdsScreener,
              {{"ticker", Value(std::string("T.A"))}, {"company_name", Value(std::string("Ta"))}});
    WorkingRow("OLD");
    test::Add(workspace_.cdsDividendHistory4Process, {{"ticker", Value(std::string("OLD"))}});
    server_.ServeFile("/finance?q=NYSE:BRK.B", "google/info-BRK.B.html");
    server_.ServeFile("/finance?q=NYSE:MCD", "google/info-MCD.html");
    server_.ServeFile("/finance?q=NYSE:XYZQ", "google/no-matches.html");

    // "MCD" appears twice and "t-a" matches the screener's "T.A", so only BRK-B, MCD and XYZQ are
    // looked up.
    const auto entries = ReadSymbolList("brk-b, KO \"MCD\"\nmcd,XYZQ t-a", true);
    const std::size_t added = FillImportedSymbols(
        entries, workspace_.cds4Process, workspace_.cdsDividendHistory4Process, workspace_.cdsScreener,
        [&](std::string_view aSymbol) { return info_.GetNameAndIndustryAndType(aSymbol); }, 25);
    // XYZQ's lookup finds no company, so only BRK-B and MCD are added.
    EXPECT_EQ(added, 2u);
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/finance?q=NYSE:BRK.B", "/finance?q=NYSE:MCD",
                                                   "/finance?q=NYSE:XYZQ"}))
        << "KO and T-A (as T.A) are in the screener, MCD is looked up once";
    EXPECT_EQ(workspace_.cds4Process.RecordCount(), 2u) << "the working rows were emptied first";
    EXPECT_EQ(workspace_.cdsDividendHistory4Process.RecordCount(), 0u);

    Dataset &brk = Row("BRK-B");
    EXPECT_EQ(brk.AsString("company_name"), "Berkshire Hathaway Inc.");
    EXPECT_EQ(brk.AsString("industry"), "Financials");
    EXPECT_EQ(brk.AsInteger("stock_type"), REGULAR);
    EXPECT_TRUE(brk.AsBoolean("manual"));
    // The last argument of FillImportedSymbols, 25, becomes each new row's tax. The rows start
    // with 0 stocks and a non-null bought price, and are marked manual.
    EXPECT_EQ(brk.AsFloat("tax"), 25);
    EXPECT_EQ(brk.AsFloat("stocks"), 0);
    EXPECT_FALSE(brk.IsNullField("price_bought"));
    EXPECT_EQ(Row("MCD").AsString("company_name"), "McDonald's Corp");
}

TEST_F(InfoStep, AnImportedSymbolLongerThanItsFieldIsNotTakenNorLookedUp)
{
    std::vector<std::string> asked;
    const auto lookup = [&](std::string_view aSymbol) {
        asked.emplace_back(aSymbol);
        return CompanyIdentity{"Name", "Sector", REGULAR};
    };
    // The 20-character symbol is taken whole. The 21-character one is rejected before any lookup,
    // not cut down to 20 characters.
    const std::string longest(20, 'A');
    const std::string longer = std::string(20, 'A') + "X";
    const std::size_t added
        = FillImportedSymbols({longer, longest, "KO"}, workspace_.cds4Process,
                              workspace_.cdsDividendHistory4Process, workspace_.cdsScreener, lookup, 0);
    EXPECT_EQ(added, 2u);
    EXPECT_EQ(asked, (std::vector<std::string>{longest, "KO"}));
    // Cutting the longer symbol would have given a second row under the 20-character one.
    EXPECT_EQ(workspace_.cds4Process.RecordCount(), 2u) << "no row under the cut symbol " << longest;
}

} // namespace
} // namespace perennia
