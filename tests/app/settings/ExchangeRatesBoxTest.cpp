/*
 * Drives the main window's exchange-rate box using scripted web answers, a fixed clock and
 * scripted user prompts. Each test writes a portfolio or settings into a temporary data folder and
 * opens the window with Open. It then clicks the box's button or switch and checks the rate
 * labels, the EUR cash holding, the error reporter and the stored setting. WatchedWeb wraps the
 * fake web and calls back just before each request leaves. That is how the disabled window and the
 * visible progress are seen during an update.
 */
#include "OpeningWizardDriver.h"
#include "PortfolioFiles.h"

#include <DataGrid.h>
#include <DatasetTableModel.h>
#include <GridViewProxyModel.h>
#include <TfrmMain.h>

#include <Calendar.h>
#include <ErrorReporter.h>
#include <FakeWeb.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Label object names in the order LabelTexts reads them, which fixes the order every ElementsAre
// list below must follow.
const char *const kRateLabels[] = {"lblILS", "lblCAD", "lblAUD", "lblEUR", "lblGBP", "lblCHF", "lblJPY"};
// The default rate service.
const std::string kRatesOfYesterday = "https://api.frankfurter.dev/v1/2024-03-14?base=USD";
// The answer lists its rates in a different order from kRateLabels, so matching the labels shows
// each rate reaches its own currency by code.
const std::string kRatesAnswer = R"({"base":"USD","date":"2024-03-14","rates":{"AUD":1.52,"CAD":1.35,)"
                                 R"("CHF":0.88,"GBP":0.79,"ILS":3.65,"JPY":148.5,"EUR":0.92}})";

// A euro cash holding whose last price starts at 100, so a rate update can be seen changing it.
const test::Fields kEuroCash = {{"ticker", Value(std::string("EUR"))},
                                {"company_name", Value(std::string("Euro"))},
                                {"industry", Value(std::string("Cash"))},
                                {"stock_type", Value(int64_t{3})},
                                {"stocks", Value(1.0)},
                                {"price_bought", Value(100.0)},
                                {"last_price", Value(100.0)}};

// The scripted web, with a look at the program at the moment each request goes out.
class WatchedWeb final : public HttpClientFactory
{
public:
    // Called with the address before each request is forwarded; when empty, requests pass straight
    // through.
    std::function<void(const std::string &)> onRequest;
    test::FakeWeb answers;

    // Each client keeps a reference to this object, so no client may outlive it. The fixture
    // declares window after web, so the window is destroyed first.
    std::unique_ptr<HttpClient> NewClient() const override { return std::make_unique<Client>(*this); }

private:
    class Client final : public HttpClient
    {
    public:
        explicit Client(const WatchedWeb &aWeb)
            : web_(aWeb)
            , inner_(aWeb.answers.NewClient())
        {}
        // Runs the observer first, while the window is still inside its update, then forwards to a
        // client of the scripted answers.
        HttpResponse Get(const std::string &aAddress, UserAgentChoice aAgent,
                         const ProgressHandler &aProgress) override
        {
            if (web_.onRequest)
                web_.onRequest(aAddress);
            return inner_->Get(aAddress, aAgent, aProgress);
        }

    private:
        const WatchedWeb &web_;
        std::unique_ptr<HttpClient> inner_;
    };
};

class ExchangeRatesBoxTest : public ::testing::Test
{
protected:
    fs::path Data() const { return folder.Path() / "PerenniaData"; }

    // Builds a fresh main window over the temporary folders and answers the opening wizard. The
    // ASSERT only returns from Open, so a failed start-up still lets the calling test go on.
    void Open()
    {
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        test::AnswerOpeningWizard(*window);
        ASSERT_EQ(window->StartUp(), StartupSequence::Outcome::ShowWindow);
        window->show();
    }

    template<typename Widget>
    Widget *Find(const char *aName) const
    {
        // A missing widget is recorded as a failure that names it, but the null pointer is still
        // returned.
        auto *widget = window->findChild<Widget *>(QString::fromLatin1(aName));
        EXPECT_NE(widget, nullptr) << aName;
        return widget;
    }

    std::vector<std::string> LabelTexts() const
    {
        std::vector<std::string> texts;
        for (const char *name : kRateLabels)
            texts.push_back(Find<QLabel>(name)->text().toStdString());
        return texts;
    }

    // Locate moves the holdings cursor to the row with both the EUR ticker and the Euro name, and
    // the price is then read from that current row.
    double EuroCashValue() const
    {
        Dataset &holdings = window->Work().cds;
        EXPECT_TRUE(holdings.Locate({"ticker", "company_name"},
                                    {Value(std::string("EUR")), Value(std::string("Euro"))}));
        return holdings.AsFloat("last_price");
    }

    // Walks the proxy's rows, so it reads the text as the grid displays it. It returns an empty
    // string when no row has the EUR ticker.
    QString ShownEuroLastPrice() const
    {
        const DataGrid &grid = window->MyAssetsGrid();
        const int ticker = grid.Model().ColumnOfField("ticker");
        const int price = grid.Model().ColumnOfField("last_price");
        for (int row = 0; row < grid.Proxy().rowCount(); ++row) {
            if (grid.Proxy().index(row, ticker).data().toString() == QStringLiteral("EUR"))
                return grid.Proxy().index(row, price).data().toString();
        }
        return {};
    }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    WatchedWeb web;
    // The fixed clock makes the requested rate day and the date in the progress text the same on
    // every run.
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 10)};
    std::unique_ptr<TfrmMain> window;
};

