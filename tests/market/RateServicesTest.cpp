/*
 * Checks the exchange-rate services that need no key, end to end. ExchangeRates fetches a missing
 * day through the real HTTP client from the fixture server, stores it in the rate history and
 * converts amounts. The parsers ReadFrankfurterRates, ReadServiceRates and ReadEcbRates are also
 * tested on raw text. The fixture rebuilds the clock and ExchangeRates for each chosen service and
 * moment, so each test picks both before converting, and Stored reads back the row a conversion
 * left. The cases cover key order, missing and implausible rates, error pages, weekend days and
 * the central bank's per-euro quotes.
 */
#include "FixtureServer.h"

#include <Calendar.h>
#include <CurlHttpClient.h>
#include <ExchangeRates.h>
#include <RateServices.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <memory>

namespace perennia {
namespace {

Date Day(int aYear, int aMonth, int aDay)
{
    return DateFromCivil(aYear, aMonth, aDay);
}

// Builds expected values through SetRate, the same setter the readers use.
DayRates RatesOf(std::initializer_list<std::pair<std::string_view, double>> aRates)
{
    DayRates rates;
    for (const auto &[code, rate] : aRates)
        rates.SetRate(code, rate);
    return rates;
}

// The key-less rate services through the conversion routine, the real client and the local server.
class RateServicesTest : public ::testing::Test
{
protected:
    RateServicesTest()
        : workspace_(folder_.Path(), folder_.Path())
    {
        workspace_.OpenGlobalSettings();
    }

    // Replaces the clock and the ExchangeRates with ones fixed on aNow, with sources pointed at
    // the local server and the rate service switched to aService. The returned reference holds
    // only until the next call.
    ExchangeRates &Rates(RateService aService, DateTime aNow)
    {
        clock_ = std::make_unique<test::FixedClock>(aNow);
        SourceAddresses sources = server_.Sources();
        ServiceChoice services = sources.Services();
        services.rates = aService;
        sources.SetServices(services);
        rates_ = std::make_unique<ExchangeRates>(workspace_.cdsERHistory, workspace_.RatesLock,
                                                 folder_.Path() / "ERHistory.bin", curl_, sources, *clock_);
        return *rates_;
    }
    // Returns a default DayRates when the history has no row for aDay.
    DayRates Stored(Date aDay)
    {
        const auto rates = rates_->StoredRates(aDay);
        return rates ? *rates : DayRates{};
    }

