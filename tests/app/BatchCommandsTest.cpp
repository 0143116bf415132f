/*
 * Drives the main window end to end over a temporary data folder, a fixed clock, scripted user
 * answers and a fake web, to check the batch commands that download prices, dividends and
 * histories. Each test writes portfolio files first. Open then points every source at the fake
 * web, picks the services whose pages the fake serves, builds the window and runs its start-up.
 * Tests trigger menu entries or batch commands and poll WaitForTheBatch until the engine is idle;
 * delayed web answers keep a batch running, so a second command can be seen being refused. The
 * last two tests check the pure helpers that plan a command and choose the page to refresh after a
 * batch.
 */
#include "OpeningWizardDriver.h"
#include "PortfolioFiles.h"

#include <DataGrid.h>
#include <OverviewPageWidget.h>
#include <SettingsPage.h>
#include <TfrmMain.h>

#include <BatchCommands.h>
#include <BatchEngine.h>
#include <Calendar.h>
#include <FakeWeb.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <AtomicFile.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// One holdings row of ten shares with a last price of 12, so a price update shows as a change.
test::Fields Holding(const std::string &aTicker)
{
    return {{"ticker", Value(aTicker)},
            {"industry", Value(std::string("Consumer Defensive"))},
            {"stock_type", Value(int64_t{0})},
            {"stocks", Value(10.0)},
            {"last_price", Value(12.0)}};
}

// The main window over a portfolio of KO and PG whose prices the fake web knows.
class BatchCommandsTest : public ::testing::Test
{
protected:
    // The data folder lives inside the temporary folder, whose path the window also receives as
    // its second argument.
    fs::path Data() const { return folder.Path() / "PerenniaData"; }