TEST_F(ExchangeRatesBoxTest, UpdateNowFillsTheLabelsAndRefreshesTheEuroCash)
{
    test::WritePortfolio(Data(), "Income", {kEuroCash}, {});
    // The service does not answer at start-up, so the labels keep their first texts.
    Open();
    EXPECT_THAT(LabelTexts(), ElementsAre("1.00 USD = <NA> ILS", "1.00 USD = <NA> CAD", "1.00 USD = <NA> AUD",
                                          "1.00 USD = <NA> EUR", "1.00 USD = <NA> GBP", "1.00 USD = <NA> CHF",
                                          "1.00 USD = <NA> JPY"));
    EXPECT_DOUBLE_EQ(EuroCashValue(), 100);
    const QString shownBefore = ShownEuroLastPrice();

    web.answers.Answer(kRatesOfYesterday, kRatesAnswer);
    std::vector<std::pair<bool, bool>> enabledAndProgress;
    // Records, at the moment each request leaves, whether the window is enabled and whether
    // progress is showing.
    web.onRequest = [&](const std::string &) {
        enabledAndProgress.emplace_back(window->isEnabled(), interaction.progressVisible);
    };
    // Cleared so that only texts raised by the click are compared below.
    interaction.progressTexts.clear();
    Find<QPushButton>("btnUpdateExchangeRates")->click();

    // Exactly one request is made, while the window is disabled and progress is visible.
    EXPECT_THAT(enabledAndProgress, ElementsAre(std::pair{false, true}));
    // An empty first progress text, then the updating text carrying the requested day.
    EXPECT_THAT(interaction.progressTexts, ElementsAre("", "Updating exchange rates (14/03/2024)..."));
    EXPECT_FALSE(interaction.progressVisible);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_THAT(LabelTexts(),
                ElementsAre("1.00 USD = 3.65000 ILS", "1.00 USD = 1.35000 CAD", "1.00 USD = 1.52000 AUD",
                            "1.00 USD = 0.92000 EUR", "1.00 USD = 0.79000 GBP", "1.00 USD = 0.88000 CHF",
                            "1.00 USD = 148.50000 JPY"));
    // 92 is the starting price of 100 times the answer's EUR rate of 0.92.
    EXPECT_DOUBLE_EQ(EuroCashValue(), 92);
    EXPECT_NE(ShownEuroLastPrice(), shownBefore);
    EXPECT_THAT(ShownEuroLastPrice().toStdString(), ::testing::HasSubstr("92.00"));
    // A successful update files nothing with the error reporter.
    EXPECT_TRUE(window->Reporter().Reports().empty());
}

TEST_F(ExchangeRatesBoxTest, AnErrorPageEnablesTheWindowAgainAndGoesToTheErrorReport)
{
    test::WritePortfolio(Data(), "Income", {kEuroCash}, {});
    // The Fixer reader takes an answer without the rates it needs for a conversion error.
    GlobalSettings(Data(), folder.Path()).SetRateService("Fixer");
    Open();
    // An answer with no rates at all, so the reader fails on a missing rate and the failure goes
    // to the reporter.
    web.answers.Answer("http://api.fixer.io/2024-03-14?base=USD",
                       R"({"success":false,"error":{"code":101}})");
    // A scripted answer queued for a prompt raised while the error is handled.
    interaction.promptAnswers = {std::string("dana@mail.com")};
    Find<QPushButton>("btnUpdateExchangeRates")->click();

    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(interaction.progressVisible);
    ASSERT_EQ(window->Reporter().Reports().size(), 1u);
    EXPECT_EQ(window->Reporter().Reports().front().message,
              "The exchange-rate answer for 2024-03-14 has no rate for AUD");
    // The failed update leaves the labels and the cash price as they were.
    EXPECT_EQ(Find<QLabel>("lblEUR")->text(), QStringLiteral("1.00 USD = <NA> EUR"));
    EXPECT_DOUBLE_EQ(EuroCashValue(), 100);
}

TEST_F(ExchangeRatesBoxTest, TheSwitchWritesTheSettingAtOnceAndTheNextStartFollowsIt)
{
    Open();
    auto *box = Find<QCheckBox>("cbAutoUpdateExchangeRate");
    EXPECT_TRUE(box->isChecked());
    // The switch is on after start-up, so the window made one rate request.
    EXPECT_THAT(web.answers.Requests(), ElementsAre(kRatesOfYesterday));

    // Turning the switch off is written to the global settings at once, as a fresh reader sees.
    box->click();
    EXPECT_FALSE(GlobalSettings(Data(), folder.Path()).AutoUpdateExchangeRate());

    // Nothing is written while the settings are being loaded into the editors.
    window->Work().LoadingSettings = true;
    // This click checks the box again, but because LoadingSettings is set the handler writes
    // nothing, and the stored value stays off.
    box->click();
    window->Work().LoadingSettings = false;
    EXPECT_FALSE(GlobalSettings(Data(), folder.Path()).AutoUpdateExchangeRate());

    // The new window reads the stored off value. The fake web's request log carries over because
    // web is a fixture member.
    window.reset();
    Open();
    EXPECT_FALSE(Find<QCheckBox>("cbAutoUpdateExchangeRate")->isChecked());
    EXPECT_EQ(web.answers.Requests().size(), 1u) << "no update at the second start";
}

} // namespace
} // namespace perennia
