/*
 * Tests the exchange-rate commands built by MakeExchangeRates on a workspace whose rate service
 * points at the fixture server. It covers the text of the currency labels and whether the stored
 * rate history file or the built-in one is loaded. An update fetches the day before the clock's
 * date, unless that day is already in the history. It then passes new labels to the callback and
 * sets the last price of cash rows named after a currency to their amount times the rate. Failures
 * leave labels, rows and the history file as they were.
 */
#include "FixtureServer.h"
#include "RecordingWindow.h"

#include <BuiltinTables.h>
#include <Calendar.h>
#include <CurlHttpClient.h>
#include <DataFiles.h>
#include <ExchangeRateCommands.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <WebText.h>
#include <Workspace.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

// Shorthand for DateFromCivil, to keep the case tables short.
Date Day(int aYear, int aMonth, int aDay)
{
    return DateFromCivil(aYear, aMonth, aDay);
}

// A label always shows 1.00 USD against the rate, with thousands separators and five decimals
// (1234567.123456 becomes 1,234,567.12346), or <NA> when there is no rate.
TEST(RateLabels, ShowTheRateWithFiveDecimalsOrNA)
{
    EXPECT_EQ(RateLabelText("ILS", 3.825), "1.00 USD = 3.82500 ILS");
    EXPECT_EQ(RateLabelText("JPY", 1234.5), "1.00 USD = 1,234.50000 JPY");
    EXPECT_EQ(RateLabelText("JPY", 1234567.123456), "1.00 USD = 1,234,567.12346 JPY");
    EXPECT_EQ(RateLabelText("CAD", 0.0), "1.00 USD = 0.00000 CAD");
    EXPECT_EQ(RateLabelText("EUR", std::nullopt), "1.00 USD = <NA> EUR");

    // Without rates, RateLabels gives the seven labels in a fixed order, each with <NA>.
    const auto initial = RateLabels(nullptr);
    std::vector<std::string> names;
    for (const auto &label : initial)
        names.push_back(label.name);
    EXPECT_EQ(names, (std::vector<std::string>{"lblILS", "lblCAD", "lblAUD", "lblEUR", "lblGBP", "lblCHF",
                                               "lblJPY"}));
    EXPECT_EQ(initial[1].text, "1.00 USD = <NA> CAD");
}

// Each test gets its own temporary folder as the workspace's data and settings folder, so history
// files and settings do not leak between tests.
class ExchangeRateCommandsTest : public ::testing::Test
{
protected:
    ExchangeRateCommandsTest()
        : workspace_(folder_.Path(), folder_.Path())
    {
        workspace_.OpenGlobalSettings();
        // Points the rate service at the local server, so every rate request can be counted and
        // answered there.
        workspace_.Settings().SetSourceAddress("Fixer", server_.Address());
        workspace_.Settings().SetRateService("Fixer");
    }

    std::filesystem::path HistoryFile() const { return folder_.Path() / "ERHistory.bin"; }

    // Built on first use and reused after that; the callback keeps only the last list of labels it
    // was given.
    ExchangeRates &Rates()
    {
        if (!rates_) {
            rates_ = MakeExchangeRates(workspace_, curl_, clock_, &window_,
                                       [this](const std::vector<RateLabel> &aLabels) { labels_ = aLabels; });
        }
        return *rates_;
    }

    // Appends one holding; price_bought holds the amount of a cash row, which an update multiplies
    // by the rate.
    void AddHolding(const std::string &aTicker, const std::string &aName, double aAmount, double aLastPrice)
    {
        Dataset &holdings = workspace_.cds;
        holdings.Append();
        holdings.Set("ticker", Value(aTicker));
        holdings.Set("company_name", Value(aName));
        holdings.Set("price_bought", Value(aAmount));
        holdings.Set("last_price", Value(aLastPrice));
        holdings.Post();
    }
    // Locating the row also moves the dataset's current row, so call this only after checking
    // which row is current.
    double LastPrice(const std::string &aTicker, const std::string &aName)
    {
        EXPECT_TRUE(workspace_.cds.Locate({"ticker", "company_name"}, {Value(aTicker), Value(aName)}));
        return workspace_.cds.AsFloat("last_price");
    }
    std::string LabelText(const std::string &aName) const
    {
        for (const auto &label : labels_) {
            if (label.name == aName)
                return label.text;
        }
        // Marks a label that was never passed to the callback.
        return "(not set)";
    }