    void Open()
    {
        // The settings are written before the window is built below, so it starts with them.
        GlobalSettings settings(Data(), folder.Path());
        // Every source's address points at the fake web's base, so each request a batch makes is
        // answered or recorded by the fake.
        for (size_t i = 0; i < kSourceCount; ++i)
            settings.SetSourceAddress(InfoOf(static_cast<Source>(i)).settingKey, test::FakeWeb::kBase);
        // The pages served below are those of the classic services.
        settings.SetRateService("Fixer");
        settings.SetPriceService("GoogleFinance");
        settings.SetDividendService("Classic");
        // The window receives the clock, interaction and web, so these must outlive it; they are
        // declared before window, so they are destroyed after it.
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        test::AnswerOpeningWizard(*window);
        // An ASSERT inside a void helper only returns from Open; the calling test carries on, so a
        // failed start-up also shows up as later failures.
        ASSERT_EQ(window->StartUp(), StartupSequence::Outcome::ShowWindow);
    }
    void Price(const std::string &aTicker, const std::string &aPrice, int aDelay = 0)
    {
        // Serves a NYSE ticker's price page quoting the price in USD; a delay holds the answer
        // back so that a batch can be caught while it is still running.
        web.Answer(std::string(test::FakeWeb::kBase) + "/finance?q=NYSE:" + aTicker,
                   "<meta itemprop=\"price\" content=\"" + aPrice + "\" /> Currency in USD",
                   std::chrono::milliseconds(aDelay));
    }
    double LastPrice(const std::string &aTicker)
    {
        // Moves the holdings cursor to the ticker; a missing ticker fails the EXPECT but still
        // reads whatever row is current.
        Dataset &holdings = window->Work().cds;
        EXPECT_TRUE(holdings.Locate("ticker", Value(aTicker))) << aTicker;
        return holdings.AsFloat("last_price");
    }
    QToolButton *Processing() const
    {
        // The navigation bar's Processing button is visible while a batch runs and hidden when it
        // ends.
        return window->findChild<QToolButton *>(QStringLiteral("dxNavBar1Processing"));
    }
    void WaitForTheBatch()
    {
        // Pumps the Qt event loop so that the batch's results reach the window, for at most ten
        // seconds; the ASSERT then fails rather than letting a stuck batch hang the test.
        QElapsedTimer timer;
        timer.start();
        while (window->Batch().Processing() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(window->Batch().Processing());
    }

    test::TempFolder folder;
    // Start-up and updates stamp their times from this fixed clock, which is why the last-update
    // label can be compared exactly.
    test::FixedClock clock{MakeDateTime(test::D(2024, 5, 6), 9, 30)};
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(BatchCommandsTest, TheStartUpUpdatesThePricesOfEveryPortfolio)
{
    test::WritePortfolio(Data(), "Income", {Holding("KO"), Holding("PG")}, {});
    Price("KO", "61.25");
    Price("PG", "140.50");
    // No WaitForTheBatch follows: the start-up update has finished by the time Open returns.
    Open();

    EXPECT_EQ(LastPrice("KO"), 61.25);
    EXPECT_EQ(LastPrice("PG"), 140.5);
    EXPECT_TRUE(Processing()->isHidden());
    auto *label = window->findChild<QLabel *>(QStringLiteral("lblLastPriceUpdate"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Last updated at 06/05/2024 09:30:00"));
}

TEST_F(BatchCommandsTest, UpdateNowShowsProcessingUntilTheMergeAndRefusesASecondBatch)
{
    test::WritePortfolio(Data(), "Income", {Holding("KO"), Holding("PG")}, {});
    // Turning both automatic updates off keeps start-up from running a batch, so the label still
    // reads N/A.
    PortfolioSettings(Data() / "Income").SetAutoUpdatePortfolioPrice(false);
    PortfolioSettings(Data() / "Income").SetAutoUpdateDiv(false);
    Open();
    auto *label = window->findChild<QLabel *>(QStringLiteral("lblLastPriceUpdate"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Last updated at N/A"));
    // The 300 ms delay keeps the batch running while the second command arrives.
    Price("KO", "61.25", 300);
    Price("PG", "140.50", 300);

    window->StartBatchCommand(static_cast<int>(BatchCommand::UpdatePricesNow));
    EXPECT_FALSE(Processing()->isHidden());
    EXPECT_TRUE(Processing()->text().startsWith(QStringLiteral("Processing")));
    // A command given while a batch is processing is refused with a message.
    window->StartBatchCommand(static_cast<int>(BatchCommand::ScreenerPriceDividends));
    EXPECT_THAT(interaction.messages, ElementsAre("Wait for the current process to end"));
    WaitForTheBatch();

    EXPECT_TRUE(Processing()->isHidden());
    EXPECT_EQ(LastPrice("KO"), 61.25);
    EXPECT_EQ(LastPrice("PG"), 140.5);
    // The label is stamped only once the batch has merged its prices.
    EXPECT_EQ(label->text(), QStringLiteral("Last updated at 06/05/2024 09:30:00"));
}

TEST_F(BatchCommandsTest, TheStartUpBatchesFindTheTelAvivSecurityNumbersOfTheDataFoldersTable)
{
    test::WritePortfolio(Data(), "Income",
                         {{{"ticker", Value(std::string("TLV:TEVA"))},
                           {"industry", Value(std::string("Israeli Stock"))},
                           {"stock_type", Value(int64_t{1})},
                           {"stocks", Value(10.0)}}},
                         {});
    // Price updates are off and dividends on, so the dividend batch is the only one at start-up.
    PortfolioSettings(Data() / "Income").SetAutoUpdatePortfolioPrice(false);
    PortfolioSettings(Data() / "Income").SetAutoUpdateDiv(true);
    // The data folder's securities table maps the google_code of the holding to the stock_code
    // number that the trading site is asked for.
    WriteFileAtomically(Data() / "TelAvivSecurities.csv",
                        "ID,stock_name,stock_code,google_code,stock_full_name\n1,טבע,629014,TLV:TEVA,טבע\n");
    Open();

    const std::vector<std::string> requests = web.Requests();
    // Looks for a trading-site request that carries that number as its inp_pid parameter.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string &aAddress) {
        return aAddress.find("stockdetails.aspx") != std::string::npos
               && aAddress.find("inp_pid=629014&") != std::string::npos;
    })) << "the start-up dividend batch asked the trading site for security 629014";
}

// The menus' batch commands over a portfolio whose start-up runs no batch.
class MenuCommandsTest : public BatchCommandsTest
{
protected:
    void OpenQuietly()
    {
        // One holding and no automatic updates, so each menu test starts with an idle batch
        // engine.
        test::WritePortfolio(Data(), "Income", {Holding("KO")}, {});
        PortfolioSettings(Data() / "Income").SetAutoUpdatePortfolioPrice(false);
        PortfolioSettings(Data() / "Income").SetAutoUpdateDiv(false);
        Open();
    }
    QMenu *Menu(const char *aName) const
    {
        // Menus are found by object name, and a missing one fails the check.
        auto *menu = window->findChild<QMenu *>(QString::fromLatin1(aName));
        EXPECT_NE(menu, nullptr) << aName;
        return menu;
    }
    QAction *Entry(QMenu *aMenu, const QString &aCaption) const
    {
        // Searches the menu's actions by caption; a miss records a failure and returns null
        // without stopping the test.
        for (QAction *action : aMenu->findChildren<QAction *>())
            if (action->text() == aCaption)
                return action;
        ADD_FAILURE() << aCaption.toStdString();
        return nullptr;
    }
    std::vector<std::pair<std::string, double>> History(const std::string &aTicker)
    {
        // Walks the whole history dataset, leaving the cursor at its end, and returns one ticker's
        // rows as sorted pairs of ISO ex-day and amount, so comparisons do not depend on dataset
        // order.
        std::vector<std::pair<std::string, double>> rows;
        Dataset &history = window->Work().cdsDividendHistory;
        for (history.First(); !history.Eof(); history.Next())
            if (history.AsString("ticker") == aTicker)
                rows.emplace_back(FormatIsoDate(history.AsDate("ex_day")), history.AsFloat("amount"));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void ServeFixture(const std::string &aPath, const std::string &aFixture)
    {
        // Serves a saved page from the test fixtures folder at the given path of the fake web.
        web.Answer(std::string(test::FakeWeb::kBase) + aPath,
                   ReadWholeFile(fs::path(PERENNIA_TEST_FIXTURES) / "web" / aFixture));
    }
};

TEST_F(MenuCommandsTest, TheScreenerMenuOpensOnlyOverAListWithRows)
{
    OpenQuietly();
    window->ShowPanel(TfrmMain::Panel::List);
    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnScreenerMenu"));
    ASSERT_NE(button, nullptr);
    QMenu *menu = Menu("pmScreener");
    ASSERT_EQ(window->Work().cdsScreener.RecordCount(), 0u);

    // With no rows, the button only shows a message and leaves the menu closed.
    button->click();
    EXPECT_THAT(interaction.messages, ElementsAre("First add at least one stock to the screener"));
    EXPECT_FALSE(menu->isVisible());

    test::Add(window->Work().cdsScreener, {{"ticker", Value(std::string("KO"))}});
    button->click();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(interaction.messages.size(), 1u);
    menu->close();

    // A find text that matches no ticker hides every row, and the button then behaves as for an
    // empty list, adding a second message.
    window->ScreenerView().SetFindFields({"ticker"});
    window->ScreenerView().SetFindText("zzz");
    button->click();
    EXPECT_FALSE(menu->isVisible()) << "rows hidden by the find text count as none";
    EXPECT_EQ(interaction.messages.size(), 2u);
}

TEST_F(MenuCommandsTest, ImportingAListAddsTheSymbolsFoundToTheScreenerThroughABatch)
{
    OpenQuietly();
    const fs::path list = folder.Path() / "symbols.txt";
    // The lower-case mcd is looked up as MCD; only MCD has a page served, so XYZQ is not found.
    WriteFileAtomically(list, "mcd\nxyzq\n");
    ServeFixture("/finance?q=NYSE:MCD", "google/info-MCD.html");
    // The scripted file dialog returns this path.
    interaction.fileChoices = {list.string()};

    Entry(Menu("pmScreener"), QStringLiteral("Import list of symbols (not CSV)"))->trigger();
    EXPECT_FALSE(Processing()->isHidden()) << "the batch of the imported symbols runs";
    WaitForTheBatch();

    Dataset &screener = window->Work().cdsScreener;
    ASSERT_EQ(screener.RecordCount(), 1u) << "XYZQ was not found";
    screener.First();
    EXPECT_EQ(screener.AsString("ticker"), "MCD");
    EXPECT_EQ(screener.AsString("company_name"), "McDonald's Corp");
    EXPECT_EQ(screener.AsString("industry"), "Hotels & Restaurants");
    // Symbols added by the import are marked manual.
    EXPECT_TRUE(screener.AsBoolean("manual"));
    EXPECT_TRUE(Processing()->isHidden());
    EXPECT_GT(web.CountOf(std::string(test::FakeWeb::kBase) + "/dividend/MCD"), 0)
        << "the financial-info batch asked for the dividend figures";
    // A symbol that is not found raises no message.
    EXPECT_TRUE(interaction.messages.empty());
}

TEST_F(MenuCommandsTest, TheImportExportFilterMenuFiltersCopiesAndImportsTheList)
{
    OpenQuietly();
    Dataset &screener = window->Work().cdsScreener;
    for (const char *ticker : {"KO", "PEP", "T"})
        test::Add(screener, {{"ticker", Value(std::string(ticker))}});
    QMenu *menu = Menu("pmImportExportFilter");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Import/Export/Filter"));

    // The clipboard filter splits on commas and spaces and ignores case; xyz matches no row, which
    // leaves KO and PEP.
    interaction.clipboard = "ko, pep xyz";
    Entry(menu, QStringLiteral("Filter list of symbols from clipboard (CSV)"))->trigger();
    EXPECT_EQ(window->ScreenerView().ShownRows(screener).size(), 2u);
    // rfind with position 0 returning 0 means the caption starts with that prefix.
    EXPECT_EQ(window->ScreenerView().FilterCaption().rfind("Symbols filter ", 0), 0u);
    // The bar under the list names the filter and takes it away again.
    QWidget *bar = window->ScreenerGrid().FilterStrip();
    window->ShowPanel(TfrmMain::Panel::List);
    EXPECT_TRUE(bar->isVisibleTo(window.get()));
    auto *active = bar->findChild<QCheckBox *>(QStringLiteral("cbFilterActive"));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->text().toStdString(), window->ScreenerView().FilterCaption());
    // Unticking the checkbox switches the filter off without clearing it; ticking it again brings
    // it back for the copy below.
    active->click();
    EXPECT_EQ(window->ScreenerView().ShownRows(screener).size(), 3u) << "switched off";
    active->click();
    Entry(menu, QStringLiteral("Copy listed symbols to clipboard (not CSV)"))->trigger();
    // The copy joins the shown tickers with CRLF, in list order.
    EXPECT_EQ(interaction.clipboard, "KO\r\nPEP");
    EXPECT_THAT(interaction.messages, ElementsAre("Listed symbols were copied to the clipboard"));
    // Clearing empties the filter and hides the strip.
    bar->findChild<QPushButton *>(QStringLiteral("btnClearFilter"))->click();
    EXPECT_TRUE(window->ScreenerView().Filter().IsEmpty());
    EXPECT_FALSE(bar->isVisibleTo(window.get()));

    // No address is set for the list, so the automatic import takes the file chosen.
    const fs::path list = folder.Path() / "Screener.csv";
    // VZ is the second field of the file's only data row; the title, blank and trailing lines
    // around it are not read as stocks.
    WriteFileAtomically(list, "Dividend Champions\n\n\n\n\nVerizon,VZ,Telecom,150,19,6.1%\nAverages for\n");
    interaction.fileChoices = {list.string()};
    interaction.messages.clear();
    // With no address, the download fails with the first message and the chosen file is imported;
    // KO, PEP and T are not in it, so all three are marked as removed.
    Entry(menu, QStringLiteral("Import Corvin screener (Automatic processing)"))->trigger();
    ASSERT_EQ(interaction.messages.size(), 2u);
    EXPECT_EQ(interaction.messages[0].rfind("Corvin's list cannot be downloaded", 0), 0u);
    EXPECT_EQ(interaction.messages[1],
              "The list was imported: 1 stocks read, 1 added, 0 updated, 3 marked as "
              "removed from the list");
    EXPECT_TRUE(screener.Locate("ticker", Value(std::string("VZ"))));
    // Reloads the saved screener file to check that the import reached disk, with all four rows,
    // the removed ones included.
    auto saved = MakeDataset("cdsScreener");
    LoadDataSetFile(window->Work().FileOf(screener), *saved);
    EXPECT_EQ(saved->RecordCount(), 4u);
}

TEST_F(MenuCommandsTest, ReDownloadReplacesTheHistoryOfTheCurrentRowAndRefreshesTheShownPage)
{
    // KO holds one stale row, and PG a row that must survive KO's re-download.
    test::WriteDividendHistory(Data(), {{{"ticker", Value(std::string("KO"))},
                                         {"ex_day", Value(test::D(2019, 1, 2))},
                                         {"pay_day", Value(test::D(2019, 1, 20))},
                                         {"amount", Value(9.99)}},
                                        {{"ticker", Value(std::string("PG"))},
                                         {"ex_day", Value(test::D(2021, 4, 22))},
                                         {"pay_day", Value(test::D(2021, 5, 17))},
                                         {"amount", Value(0.79)}}});
    OpenQuietly();
    test::Add(window->Work().cdsScreener, {{"ticker", Value(std::string("KO"))}});
    ServeFixture("/dividend/KO", "guru/KO.html");
    std::vector<int> refreshed;
    // Records each page number the window asks to refresh.
    window->SetPageRefresh([&](int aPage) { refreshed.push_back(aPage); });
    // Page 2 is the page that History batches refresh when it is shown.
    window->ShowStartPage(2);
    ASSERT_TRUE(window->Work().cdsDividendHistory.Locate("ticker", Value(std::string("KO"))));

    // The first confirmation is answered No and the second Yes.
    interaction.answers = {false, true};
    QAction *redownload
        = Entry(Menu("pmHoldings"), QStringLiteral("Delete and re-download history for selected stock"));
    redownload->trigger();
    // After No, nothing runs and KO still has its one row.
    EXPECT_TRUE(Processing()->isHidden()) << "No leaves everything";
    EXPECT_EQ(History("KO").size(), 1u);
    redownload->trigger();
    WaitForTheBatch();

    EXPECT_THAT(interaction.questions, ElementsAre("Clear and re-download dividend history for KO?",
                                                   "Clear and re-download dividend history for KO?"));
    using Row = std::pair<std::string, double>;
    // The re-download replaced the stale row with the fixture's two payments, and PG's row was
    // kept.
    EXPECT_THAT(History("KO"), ElementsAre(Row{"2020-11-30", 0.41}, Row{"2021-03-12", 0.41}));
    EXPECT_THAT(History("PG"), ElementsAre(Row{"2021-04-22", 0.79}));
    EXPECT_THAT(refreshed, ElementsAre(2, 2)) << "at once, and when the batch has merged";
}

TEST_F(MenuCommandsTest, TheScreenerReDownloadsItsCurrentRowAndOnlyOneBatchRunsAtATime)
{
    OpenQuietly();
    Dataset &screener = window->Work().cdsScreener;
    test::Add(screener, {{"ticker", Value(std::string("PG"))}});
    test::Add(screener, {{"ticker", Value(std::string("KO"))}});
    ASSERT_TRUE(screener.Locate("ticker", Value(std::string("KO"))));
    // KO's page answers late, so the second trigger and the CSV import arrive while the batch is
    // running.
    web.Answer(std::string(test::FakeWeb::kBase) + "/dividend/KO",
               ReadWholeFile(fs::path(PERENNIA_TEST_FIXTURES) / "web/guru/KO.html"),
               std::chrono::milliseconds(300));
    // Only one Yes is scripted, because the refused second trigger never asks.
    interaction.answers = {true};
    QAction *redownload
        = Entry(Menu("pmScreener"), QStringLiteral("Delete and re-download history for selected stock"));

    redownload->trigger();
    EXPECT_FALSE(Processing()->isHidden());
    redownload->trigger();
    Entry(Menu("pmScreener"), QStringLiteral("Import a CSV list of symbols"))->trigger();
    EXPECT_THAT(interaction.messages,
                ElementsAre("Wait for the current process to end", "Wait for the current process to end"));
    WaitForTheBatch();

    EXPECT_THAT(interaction.questions, ElementsAre("Clear and re-download dividend history for KO?"));
    EXPECT_EQ(History("KO").size(), 2u);
    // Only the current row, KO, is fetched; PG's page is never requested.
    EXPECT_EQ(web.CountOf(std::string(test::FakeWeb::kBase) + "/dividend/PG"), 0);
}

TEST_F(MenuCommandsTest, ReCheckDownloadsEachWarnedHistoryInTurnWithoutAskingAndRebuildsTheOverview)
{
    test::WriteDividendHistory(Data(), {{{"ticker", Value(std::string("KO"))},
                                         {"ex_day", Value(test::D(2019, 1, 2))},
                                         {"pay_day", Value(test::D(2019, 1, 20))},
                                         {"amount", Value(9.99)}},
                                        {{"ticker", Value(std::string("PG"))},
                                         {"ex_day", Value(test::D(2019, 4, 22))},
                                         {"pay_day", Value(test::D(2019, 5, 17))},
                                         {"amount", Value(9.99)}}});
    OpenQuietly();
    test::Add(window->Work().cdsScreener, {{"ticker", Value(std::string("KO"))}});
    test::Add(window->Work().cdsScreener, {{"ticker", Value(std::string("PG"))}});
    ServeFixture("/dividend/KO", "guru/KO.html");
    // Both tickers are served the same KO page, so both histories end up equal.
    ServeFixture("/dividend/PG", "guru/KO.html");
    auto *overview = window->findChild<OverviewPageWidget *>();
    ASSERT_NE(overview, nullptr);

    // Emitting the overview's signal starts the recheck round as the overview page would.
    emit overview->RecheckRequested({QStringLiteral("KO"), QStringLiteral("PG")});

    // No polling follows, because the histories are already replaced when emit returns.
    EXPECT_FALSE(window->Batch().Processing()) << "the round waits for each batch";
    EXPECT_TRUE(interaction.questions.empty());
    EXPECT_TRUE(interaction.messages.empty());
    using Row = std::pair<std::string, double>;
    EXPECT_THAT(History("KO"), ElementsAre(Row{"2020-11-30", 0.41}, Row{"2021-03-12", 0.41}));
    EXPECT_THAT(History("PG"), ElementsAre(Row{"2020-11-30", 0.41}, Row{"2021-03-12", 0.41}));
}

TEST(BatchPageRefresh, FollowsTheModeAndTheShownPage)
{
    struct Case
    {
        BatchMode mode;
        int shownPage;
        bool screenerShown;
        bool startingUp;
        std::optional<int> refreshed;
    };
    // Price and dividend batches refresh page 0 only when it is shown, the screener is hidden and
    // start-up is over; History batches refresh a shown page 2 even during start-up with the
    // screener shown; financial-info batches refresh nothing.
    const Case cases[] = {
        {BatchMode::Prices, 0, false, false, 0},
        {BatchMode::Dividends, 0, false, false, 0},
        {BatchMode::PricesAndDividends, 0, false, false, 0},
        {BatchMode::Prices, 0, true, false, std::nullopt},
        {BatchMode::Prices, 0, false, true, std::nullopt},
        {BatchMode::Prices, 2, false, false, std::nullopt},
        {BatchMode::History, 2, false, false, 2},
        {BatchMode::History, 2, true, true, 2},
        {BatchMode::History, 0, false, false, std::nullopt},
        {BatchMode::FinancialInfo, 0, false, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageToRefreshAfterBatch(c.mode, c.shownPage, c.screenerShown, c.startingUp), c.refreshed)
            << static_cast<int>(c.mode) << " page " << c.shownPage << " screener " << c.screenerShown
            << " starting " << c.startingUp;
}

TEST(BatchCommandPlans, NameTheListAndModeOfEachCommand)
{
    struct Case
    {
        BatchCommand command;
        bool screener;
        BatchMode mode;
        bool clearFind;
    };
    // Only the four portfolio commands that fetch prices, dividends or history clear the find
    // text; the combined price-and-dividend commands and the screener's financial-info command
    // keep it.
    const Case cases[] = {
        {BatchCommand::UpdatePricesNow, false, BatchMode::Prices, true},
        {BatchCommand::UpdateDividends, false, BatchMode::Dividends, true},
        {BatchCommand::RetrieveHistory, false, BatchMode::History, true},
        {BatchCommand::DownloadPortfolioHistory, false, BatchMode::History, true},
        {BatchCommand::UpdatePriceDividends, false, BatchMode::PricesAndDividends, false},
        {BatchCommand::ScreenerPriceDividends, true, BatchMode::PricesAndDividends, false},
        {BatchCommand::ScreenerFinancialInfo, true, BatchMode::FinancialInfo, false},
    };
    for (const Case &c : cases) {
        const BatchCommandPlan plan = PlanOf(c.command);
        EXPECT_EQ(plan.screener, c.screener) << static_cast<int>(c.command);
        EXPECT_EQ(plan.mode, c.mode) << static_cast<int>(c.command);
        EXPECT_EQ(plan.clearFindText, c.clearFind) << static_cast<int>(c.command);
        // Only the screener's financial-info command adds the portfolio's symbols to its list.
        EXPECT_EQ(plan.withPortfolioSymbols, c.command == BatchCommand::ScreenerFinancialInfo);
    }
}

} // namespace
} // namespace perennia