    test::TempFolder folder_;
    Workspace workspace_;
    std::unique_ptr<test::FixedClock> clock_;
    CurlHttpClientFactory curl_;
    test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
    std::unique_ptr<ExchangeRates> rates_;
};

// The target requested for one day's dollar-based rates from the dollar-based service.
const char *const kFrankfurterDay = "/v1/2025-06-13?base=USD";

TEST_F(RateServicesTest, AFrankfurterDayIsFetchedWithOneRequestAndReadWhateverTheKeyOrder)
{
    server_.ServeFile(kFrankfurterDay, "frankfurter/2025-06-13.json", 200, "application/json");
    ExchangeRates &rates = Rates(RateService::Frankfurter, MakeDateTime(Day(2025, 6, 20), 9));
    const Date day = Day(2025, 6, 13);

    // With false as the fourth argument the dollar amount is multiplied by the rate: 100 × 0.86866
    // = 86.866.
    EXPECT_DOUBLE_EQ(rates.GetAmountAfterER(100, MakeDateTime(day), "EUR", false, true), 86.866);
    EXPECT_EQ(server_.Requests().size(), 1u) << "a day that must be fetched costs one request";
    // EUR sits between DKK and GBP in this answer, not last as the Fixer reader needs it.
    const DayRates expected = RatesOf({{"AUD", 1.5442},
                                       {"CAD", 1.3629},
                                       {"CHF", 0.81298},
                                       {"GBP", 0.73879},
                                       {"ILS", 3.5982},
                                       {"JPY", 144.15},
                                       {"EUR", 0.86866}});
    EXPECT_EQ(Stored(day).rates, expected.rates);

    // With true the amount is divided instead, 359.82 / 3.5982 = 100. The code is matched
    // regardless of case, so "jpy" gives 100 × 144.15 = 14415.
    EXPECT_DOUBLE_EQ(rates.GetAmountAfterER(359.82, MakeDateTime(day, 15), "ILS", true, true), 100);
    EXPECT_DOUBLE_EQ(rates.GetAmountAfterER(100, MakeDateTime(day), "jpy", false, true), 14415);
    ASSERT_EQ(server_.Requests().size(), 1u) << "the stored day is not fetched again";
    EXPECT_EQ(server_.Requests()[0].target, kFrankfurterDay);
}

TEST_F(RateServicesTest, ARateAFrankfurterAnswerLacksStaysZeroAndTheAmountUnconverted)
{
    server_.ServeFile(kFrankfurterDay, "frankfurter/2025-06-13-EUR-only.json", 200, "application/json");
    ExchangeRates &rates = Rates(RateService::Frankfurter, MakeDateTime(Day(2025, 6, 20), 9));
    const Date day = Day(2025, 6, 13);

    // Only EUR comes back, so 86.866 / 0.86866 = 100 converts while GBP is stored as zero and
    // leaves 100 unconverted.
    EXPECT_DOUBLE_EQ(rates.GetAmountAfterER(86.866, MakeDateTime(day), "EUR", true, true), 100);
    EXPECT_EQ(Stored(day).rates, RatesOf({{"EUR", 0.86866}}).rates);
    EXPECT_EQ(rates.GetAmountAfterER(100, MakeDateTime(day), "GBP", false, true), 100);
    EXPECT_EQ(server_.CountOf(kFrankfurterDay), 2) << "a zero rate is asked for once more, as before";
}

TEST_F(RateServicesTest, AnAbsurdRateIsNeitherStoredNorUsed)
{
    // Negative, overflowing and zero rates are dropped while reading, so only JPY reaches the
    // stored row and the other codes return the amount as given.
    server_.ServeText(kFrankfurterDay,
                      R"({"amount":1.0,"base":"USD","date":"2025-06-13","rates":{"EUR":-0.9,"GBP":1e308,)"
                      R"("JPY":144.15,"ILS":0}})");
    ExchangeRates &rates = Rates(RateService::Frankfurter, MakeDateTime(Day(2025, 6, 20), 9));
    const Date day = Day(2025, 6, 13);

    EXPECT_EQ(rates.GetAmountAfterER(100, MakeDateTime(day), "EUR", false, true), 100)
        << "no rate: the amount stays as it is";
    EXPECT_EQ(rates.GetAmountAfterER(100, MakeDateTime(day), "GBP", false, true), 100);
    EXPECT_DOUBLE_EQ(rates.GetAmountAfterER(100, MakeDateTime(day), "JPY", false, true), 14415);
    EXPECT_EQ(Stored(day).rates, RatesOf({{"JPY", 144.15}}).rates);
}

TEST(RateServiceAnswers, EachReaderLeavesAnImplausibleRateUnknown)
{
    // Every reader rejects -0.9, 0, 1e308 and 1e-9, yet keeps a large but real rate such as 25000.
    const struct
    {
        const char *label;
        const char *rate;
        double read;
    } kCases[] = {
        {"a plain rate", "0.86866", 0.86866},
        {"negative", "-0.9", 0},
        {"zero", "0", 0},
        {"beyond any currency", "1e308", 0},
        {"far too small", "1e-9", 0},
        {"a weak currency", "25000", 25000},
    };
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        const std::string rate = testCase.rate;
        DayRates frankfurter;
        ASSERT_TRUE(ReadFrankfurterRates(R"({"rates":{"EUR":)" + rate + "}}", frankfurter));
        EXPECT_EQ(frankfurter.RateOf("EUR"), testCase.read);

        DayRates fixer;
        // The six other codes are preset, so the outcome of this reader depends on EUR alone.
        fixer.rates = RatesOf({{"AUD", 1}, {"CAD", 1}, {"CHF", 1}, {"GBP", 1}, {"ILS", 1}, {"JPY", 1}}).rates;
        ReadServiceRates(R"({"rates":{"EUR":)" + rate + "}}", fixer);
        EXPECT_EQ(fixer.RateOf("EUR"), testCase.read);

        // The central bank's file gives units per euro; a dollar at 1 euro leaves the rate as it stands.
        DayRates ecb;
        ecb.day = Day(2025, 6, 18);
        const std::string file
            = R"(<Cube time="2025-06-18"><Cube currency="USD" rate="1"/><Cube currency="GBP" )"
              R"(rate=")"
              + rate + R"("/></Cube>)";
        ASSERT_TRUE(ReadEcbRates(file, ecb));
        EXPECT_EQ(ecb.RateOf("GBP"), testCase.read);
    }
    DayRates noDollar;
    noDollar.day = Day(2025, 6, 18);
    // A negative dollar rate makes the whole file unusable, and the reader returns false.
    EXPECT_FALSE(
        ReadEcbRates(R"(<Cube time="2025-06-18"><Cube currency="USD" rate="-1.1"/></Cube>)", noDollar))
        << "without a plausible dollar rate the file gives no rates";
}

