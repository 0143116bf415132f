// Conversions from many threads while days are fetched. These tests use no real network or server, so
// that they also run under ThreadSanitizer (make test-tsan).
#include "FakeWeb.h"
#include "RecordingWindow.h"

#include <BuiltinTables.h>
#include <Calendar.h>
#include <ExchangeRates.h>
#include <PriceReader.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace perennia {
namespace {

Date Day(int aYear, int aMonth, int aDay)
{
    return DateFromCivil(aYear, aMonth, aDay);
}

bool Near(double aValue, double aExpected)
{
    return std::abs(aValue - aExpected) < 1e-9;
}

std::string RatesAddress(Date aDay)
{
    return std::string(test::FakeWeb::kBase) + "/" + FormatIsoDate(aDay) + "?base=USD";
}

// One body answers every day in these tests. Its own date field does not stop conversions on other
// days from expecting these rates.
constexpr const char *kSevenRates
    = R"({"base":"USD","date":"2019-05-31","rates":{"AUD":1.3278,"CAD":1.3482,)"
      R"("CHF":0.96851,"GBP":0.78532,"ILS":3.5357,"JPY":110.31,"EUR":0.89277}})";

class ExchangeRatesConcurrency : public ::testing::Test
{
protected:
    ExchangeRatesConcurrency()
        : workspace_(folder_.Path(), folder_.Path())
        , rates_(workspace_.cdsERHistory, workspace_.RatesLock, folder_.Path() / "ERHistory.bin", web_,
                 test::FakeWeb::Sources(), clock_)
    {}

    test::TempFolder folder_;
    Workspace workspace_;
    // The clock stands at 2019-06-01 10:00, so yesterday is 2019-05-31, the day the price test
    // fetches.
    test::FixedClock clock_{MakeDateTime(Day(2019, 6, 1), 10)};
    test::FakeWeb web_;
    // Members are built in declaration order, so the workspace, clock and web this is built from
    // exist first.
    ExchangeRates rates_;
};

TEST_F(ExchangeRatesConcurrency, AMissingDayIsFetchedOnceWhileTheOthersWait)
{
    const Date day = Day(2019, 5, 31);
    // The 200 ms delay keeps the first fetch in flight while the other seven threads arrive, so
    // they must wait for it rather than fetch the day themselves.
    web_.Answer(RatesAddress(day), kSevenRates, std::chrono::milliseconds(200));
    constexpr int kThreads = 8;
    std::vector<double> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread writes only its own slot. The vector was sized before any thread started
            // and never reallocates.
            results[static_cast<size_t>(i)]
                = rates_.GetAmountAfterER(100, MakeDateTime(day), "AUD", false, true);
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Eight threads converting the same missing day make one request between them.
    EXPECT_EQ(web_.CountOf(RatesAddress(day)), 1);
    for (const double result : results)
        EXPECT_DOUBLE_EQ(result, 132.78);
}

TEST_F(ExchangeRatesConcurrency, WorkersAndTheMainThreadConvertDifferentDaysTogether)
{
    FillBuiltinExchangeRates(workspace_.cdsERHistory);
    const std::vector<Date> fetched
        = {Day(2019, 5, 28), Day(2019, 5, 29), Day(2019, 5, 30), Day(2016, 5, 27)};
    for (const Date day : fetched)
        web_.Answer(RatesAddress(day), kSevenRates, std::chrono::milliseconds(30));
    test::RecordingWindow window;
    rates_.SetWindow(&window);

    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w) {
        workers.emplace_back([&, w] {
            for (int round = 0; round < 20; ++round) {
                // (w + round) % 4 starts each worker on a different day, so different days are
                // fetched at the same time.
                const Date day = fetched[static_cast<size_t>((w + round) % 4)];
                // Multiplying, 10 × 1.3482 gives 13.482.
                if (!Near(rates_.GetAmountAfterER(10, MakeDateTime(day), "CAD", false, true), 13.482))
                    ++wrong;
                // A built-in day that needs no fetch, converted between the fetches.
                if (!Near(rates_.GetAmountAfterER(100, MakeDateTime(Day(2003, 12, 1)), "EUR", false, true),
                          83.577))
                    ++wrong;
            }
        });
    }
    // The main thread converts too, with its window.
    for (int round = 0; round < 20; ++round) {
        const Date day = fetched[static_cast<size_t>(round % 4)];
        // Dividing, 1.3278 / 1.3278 gives 1. The false last argument marks the main thread, whose
        // fetches may show the window.
        if (!Near(rates_.GetAmountAfterER(1.3278, MakeDateTime(day), "AUD", true, false), 1))
            ++wrong;
    }
    for (auto &worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
    for (const Date day : fetched)
        EXPECT_EQ(web_.CountOf(RatesAddress(day)), 1) << FormatIsoDate(day);
    // The window is shown at most once for each fetched day, and only for fetches made by the main
    // thread.
    EXPECT_LE(window.progressShown, 4) << "only the main thread's own fetches show the window";
}

TEST_F(ExchangeRatesConcurrency, PriceStepsOfManyWorkersWriteTheirRows)
{
    const Date yesterday = Day(2019, 5, 31);
    web_.Answer(RatesAddress(yesterday), kSevenRates, std::chrono::milliseconds(50));
    Dataset &process = workspace_.cds4Process;
    const std::vector<std::string> symbols = {"KO", "PG", "LON:VOD", "EPA:SAN", "T", "XOM", "JNJ", "MMM"};
    for (const auto &symbol : symbols) {
        process.Append();
        process.Set("ticker", Value(symbol));
        process.Set("next_dividend", Value(0.5));
        process.Set("dividend_frequency", Value(int64_t{4}));
        process.Set("stock_type", Value(int64_t{REGULAR}));
        process.Post();
        const std::string currency = symbol == "LON:VOD" ? "GBX" : symbol == "EPA:SAN" ? "EUR" : "USD";
        // Symbols without an exchange prefix are looked up on NYSE, for example "NYSE:KO".
        const std::string query = symbol.find(':') == std::string::npos ? "NYSE:" + symbol : symbol;
        web_.Answer(std::string(test::FakeWeb::kBase) + "/finance?q=" + query,
                    "<meta itemprop=\"price\" content=\"4,000\" /> Currency in " + currency,
                    std::chrono::milliseconds(20));
    }
    PriceReader reader(web_, test::FakeWeb::Sources(), rates_);
    std::vector<std::thread> workers;
    for (const auto &symbol : symbols)
        workers.emplace_back(
            [&, symbol] { GetPriceForTicker(reader, symbol, process, workspace_.ProcessLock); });
    for (auto &worker : workers)
        worker.join();

    // Both converting workers share the one fetch of yesterday.
    EXPECT_EQ(web_.CountOf(RatesAddress(yesterday)), 1);
    for (const auto &symbol : symbols) {
        ASSERT_TRUE(process.FindKey({Value(symbol)}));
        // 4,000 GBX are 40 pounds, and 40 / 0.78532 is about 50.934. 4000 / 0.89277 is about
        // 4480.438. Both are expected at two decimals.
        const double expected = symbol == "LON:VOD" ? 50.93 : symbol == "EPA:SAN" ? 4480.44 : 4000;
        EXPECT_DOUBLE_EQ(process.AsFloat("last_price"), expected) << symbol;
        EXPECT_GT(process.AsFloat("dividend_yield"), 0) << symbol;
    }
}

} // namespace
} // namespace perennia
