/*
 * Checks ExchangeRates against a local fixture server reached over real HTTP through curl, with a
 * fixed clock and a workspace in a temporary folder. Each test serves recorded answers per day and
 * converts or updates through one ExchangeRates object. It then checks the stored row, the saved
 * history file, the requests the server saw and, where a window is set, what the window recorded.
 * Conversions are called as GetAmountAfterER(amount, when, code, divide, worker). A true fourth
 * argument divides by the day's rate and a false one multiplies. A true fifth argument stands for
 * a worker thread, whose fetches show no progress.
 */
#include "FixtureServer.h"
#include "RecordingWindow.h"

#include <BuiltinTables.h>
#include <Calendar.h>
#include <CurlHttpClient.h>
#include <DataFiles.h>
#include <ExchangeRates.h>
#include <TestSupport.h>
#include <WebText.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>

namespace perennia {
namespace {

Date Day(int aYear, int aMonth, int aDay)
{
    return DateFromCivil(aYear, aMonth, aDay);
}

std::string Target(Date aDay)
{
    // This is the path the server matches, for example "/2019-05-31?base=USD".
    return "/" + FormatIsoDate(aDay) + "?base=USD";
}

// Every code in kRateReadingOrder is written, so codes the DayRates leaves unset are stored as
// whatever it holds for them. An existing row for that day is edited, so the history never gets a
// second row for it.
void PutRow(Dataset &aHistory, Date aDay, const DayRates &aRates)
{
    if (aHistory.FindKey({Value(aDay)}))
        aHistory.Edit();
    else
        aHistory.Append();
    aHistory.Set("er_date", Value(aDay));
    for (size_t i = 0; i < kRateReadingOrder.size(); ++i)
        aHistory.Set(kRateReadingOrder[i], Value(aRates.rates[i]));
    aHistory.Post();
}

DayRates RatesOf(std::initializer_list<std::pair<std::string_view, double>> aRates)
{
    DayRates rates;
    for (const auto &[code, rate] : aRates)
        rates.SetRate(code, rate);
    return rates;
}

class ExchangeRatesTest : public ::testing::Test
{
protected:
    ExchangeRatesTest()
        : workspace_(folder_.Path(), folder_.Path())
    {
        workspace_.OpenGlobalSettings();
    }

    // Built on the first call and reused after that, so every call within one test shares a single
    // object and its state.
    ExchangeRates &Rates()
    {
        if (!rates_) {
            rates_ = std::make_unique<ExchangeRates>(workspace_.cdsERHistory, workspace_.RatesLock,
                                                     HistoryFile(), curl_, server_.Sources(), clock_);
        }
        return *rates_;
    }
    std::filesystem::path HistoryFile() const { return workspace_.FileOf(workspace_.cdsERHistory); }
    Dataset &History() { return workspace_.cdsERHistory; }
    void Serve(Date aDay, const std::string &aFile)
    {
        server_.ServeFile(Target(aDay), aFile, 200, "application/json");
    }
    // The body is valid but the connection is dropped, so the request fails at the transport level
    // rather than with a bad answer.
    void Drop(Date aDay)
    {
        test::FixtureServer::Answer dropped;
        dropped.body = server_.FileText("fixer/seven-rates.json");
        dropped.dropConnection = true;
        server_.Serve(Target(aDay), dropped);
    }
    DayRates Stored(Date aDay)
    {
        // A day with no row reads as DayRates{}. A missing row and a row of zero rates therefore
        // compare equal.
        const auto rates = Rates().StoredRates(aDay);
        return rates ? *rates : DayRates{};
    }