TEST_F(RateServicesTest, NotFoundAndErrorPagesFailTheDayQuietly)
{
    struct Case
    {
        RateService service;
        const char *target;
        const char *file;
        int status;
    };
    // Each case fails in its own way: a JSON or HTML 404 from the dollar-based service, a missing
    // bank file, and a bank file whose only day lies after the day asked.
    const Case cases[] = {
        {RateService::Frankfurter, kFrankfurterDay, "frankfurter/not-found.json", 404},
        {RateService::Frankfurter, kFrankfurterDay, "not-found.html", 404},
        {RateService::Ecb, "/stats/eurofxref/eurofxref-hist-90d.xml", "not-found.html", 404},
        // A file that answers but holds no day up to the one asked.
        {RateService::Ecb, "/stats/eurofxref/eurofxref-hist-90d.xml", "ecb/daily-2025-06-18.xml", 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each case, so every conversion has to fetch the day anew.
        workspace_.cdsERHistory.EmptyDataset();
        server_.ServeFile(c.target, c.file, c.status);
        ExchangeRates &rates = Rates(c.service, MakeDateTime(Day(2025, 6, 20), 9));
        const Date day = Day(2025, 6, 13);
        // Counted before the call, since an earlier case may already have hit the same target.
        const int before = server_.CountOf(c.target);
        EXPECT_EQ(rates.GetAmountAfterER(100, MakeDateTime(day), "EUR", true, true), 100);
        EXPECT_EQ(Stored(day).rates, DayRates{}.rates) << "the new row keeps zero rates";
        EXPECT_EQ(server_.CountOf(c.target) - before, 2) << "one for the missing row, one for its zero rate";
    }
}

TEST_F(RateServicesTest, CentralBankRatesAreTurnedIntoDollarRatesOfTheLastWorkingDay)
{
    server_.ServeFile("/stats/eurofxref/eurofxref-hist-90d.xml", "ecb/hist-90d-2018-06-11.xml", 200,
                      "text/xml");
    // The clock sits on the day after the Monday case, so every day asked for is in the past.
    ExchangeRates &rates = Rates(RateService::Ecb, MakeDateTime(Day(2018, 6, 12), 9));
    // Units per euro divided by the dollar's, to five significant digits: GBP 0.8818 / 1.179 = 0.74792.
    const DayRates monday = RatesOf({{"AUD", 1.3148},
                                     {"CAD", 1.3018},
                                     {"CHF", 0.98651},
                                     {"GBP", 0.74792},
                                     {"ILS", 3.5729},
                                     {"JPY", 109.94},
                                     {"EUR", 0.84818}});
    const DayRates friday = RatesOf({{"AUD", 1.3184},
                                     {"CAD", 1.2995},
                                     {"CHF", 0.98452},
                                     {"GBP", 0.74641},
                                     {"ILS", 3.574},
                                     {"JPY", 109.44},
                                     {"EUR", 0.85077}});
    struct Case
    {
        Date day;
        const DayRates &expected;
    };
    // The Saturday and the Sunday take the Friday before them.
    const Case cases[] = {{Day(2018, 6, 11), monday}, {Day(2018, 6, 9), friday}, {Day(2018, 6, 10), friday}};
    for (const Case &c : cases) {
        SCOPED_TRACE(FormatIsoDate(c.day));
        // GBP from dollars is 100 × 0.74792 on the Monday; the weekend days get the Friday's
        // rates, and each stored row holds all seven codes.
        EXPECT_DOUBLE_EQ(rates.GetAmountAfterER(100, MakeDateTime(c.day), "GBP", false, true),
                         100 * c.expected.RateOf("GBP"));
        EXPECT_EQ(Stored(c.day).rates, c.expected.rates);
    }
    EXPECT_EQ(server_.CountOf("/stats/eurofxref/eurofxref-hist-90d.xml"), 3) << "one request per day";

    // A day beyond the 90-day file's reach is looked up in the whole history.
    EXPECT_EQ(rates.GetAmountAfterER(100, MakeDateTime(Day(2010, 3, 1)), "EUR", false, true), 100);
    EXPECT_EQ(server_.CountOf("/stats/eurofxref/eurofxref-hist.xml"), 2);
}

TEST(RateServiceAnswers, TheDailyFilesReadLikeTheHistoryWhateverTheirQuotes)
{
    test::FixtureServer files(PERENNIA_TEST_FIXTURES "/web");
    DayRates daily;
    daily.day = Day(2018, 6, 11);
    // The daily file and the 90-day file must give identical rates for the same day.
    ASSERT_TRUE(ReadEcbRates(files.FileText("ecb/daily-2018-06-11.xml"), daily));
    DayRates ninety;
    ninety.day = Day(2018, 6, 11);
    ASSERT_TRUE(ReadEcbRates(files.FileText("ecb/hist-90d-2018-06-11.xml"), ninety));
    EXPECT_EQ(daily.rates, ninety.rates);

    DayRates recent;
    recent.day = Day(2025, 6, 20);
    // A rate already present is not overwritten: JPY stays at 150 while the other codes are read
    // from the file.
    recent.SetRate("JPY", 150); // known rates are kept, as the Fixer reader keeps them
    ASSERT_TRUE(ReadEcbRates(files.FileText("ecb/daily-2025-06-18.xml"), recent));
    EXPECT_EQ(recent.rates, RatesOf({{"AUD", 1.5383},
                                     {"CAD", 1.3655},
                                     {"CHF", 0.81708},
                                     {"GBP", 0.74314},
                                     {"ILS", 3.4961},
                                     {"JPY", 150},
                                     {"EUR", 0.86896}})
                                .rates);

    DayRates before;
    before.day = Day(2025, 6, 17);
    // The file's only day is later than the day asked, so the reader returns false. The
    // dollar-based reader also rejects an HTML error page and a not-found JSON body.
    EXPECT_FALSE(ReadEcbRates(files.FileText("ecb/daily-2025-06-18.xml"), before));
    EXPECT_FALSE(ReadFrankfurterRates("<html>Bad gateway</html>", before));
    EXPECT_FALSE(ReadFrankfurterRates(files.FileText("frankfurter/not-found.json"), before));
}

} // namespace
} // namespace perennia
