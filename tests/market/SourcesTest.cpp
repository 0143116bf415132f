/*
 * Checks how source addresses and service choices are read from GlobalSettings, with fallbacks
 * built in for unset entries. It also checks how RequestPage uses those addresses through the real
 * curl client against a local server. The request tests look at what the server saw: the user
 * agent of each request, and the absence of any request when a source has no address.
 */
#include "FixtureServer.h"

#include <CurlHttpClient.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

TEST(Sources, AddressesComeFromTheSettingsWithBuiltInDefaults)
{
    test::TempFolder folder;
    GlobalSettings settings(folder.Path(), folder.Path());
    settings.SetSourceAddress("Fixer", "http://127.0.0.1:8080/");
    settings.SetSourceAddress("GoogleFinance", "http://quotes.example");
    const SourceAddresses sources = SourceAddresses::FromSettings(settings);

    EXPECT_EQ(sources.AddressOf(Source::Fixer, "/2016-05-27?base=USD"),
              "http://127.0.0.1:8080/2016-05-27?base=USD");
    // One GoogleFinance setting serves as the base for both the price and the info source.
    EXPECT_EQ(sources.BaseOf(Source::GoogleFinancePrice), "http://quotes.example");
    EXPECT_EQ(sources.BaseOf(Source::GoogleFinanceInfo), "http://quotes.example");
    EXPECT_EQ(sources.BaseOf(Source::Finviz), "http://finviz.com");
    EXPECT_EQ(sources.BaseOf(Source::GuruFocus), "https://www.gurufocus.com");
    // A source with no built-in base produces an empty address, and RequestPage treats an empty
    // address as nothing to ask.
    EXPECT_EQ(sources.AddressOf(Source::BankLeumi, "/trade/net/info/stock/stockdetails.aspx"), "")
        << "no built-in address: the source stays silent until one is set";
    EXPECT_EQ(SourceAddresses().BaseOf(Source::Fixer), "http://api.fixer.io");
}

TEST(Sources, ServicesComeFromTheSettingsWithTheKeylessOnesByDefault)
{
    test::TempFolder folder;
    GlobalSettings settings(folder.Path(), folder.Path());
    // With nothing set, each service takes its keyless default.
    const ServiceChoice defaults = SourceAddresses::FromSettings(settings).Services();
    EXPECT_EQ(defaults.rates, RateService::Frankfurter);
    EXPECT_EQ(defaults.prices, PriceService::YahooChart);
    EXPECT_EQ(defaults.dividends, DividendService::YahooChart);

    struct Case
    {
        const char *rates;
        const char *prices;
        const char *dividends;
        ServiceChoice chosen;
    };
    const Case cases[] = {
        {"ECB",
         "GoogleFinance",
         "Nasdaq",
         {RateService::Ecb, PriceService::GoogleFinance, DividendService::Nasdaq}},
        {"fixer", "googlefinance", "CLASSIC", kClassicServices},
        {"frankfurter", "yahoochart", "YAHOOCHART", ServiceChoice{}},
        // A name that is no service falls back to the default rather than to silence.
        {"OpenRates", "Bloomberg", "", ServiceChoice{}},
    };
    // The same settings object is reused, so each case overwrites all three names. Names are
    // matched without regard to case, as fixer, googlefinance and YAHOOCHART show.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rates);
        settings.SetRateService(c.rates);
        settings.SetPriceService(c.prices);
        settings.SetDividendService(c.dividends);
        const ServiceChoice read = SourceAddresses::FromSettings(settings).Services();
        EXPECT_EQ(read.rates, c.chosen.rates);
        EXPECT_EQ(read.prices, c.chosen.prices);
        EXPECT_EQ(read.dividends, c.chosen.dividends);
    }
    EXPECT_EQ(NameOf(RateService::Ecb), "ECB");
    EXPECT_EQ(NameOf(DividendService::Classic), "Classic");
    EXPECT_EQ(SourceAddresses().BaseOf(Source::Frankfurter), "https://api.frankfurter.dev");
    EXPECT_EQ(SourceAddresses().BaseOf(Source::YahooChart), "https://query1.finance.yahoo.com");
}

TEST(Sources, EachSourceSendsItsUserAgent)
{
    test::FixtureServer server(PERENNIA_TEST_FIXTURES "/web");
    server.ServeText("/page", "ok");
    const SourceAddresses sources = server.Sources();
    CurlHttpClient client;
    // Requests go out in this order, so the agents collected below line up with the sources one by
    // one.
    for (const Source source :
         {Source::Fixer, Source::GoogleFinancePrice, Source::GoogleFinanceInfo, Source::WallStreetJournal,
          Source::GuruFocus, Source::YahooQuote, Source::Finviz})
        ASSERT_TRUE(RequestPage(client, sources, source, "/page"));
    std::vector<std::string> agents;
    for (const auto &request : server.Requests())
        agents.push_back(request.userAgent);
    const std::string standard(kDefaultUserAgent);
    // Four sources send PRN and the other three send the default agent, which shows that the agent
    // is chosen per source.
    EXPECT_EQ(agents, (std::vector<std::string>{"PRN", standard, "PRN", "PRN", standard, "PRN", standard}));
}

TEST(Sources, PagesAreDecodedInTheSourcesCodePage)
{
    test::FixtureServer server(PERENNIA_TEST_FIXTURES "/web");
    server.ServeFile("/trade/net/info/stock/stockdetails.aspx?x=1", "leumi/no-data.html");
    CurlHttpClient client;
    // The fixture page is stored in the source's own code page. Finding the UTF-8 text shows that
    // RequestPage converted it.
    const auto page = RequestPage(client, server.Sources(), Source::BankLeumi,
                                  "/trade/net/info/stock/stockdetails.aspx?x=1");
    ASSERT_TRUE(page);
    EXPECT_NE(page->text.find("לא נמצאו נתונים"), std::string::npos);

    const auto missing = RequestPage(client, server.Sources(), Source::Finviz, "/quote.ashx?t=NOPE");
    ASSERT_TRUE(missing) << "an error page is an answer like any other";
    // The status code, status line and body of the not-found page are all returned, so callers
    // decide what a 404 means.
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(missing->text, server.FileText("not-found.html"));
}

TEST(Sources, NoRequestGoesOutForASourceWithoutAddress)
{
    test::FixtureServer server(PERENNIA_TEST_FIXTURES "/web");
    SourceAddresses sources = server.Sources();
    // Clearing the base makes the address empty, so RequestPage returns nothing without sending
    // anything.
    sources.SetBase(Source::FundData, "");
    CurlHttpClient client;
    EXPECT_FALSE(RequestPage(client, sources, Source::FundData, "/KO"));
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace perennia