    test::TempFolder folder_;
    Workspace workspace_;
    // 8:00 on 2019-06-01, so "yesterday" is 2019-05-31.
    test::FixedClock clock_{MakeDateTime(Day(2019, 6, 1), 8)};
    test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
    CurlHttpClientFactory curl_;
    test::RecordingWindow window_;
    std::vector<RateLabel> labels_;
    std::unique_ptr<ExchangeRates> rates_;
};

// The built-in history is loaded and saved whenever there is no file, no LastERDate, or a
// LastERDate before the built-in marker 2016-07-08; otherwise the stored file is kept.
TEST_F(ExchangeRateCommandsTest, TheBuiltInHistoryReplacesAStoredOneMarkedBeforeIt)
{
    struct Case
    {
        bool fileExists;
        std::optional<Date> lastERDate;
        bool builtIn;
    };
    const Case cases[] = {
        {false, std::nullopt, true},   {false, Day(2019, 1, 1), true}, {true, std::nullopt, true},
        {true, Day(2016, 7, 7), true}, {true, Day(2016, 7, 8), false}, {true, Day(2019, 1, 1), false},
    };
    for (const auto &c : cases) {
        // Each case starts without a file and without the setting.
        std::filesystem::remove(HistoryFile());
        workspace_.Settings().File().DeleteKey("General", "LastERDate");
        if (c.lastERDate)
            workspace_.Settings().SetLastERDate(*c.lastERDate);
        if (c.fileExists) {
            auto stored = MakeDataset("cdsERHistory");
            // One record on 2019-05-31, so the case can tell the stored history (1 record) from
            // the built-in one (4603 records).
            stored->AppendRecord({Value(int64_t{1}), Value(Day(2019, 5, 31)), Value(0.9), Value(0.8),
                                  Value(3.5), Value(110.0), Value(0.95), Value(1.3), Value(1.3)});
            SaveDataSet(*stored, HistoryFile());
        }
        Dataset &history = workspace_.cdsERHistory;
        history.EmptyDataset();
        LoadExchangeRateHistory(workspace_);

        const std::string what = std::string(c.fileExists ? "file, " : "no file, ")
                                 + (c.lastERDate ? FormatIsoDate(*c.lastERDate) : "no LastERDate");
        // A file with a LastERDate of 2016-07-08 or later is kept; 2016-07-07 is one day too
        // early, so it is replaced.
        EXPECT_EQ(history.RecordCount(), c.builtIn ? 4603u : 1u) << what;
        EXPECT_EQ(history.FindKey({Value(Day(2019, 5, 31))}), !c.builtIn) << what;
        Dataset saved("saved");
        LoadDataSetFile(HistoryFile(), saved);
        EXPECT_EQ(saved.RecordCount(), history.RecordCount()) << what;
        // Loading the built-in history also sets LastERDate to its marker; a kept file leaves the
        // setting as it was.
        const Date expectedMarker = c.builtIn ? BuiltinRatesMarker() : *c.lastERDate;
        EXPECT_EQ(workspace_.Settings().LastERDate(), expectedMarker) << what;
    }
    EXPECT_EQ(BuiltinRatesMarker(), Day(2016, 7, 8));
}