    test::TempFolder folder_;
    Workspace workspace_;
    test::FixedClock clock_{MakeDateTime(Day(2019, 6, 1), 12)};
    CurlHttpClientFactory curl_;
    test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
    std::unique_ptr<ExchangeRates> rates_;
};

TEST_F(ExchangeRatesTest, TheSevenRatesOfAnAnswerAreStoredAndSaved)
{
    const Date day = Day(2019, 5, 31);
    Serve(day, "fixer/seven-rates.json");
    // Without a window there is no display to refresh, so the update returns nullopt.
    EXPECT_EQ(Rates().UpdateExchangeRates(day, nullptr), std::nullopt) << "no window: no display refresh";

    const DayRates expected = RatesOf({{"AUD", 1.3278},
                                       {"CAD", 1.3482},
                                       {"CHF", 0.96851},
                                       {"GBP", 0.78532},
                                       {"ILS", 3.5357},
                                       {"JPY", 110.31},
                                       {"EUR", 0.89277}});
    EXPECT_EQ(Stored(day).rates, expected.rates);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/2019-05-31?base=USD");
    EXPECT_EQ(server_.Requests()[0].userAgent, "PRN");

    Dataset saved("saved");
    // The check reloads from disk, so it tests the saved file and not the dataset in memory.
    LoadDataSetFile(HistoryFile(), saved);
    ASSERT_EQ(saved.RecordCount(), 1u);
    saved.First();
    EXPECT_EQ(saved.AsDate("er_date"), day);
    EXPECT_EQ(saved.AsFloat("EUR"), 0.89277);
    EXPECT_EQ(saved.AsFloat("AUD"), 1.3278);
}

TEST_F(ExchangeRatesTest, RealAnswersOfTheServiceAreRead)
{
    struct Case
    {
        Date day;
        const char *file;
        DayRates expected;
    };
    const Case cases[] = {
        {Day(2016, 5, 27), "fixer/2016-05-27.json",
         RatesOf({{"AUD", 1.3864},
                  {"CAD", 1.3037},
                  {"CHF", 0.99105},
                  {"GBP", 0.68271},
                  {"ILS", 3.8447},
                  {"JPY", 109.65},
                  {"EUR", 0.89542}})},
        {Day(2016, 6, 17), "fixer/2016-06-17.json",
         RatesOf({{"AUD", 1.3537},
                  {"CAD", 1.2901},
                  {"CHF", 0.96126},
                  {"GBP", 0.69993},
                  {"ILS", 3.8717},
                  {"JPY", 104.27},
                  {"EUR", 0.88857}})},
        {Day(2017, 2, 3), "fixer/2017-02-03.json",
         RatesOf({{"AUD", 1.3087},
                  {"CAD", 1.3056},
                  {"CHF", 0.99572},
                  {"GBP", 0.80079},
                  {"ILS", 3.7541},
                  {"JPY", 113.11},
                  {"EUR", 0.93101}})},
    };
    for (const auto &c : cases) {
        Serve(c.day, c.file);
        Rates().UpdateExchangeRates(c.day, nullptr);
        EXPECT_EQ(Stored(c.day).rates, c.expected.rates) << c.file;
    }
}

TEST_F(ExchangeRatesTest, AnUnreadableAnswerIsAConversionErrorAndKeepsNothingOfIt)
{
    struct Case
    {
        const char *file;
        std::string message;
    };
    const Case cases[] = {
        {"fixer/eur-not-last.json", "The exchange-rate answer for 2019-05-31 has no rate for EUR"},
        {"fixer/2000-01-03.json", "The exchange-rate answer for 2019-05-31 has no rate for ILS"},
        {"fixer/2016-08-26-base-EUR.json", "The exchange-rate answer for 2019-05-31 has no rate for EUR"},
        {"fixer/rate-not-a-number.json", "\"\"n/a\"\" is not a valid number"},
        {"not-found.html", "The exchange-rate answer for 2019-05-31 has no rate for AUD"},
    };
    const Date day = Day(2019, 5, 31);
    for (const auto &c : cases) {
        Serve(day, c.file);
        try {
            // Each case must throw ParseFailure. Returning normally is a failure of the test.
            Rates().UpdateExchangeRates(day, nullptr);
            ADD_FAILURE() << c.file << " was read";
        } catch (const ParseFailure &failure) {
            EXPECT_EQ(failure.what(), c.message) << c.file;
        }
        // Even where some rates could be read before the failing one, the row stays at zero rates
        // and no history file is written.
        EXPECT_EQ(Stored(day).rates, DayRates{}.rates) << "the rates read before the failure are not kept";
        EXPECT_FALSE(std::filesystem::exists(HistoryFile()));
    }
    // The failure reaches whoever converted.
    Serve(day, "fixer/eur-not-last.json");
    // A conversion that needs the day fetches it and passes the same ParseFailure on to its
    // caller.
    EXPECT_THROW(Rates().GetAmountAfterER(100, MakeDateTime(day), "EUR", true, true), ParseFailure);
}

TEST_F(ExchangeRatesTest, WithTheServiceUnreachableAnAmountStaysUnconverted)
{
    const Date day = Day(2019, 5, 30);
    Drop(day);
    // With the transport failing, 100 stays 100 instead of throwing.
    EXPECT_EQ(Rates().GetAmountAfterER(100, MakeDateTime(day), "EUR", true, true), 100);
    EXPECT_EQ(server_.CountOf(Target(day)), 2) << "one request for the missing row, one for its zero rate";
    EXPECT_EQ(Stored(day).rates, DayRates{}.rates) << "the new row keeps zero rates";
    // The row exists but its GBP rate is still zero, so this conversion fetches again: three
    // requests in all.
    EXPECT_EQ(Rates().GetAmountAfterER(100, MakeDateTime(day), "GBP", false, true), 100);
    EXPECT_EQ(server_.CountOf(Target(day)), 3);

    server_.Stop();
    // With the server stopped entirely, a different day is also left unconverted: 250 comes back
    // as 250.
    EXPECT_EQ(Rates().GetAmountAfterER(250, MakeDateTime(Day(2019, 5, 29)), "JPY", false, true), 250);
}

TEST_F(ExchangeRatesTest, AustralianAndCanadianDollarsOfABuiltInDayAreFetchedOnce)
{
    FillBuiltinExchangeRates(History());
    const Date day = Day(2016, 5, 27);
    Serve(day, "fixer/2016-05-27.json");
    // The built-in row already has EUR, which must survive the fetch of the missing codes.
    const double builtinEuro = Stored(day).RateOf("EUR");
    ASSERT_NE(builtinEuro, 0);

    // Hour 15 still falls on the 27th. 100 × 1.3864 gives 138.64.
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(100, MakeDateTime(day, 15), "AUD", false, true), 138.64);
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(100, MakeDateTime(day), "cad", false, true), 130.37);
    // Dividing, 130.37 / 1.3037 gives back 100. The lower-case "cad" above matched the same rate.
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(130.37, MakeDateTime(day), "CAD", true, true), 100);
    // One fetch filled both AUD and CAD, and the later conversions needed none.
    EXPECT_EQ(server_.CountOf(Target(day)), 1);
    const DayRates stored = Stored(day);
    EXPECT_TRUE(stored.AllKnown());
    EXPECT_EQ(stored.RateOf("EUR"), builtinEuro) << "a known rate is not read again";
}

TEST_F(ExchangeRatesTest, TheEffectiveDayIsClampedAtBothEnds)
{
    FillBuiltinExchangeRates(History());
    // The clock is set to 2016-07-08 09:00, so yesterday is 2016-07-07.
    clock_.Set(MakeDateTime(Day(2016, 7, 8), 9));
    struct Case
    {
        DateTime when;
        double euros;
    };
    const Case cases[] = {
        {MakeDateTime(Day(1999, 1, 4)), 83.577}, // before the history: its first day
        {MakeDateTime(Day(2003, 12, 1), 23, 59), 83.577},
        {MakeDateTime(Day(2016, 7, 8), 0, 0, 1), 90.098}, // today: yesterday's rate
        {MakeDateTime(Day(2030, 1, 1)), 90.098},          // the future too
        {MakeDateTime(Day(2016, 7, 7), 18), 90.098},
    };
    // Every effective day is a built-in day with EUR, so even these main-thread conversions need
    // no request.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(100, c.when, "EUR", false, false), c.euros)
            << FormatIsoDateTime(c.when);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ExchangeRatesTest, TheDirectionDecidesBetweenMultiplyingAndDividing)
{
    const Date day = Day(2018, 3, 1);
    PutRow(History(), day, RatesOf({{"EUR", 0.9}}));
    // With EUR at 0.9, dividing gives 90 / 0.9 = 100 and multiplying gives 100 × 0.9 = 90.
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(90, MakeDateTime(day), "EUR", true, true), 100);
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(100, MakeDateTime(day), "eur", false, true), 90);
}