// An update fetches the rates for 2019-05-31, shows progress once, and refreshes the labels and
// cash rows.
TEST_F(ExchangeRateCommandsTest, UpdateNowFetchesYesterdayAndRefreshesLabelsAndCashRows)
{
    AddHolding("KO", "The Coca-Cola Co", 40, 45);
    AddHolding("eur", "euro", 1000, 1000);
    AddHolding("EUR", "Savings", 500, 500);
    AddHolding("ILS", "Israeli New Sheqel", 200, 200);
    AddHolding("JPY", "Japanese Yen", 0, 7);
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value(std::string("KO"))));
    int notifications = 0;
    workspace_.cds.AddObserver([&] { ++notifications; });
    server_.ServeFile("/2019-05-31?base=USD", "fixer/seven-rates.json");

    // The dataset's observer must fire once, and the current row must be KO again afterwards.
    UpdateExchangeRatesNow(Rates(), window_);

    EXPECT_EQ(server_.CountOf("/2019-05-31?base=USD"), 1);
    EXPECT_EQ(window_.progressShown, 1);
    EXPECT_EQ(window_.barAtZero, 1);
    EXPECT_FALSE(window_.progressVisible);
    // The progress text shows the fetched day as day/month/year.
    EXPECT_EQ(window_.progressTexts, std::vector<std::string>{"Updating exchange rates (31/05/2019)..."});
    EXPECT_EQ(LabelText("lblILS"), "1.00 USD = 3.53570 ILS");
    EXPECT_EQ(LabelText("lblJPY"), "1.00 USD = 110.31000 JPY");
    EXPECT_EQ(LabelText("lblEUR"), "1.00 USD = 0.89277 EUR");
    EXPECT_EQ(workspace_.cds.AsString("ticker"), "KO") << "the current row is restored";
    EXPECT_EQ(notifications, 1) << "the display is refreshed once, at the end";
    // 1000 at 0.89277 euros a dollar gives 892.77; ILS 200 × 3.5357 gives 707.14; a JPY amount of
    // 0 stays 0.
    EXPECT_DOUBLE_EQ(LastPrice("eur", "euro"), 892.77);
    EXPECT_DOUBLE_EQ(LastPrice("EUR", "Savings"), 500) << "only the row named after the currency";
    EXPECT_DOUBLE_EQ(LastPrice("ILS", "Israeli New Sheqel"), 707.14);
    EXPECT_DOUBLE_EQ(LastPrice("JPY", "Japanese Yen"), 0);
    EXPECT_DOUBLE_EQ(LastPrice("KO", "The Coca-Cola Co"), 45);
}

// A day already in the history is used as it is: no request and no progress text.
TEST_F(ExchangeRateCommandsTest, UpdateNowForAKnownDayRefreshesWithoutARequest)
{
    Dataset &history = workspace_.cdsERHistory;
    history.Append();
    history.Set("er_date", Value(Day(2019, 5, 31)));
    // Every currency on the day gets 2.0, so the 10 Canadian dollars become 20.
    for (const auto code : kRateReadingOrder)
        history.Set(code, Value(2.0));
    history.Post();
    AddHolding("CAD", "Canadian Dollar", 10, 10);

    UpdateExchangeRatesNow(Rates(), window_);

    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(LabelText("lblCAD"), "1.00 USD = 2.00000 CAD");
    EXPECT_DOUBLE_EQ(LastPrice("CAD", "Canadian Dollar"), 20);
    EXPECT_TRUE(window_.progressTexts.empty());
}

// A rate answer that cannot be read throws ParseFailure after the progress window is hidden; a
// server that does not answer throws nothing. In both cases labels, rows and the history file stay
// as they were.
TEST_F(ExchangeRateCommandsTest, AFailedUpdateNowClosesTheWindowAndChangesNoDisplay)
{
    AddHolding("EUR", "Euro", 1000, 1000);
    server_.ServeFile("/2019-05-31?base=USD", "fixer/eur-not-last.json");
    EXPECT_THROW(UpdateExchangeRatesNow(Rates(), window_), ParseFailure);
    EXPECT_FALSE(window_.progressVisible);
    EXPECT_TRUE(labels_.empty());
    EXPECT_DOUBLE_EQ(LastPrice("EUR", "Euro"), 1000);

    // Without a server there is no answer, so the update ends quietly.
    server_.Stop();
    UpdateExchangeRatesNow(Rates(), window_);
    EXPECT_FALSE(window_.progressVisible);
    EXPECT_TRUE(labels_.empty()) << "no answer: nothing changes";
    EXPECT_FALSE(std::filesystem::exists(HistoryFile()));
}

// The start-up update sends a request only when automatic updating is switched on in the settings.
TEST_F(ExchangeRateCommandsTest, TheStartUpUpdateFollowsItsSetting)
{
    server_.ServeFile("/2019-05-31?base=USD", "fixer/seven-rates.json");
    workspace_.Settings().SetAutoUpdateExchangeRate(false);
    UpdateExchangeRatesOnStart(Rates(), workspace_.Settings(), window_);
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(labels_.empty());

    workspace_.Settings().SetAutoUpdateExchangeRate(true);
    UpdateExchangeRatesOnStart(Rates(), workspace_.Settings(), window_);
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(LabelText("lblGBP"), "1.00 USD = 0.78532 GBP");
}

} // namespace
} // namespace perennia