TEST_F(ExchangeRatesTest, DollarsReturnAtOnceWithoutTheLock)
{
    // The rates lock is held by the test thread for the whole test. A dollar conversion that
    // waited for it would time out below.
    const std::lock_guard held(workspace_.RatesLock);
    auto converted = std::async(std::launch::async, [this] {
        return Rates().GetAmountAfterER(42.5, MakeDateTime(Day(2010, 1, 1)), "usd", false, true);
    });
    ASSERT_EQ(converted.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(converted.get(), 42.5);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ExchangeRatesTest, AnUnknownCodeMayFetchTheDayButStaysUnconverted)
{
    const Date day = Day(2019, 5, 31);
    Serve(day, "fixer/seven-rates.json");
    // The missing day is fetched once. XYZ has no rate in it, so the amount stays 100.
    EXPECT_EQ(Rates().GetAmountAfterER(100, MakeDateTime(day), "XYZ", false, true), 100);
    EXPECT_EQ(server_.CountOf(Target(day)), 1);
    EXPECT_EQ(Rates().GetAmountAfterER(100, MakeDateTime(day), "XYZ", false, true), 100);
    // The second conversion of the unknown code finds the row already there and makes no request.
    EXPECT_EQ(server_.CountOf(Target(day)), 1) << "the day is there now";
}

TEST_F(ExchangeRatesTest, AHistoryFileInUseIsGivenOneSecond)
{
    SaveDataSet(History(), HistoryFile());
    // A separate descriptor takes an exclusive flock, so the history file appears in use while
    // ExchangeRates saves.
    const int holder = ::open(HistoryFile().c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::vector<std::chrono::milliseconds> waits;
    // The injected sleeper records each wait instead of sleeping, so the test stays fast.
    Rates().SetSleeper([&](std::chrono::milliseconds aWait) { waits.push_back(aWait); });
    const Date day = Day(2019, 5, 31);
    Serve(day, "fixer/seven-rates.json");
    Rates().UpdateExchangeRates(day, nullptr);
    ::close(holder);
    // Exactly one wait of one second, taken while the lock is still held.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
    Dataset saved("saved");
    LoadDataSetFile(HistoryFile(), saved);
    // The file was first saved with no rows, so one record shows the save went ahead after the
    // wait.
    EXPECT_EQ(saved.RecordCount(), 1u);
}

TEST_F(ExchangeRatesTest, AFetchForTheMainThreadShowsTheProgressWindow)
{
    test::RecordingWindow window;
    Rates().SetWindow(&window);
    // The formatter decides how the day appears in the progress text, here with a "d" prefix.
    Rates().SetDateFormatter([](Date aDate) { return "d" + FormatIsoDate(aDate); });
    std::vector<DayRates> refreshed;
    Rates().SetDisplayRefresh([&](const DayRates &aRates) { refreshed.push_back(aRates); });
    const Date older = Day(2019, 5, 20);
    const Date yesterday = Day(2019, 5, 31);
    Serve(older, "fixer/seven-rates.json");
    Serve(yesterday, "fixer/seven-rates.json");

    // The fifth argument true is a worker's conversion, so the window shows nothing.
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(1, MakeDateTime(yesterday), "ILS", false, true), 3.5357);
    EXPECT_EQ(window.progressShown, 0) << "a worker's conversion shows nothing";

    // A main-thread fetch of an older day shows the progress once, resets the bar to zero once and
    // hides the progress again afterwards.
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(1, MakeDateTime(older), "ILS", false, false), 3.5357);
    EXPECT_EQ(window.progressShown, 1);
    EXPECT_EQ(window.barAtZero, 1);
    EXPECT_FALSE(window.progressVisible);
    EXPECT_EQ(window.progressTexts, std::vector<std::string>{"Updating exchange rates (d2019-05-20)..."});
    EXPECT_TRUE(refreshed.empty()) << "only an update of yesterday refreshes the displays";

    // Zeroing yesterday's row forces the next conversion to fetch it again.
    PutRow(History(), yesterday, DayRates{});
    // The clock's now is 2019-06-01 12:00, so the effective day is yesterday, and its update
    // refreshes the displays with the new rates.
    EXPECT_DOUBLE_EQ(Rates().GetAmountAfterER(1, clock_.NowLocal(), "ILS", false, false), 3.5357);
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].RateOf("ILS"), 3.5357);
}

TEST_F(ExchangeRatesTest, AConversionFromInsideTheWindowNeitherWaitsForItselfNorFetchesAgain)
{
    test::RecordingWindow window;
    Rates().SetWindow(&window);
    const Date day = Day(2019, 5, 20);
    Serve(day, "fixer/seven-rates.json");
    std::vector<double> inner;
    // A repaint during the fetch converts the same day again on the same thread.
    window.onProcessEvents = [&] {
        inner.push_back(Rates().GetAmountAfterER(10, MakeDateTime(day), "EUR", false, false));
        inner.push_back(Rates().GetAmountAfterER(10, MakeDateTime(Day(2019, 5, 21)), "EUR", false, false));
    };
    // The conversion runs on another thread, so a lock waiting for itself shows up as a timeout
    // instead of hanging the test.
    auto outer = std::async(std::launch::async, [&] {
        return Rates().GetAmountAfterER(100, MakeDateTime(day), "EUR", false, false);
    });
    ASSERT_EQ(outer.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the lock waited for itself";
    // 100 × 0.89277 gives 89.277.
    EXPECT_DOUBLE_EQ(outer.get(), 89.277);
    // The inner conversions of the fetching day and of the next day both return 10 unconverted,
    // and neither makes a request.
    EXPECT_EQ(inner, (std::vector<double>{10, 10})) << "the rates are not there yet: unconverted";
    EXPECT_EQ(server_.Requests().size(), 1u);
}

} // namespace
} // namespace perennia
