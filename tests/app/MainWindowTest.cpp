/*
 * Starts the whole main window on temporary data folders and checks what a person meets. That
 * covers the files a fresh folder gets, the screener's bands and hidden columns, the navigation
 * pane, the market clock, the site links and the update check. It also covers the page shown at
 * start and on each switch, and the layouts and window position kept between runs. Open builds a
 * TfrmMain over a fixed clock, scripted interaction and fake web, answers the opening wizard and
 * keeps StartUp's outcome for the test to judge. Tests about what outlives a run open a window in
 * an inner scope, let it be destroyed, then open another on the same folder. The last tests cover
 * the single-instance rule and command-line parsing without any window.
 */
#include "OpeningWizardDriver.h"
#include <DataGrid.h>
#include <DatasetTableModel.h>
#include <GridViewProxyModel.h>
#include <NavigationPane.h>
#include <PaymentMatrixPage.h>
#include <ProgramEntry.h>
#include <RoiPageWidget.h>
#include <TfrmMain.h>
#include <WindowPlacement.h>

#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <FakeWeb.h>
#include <InstanceLock.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class MainWindowTest : public ::testing::Test
{
protected:
    fs::path Data() const { return folder.Path() / "PerenniaData"; }

    // Unlike the editors' fixture, this one neither shows the window nor fails on the outcome. The
    // outcome goes into the field so each test decides.
    std::unique_ptr<TfrmMain> Open()
    {
        auto window
            = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        test::AnswerOpeningWizard(*window);
        outcome = window->StartUp();
        return window;
    }

    // Turns navigation entries into their button texts, with "-" for any entry that is not a
    // QToolButton.
    static std::vector<std::string> Texts(const std::vector<QWidget *> &aEntries)
    {
        std::vector<std::string> texts;
        for (QWidget *entry : aEntries) {
            const auto *link = qobject_cast<QToolButton *>(entry);
            texts.push_back(link == nullptr ? "-" : link->text().toStdString());
        }
        return texts;
    }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    // 21:30 on a fixed day: evening, and after the Eastern trading day. The greeting and clock
    // checks rely on this.
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 21, 30)};
    // Holds EndApplication until Open records the real outcome.
    StartupSequence::Outcome outcome = StartupSequence::Outcome::EndApplication;
};

TEST_F(MainWindowTest, AFreshDataFolderStartsAndShowsTheScreenerColumnsInTheirBands)
{
    auto window = Open();
    EXPECT_EQ(outcome, StartupSequence::Outcome::ShowWindow);
    // A fresh data folder gets its Settings.ini, ERHistory.bin and Portfolio folder during
    // startup.
    EXPECT_TRUE(fs::exists(Data() / "Settings.ini"));
    EXPECT_TRUE(fs::exists(Data() / "ERHistory.bin"));
    EXPECT_TRUE(fs::is_directory(Data() / "Portfolio"));

    const DataGrid &screener = window->ScreenerGrid();
    using Band = std::pair<std::string, std::vector<std::string>>;
    // Bands and their captions are compared in shown order, so a moved, added or hidden column
    // breaks the match.
    EXPECT_THAT(screener.ShownBands(),
                ElementsAre(Band{"Main",
                                 {"Shares", "Last Price", "Company", "Symbol", "Div Yield", "Div Frequency",
                                  "Latest Div", "Div Date"}},
                            Band{"Additional Information",
                                 {"Sector", "Capital (B)", "Years", "DGR 1y", "DGR 3y", "DGR 5y", "DGR 10y",
                                  "Payout Ratio", "Price/Earning", "ROE", "Past 5y", "Estimate 5y",
                                  "Debt/Equity", "Price/Book", "FPE", "Beta", "52w High", "52w Low"}}));
    // The Main band's 257 pixels grow to what its captions need to be read whole.
    EXPECT_GT(screener.FrozenWidth(), 257);
    const QHeaderView *header = screener.Table()->horizontalHeader();
    // Both fields exist as model columns but are hidden in the header.
    for (const char *field : {"removed", "coloring"}) {
        const int column = screener.Model().ColumnOfField(field);
        ASSERT_GE(column, 0) << field;
        EXPECT_TRUE(header->isSectionHidden(column)) << field;
    }
    EXPECT_EQ(screener.Model().ColumnOfField("notes"), -1); // the preview line, not a column
    EXPECT_EQ(screener.Model().headerData(screener.Model().ColumnOfField("last_price"), Qt::Horizontal,
                                          Qt::ToolTipRole),
              QStringLiteral("Share Price: Last known price of this stock"));
    // With no stocks imported, the first footer text counts zero companies.
    EXPECT_THAT(screener.FooterTexts().front(), ::testing::HasSubstr("0 Companies"));

    // The navigation pane: five groups and the fixed links of the "Portfolios" group.
    NavigationPane &pane = window->Navigation();
    std::vector<std::string> groups;
    for (QWidget *group : pane.Groups())
        groups.push_back(pane.GroupCaption(group).toStdString());
    EXPECT_THAT(groups, ElementsAre("About", "Portfolios", "Screeners", "Financial", "Contact"));
    // "&&" is Qt's escape for a literal ampersand in a button text.
    EXPECT_THAT(
        Texts(pane.Entries(pane.Groups()[1])),
        ElementsAre("Processing...", "Add New...", "Tools && Settings", "-", "All Portfolios", "Portfolio"));
    EXPECT_THAT(Texts(pane.Entries(pane.Groups()[3])),
                ElementsAre("Yahoo Finance", "Finviz", "Google Finance", "Seekingalpha", "Dividata",
                            "Gurufocus", "Spreadsheet"));
    // The processing link exists at start, but it is hidden and disabled.
    auto *processing = window->findChild<QToolButton *>(QStringLiteral("dxNavBar1Processing"));
    ASSERT_NE(processing, nullptr);
    EXPECT_TRUE(processing->isHidden());
    EXPECT_FALSE(processing->isEnabled());
    EXPECT_TRUE(window->findChild<QToolButton *>(QStringLiteral("lnkAllPortfolios"))->isHidden());

    // The start page: the overview of the current portfolio, with the greeting of the hour.
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::Portfolio);
    EXPECT_EQ(window->Dashboard().count(), 10);
    // At 21:30 the greeting is the evening one, and it names the current portfolio.
    EXPECT_EQ(window->Greeting(), QStringLiteral("Good evening , you are now viewing Portfolio"));
}

TEST_F(MainWindowTest, TheTopBarShowsTheMarketClockAndTheSiteLinksOpenTheSymbolsPage)
{
    // Friday 2024-03-15 21:30 UTC is 17:30 Eastern daylight time: Monday's opening is 64 hours away.
    auto window = Open();
    // Returns a label's text, or "(none)" so that a missing label fails the comparison instead of
    // crashing.
    const auto text = [&window](const char *aName) {
        auto *label = window->findChild<QLabel *>(QString::fromLatin1(aName));
        return label == nullptr ? std::string("(none)") : label->text().toStdString();
    };
    EXPECT_EQ(text("lblLocalTime"), "21:30");
    EXPECT_EQ(text("lblEasternTime"), "17:30");
    EXPECT_EQ(text("lblTradingStart"), "Trading will start in");
    EXPECT_EQ(text("lblCountdown"), "64:01");

    // At the smallest size the window takes, the clock's labels still show their longest texts whole.
    window->resize(window->minimumSizeHint());
    window->show();
    QApplication::processEvents();
    for (const char *name :
         {"lblLocal", "lblLocalTime", "lblEDT", "lblEasternTime", "lblTradingStart", "lblCountdown"}) {
        auto *label = window->findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        // The trading label is also measured against "Trading will end in"; the other labels are
        // measured only against their current text.
        const int widest
            = std::max(label->fontMetrics().horizontalAdvance(label->text()),
                       label->fontMetrics().horizontalAdvance(QStringLiteral("Trading will end in")));
        EXPECT_GE(label->width(), std::string_view(name) == "lblTradingStart"
                                      ? widest
                                      : label->fontMetrics().horizontalAdvance(label->text()))
            << name;
        // The right edge of each label, mapped into window coordinates, must not pass the window's
        // width.
        EXPECT_LE(label->mapTo(window.get(), QPoint(label->width(), 0)).x(), window->width()) << name;
    }
    window->hide();

    const auto link = [&window](const char *aName) {
        return window->findChild<QToolButton *>(QString::fromLatin1(aName));
    };
    EXPECT_TRUE(link("lnkDividata")->isHidden()) << "no known address";
    EXPECT_FALSE(link("lnkFinviz")->isHidden());
    // With no stocks imported, a shown link only reports that, and no address is opened.
    link("lnkFinviz")->click();
    EXPECT_THAT(interaction.messages, ElementsAre("First import stocks into the application"));
    EXPECT_TRUE(interaction.openedAddresses.empty());

    // One screener row whose symbol holds a space and an ampersand. The expected addresses have
    // them percent-encoded as %20 and %26.
    Dataset &screener = window->Work().cdsScreener;
    screener.Append();
    screener.Set("ticker", std::string("BRK B&C"));
    screener.Post();
    link("lnkFinviz")->click();
    link("lnkGurufocus")->click();
    EXPECT_THAT(interaction.openedAddresses,
                ElementsAre("https://finviz.com/quote.ashx?t=BRK%20B%26C",
                            "https://www.gurufocus.com/stock/BRK%20B%26C/dividend"));
}

TEST_F(MainWindowTest, CheckNowAsksTheUpdateAddressAndNewVersionOpensOnlyTheDownloadPage)
{
    auto window = Open();
    auto *checkNow = window->findChild<QPushButton *>(QStringLiteral("btnCheckNow"));
    auto *newVersion = window->findChild<QToolButton *>(QStringLiteral("lnkNewVersion"));
    ASSERT_NE(checkNow, nullptr);
    // With no update address set, the check only reports that, and the new-version link stays
    // hidden.
    checkNow->click();
    EXPECT_THAT(interaction.messages, ElementsAre("No update address is set"));
    EXPECT_TRUE(newVersion->isHidden());

    const std::string address = std::string(test::FakeWeb::kBase) + "/version.txt";
    window->Work().Settings().SetSourceAddress("UpdateEndpoint", test::FakeWeb::kBase);
    // An answer of 441 leaves the link hidden, while 442 with a trailing newline shows it, so the
    // newline does not stop the answer being read.
    web.Answer(address, "441");
    checkNow->click();
    EXPECT_TRUE(newVersion->isHidden());
    web.Answer(address, "442\n");
    checkNow->click();
    // Two fetches, one for each click after the address was set. The click before made none.
    EXPECT_EQ(web.CountOf(address), 2);
    EXPECT_FALSE(newVersion->isHidden());

    interaction.messages.clear();
    // With no download page set, the link only shows a message naming the version in dotted form.
    // Once a page is set, clicking opens just that page.
    newVersion->click();
    ASSERT_EQ(interaction.messages.size(), 1U);
    EXPECT_THAT(interaction.messages[0], ::testing::StartsWith("Version 4.4.2 is out."));
    EXPECT_TRUE(interaction.openedAddresses.empty());
    window->Work().Settings().SetSourceAddress("DownloadPage", "https://example.org/download");
    newVersion->click();
    EXPECT_THAT(interaction.openedAddresses, ElementsAre("https://example.org/download"));
}

TEST_F(MainWindowTest, AHiddenPageInFrontAtStartDoesNotChangeThePageTheProgramOpensOn)
{
    fs::create_directories(Data() / "Income");
    {
        GlobalSettings settings(Data(), folder.Path());
        // Turning the overview off hides page 0; the saved start page 3 must survive that and be
        // the page shown.
        settings.SetShowOverview(false);
        settings.SetStartWith(10); // "Last page I was"
        settings.SetStartApplicationWith(3);
    }
    auto window = Open();
    EXPECT_EQ(window->Dashboard().currentIndex(), 3);
    EXPECT_FALSE(window->Dashboard().isTabVisible(0));
    EXPECT_EQ(GlobalSettings(Data(), folder.Path()).StartApplicationWith(), 3);

    // Once the program runs, the page a person brings to the front is the one it opens on next time.
    window->Dashboard().setCurrentIndex(5);
    EXPECT_EQ(GlobalSettings(Data(), folder.Path()).StartApplicationWith(), 5);
}

TEST_F(MainWindowTest, TheOverviewHidesTheHoldingsMenuAndBothActivityButtonsOpenTheReport)
{
    fs::create_directories(Data() / "Income");
    auto window = Open();
    window->show();
    auto *menu = window->findChild<QPushButton *>(QStringLiteral("btnHoldingsMenu"));
    ASSERT_NE(menu, nullptr);
    // The holdings menu button shows on page 1 and hides on the overview, page 0.
    window->Dashboard().setCurrentIndex(1);
    EXPECT_FALSE(menu->isHidden());
    window->Dashboard().setCurrentIndex(0);
    EXPECT_TRUE(menu->isHidden());

    // Each button opens the report window modally; it is looked at from its own event loop and closed.
    const auto openedBy = [](QPushButton *aButton) {
        QString opened;
        // Declared before it is assigned, so the lambda can queue itself again through the same
        // std::function.
        std::function<void()> look;
        // Looks still pending when no window opened end with the guard.
        QObject guard;
        look = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                QTimer::singleShot(10, &guard, look);
                return;
            }
            opened = modal->objectName();
            modal->close();
        };
        // Queued before the click, so it runs inside the modal window's loop.
        QTimer::singleShot(0, &guard, look);
        aButton->click();
        return opened;
    };
    for (const char *button : {"btnShowActivity", "btnActivityReport"}) {
        auto *opener = window->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(opener, nullptr) << button;
        EXPECT_EQ(openedBy(opener), QStringLiteral("TfrmActivityReport")) << button;
    }
}

TEST_F(MainWindowTest, EachPageShowsOnlyItsOwnPartOfTheTopBar)
{
    fs::create_directories(Data() / "Income");
    auto window = Open();
    window->show();
    // Whether any widget of that name is on screen.
    const auto shown = [&window](const char *aName) {
        // The name counts as shown when any widget carrying it is visible.
        const auto widgets = window->findChildren<QWidget *>(QString::fromLatin1(aName));
        return std::any_of(widgets.begin(), widgets.end(),
                           [](QWidget *aWidget) { return aWidget->isVisible(); });
    };
    struct Case
    {
        int page;
        bool menu;
        bool legend; // currency picker, "Ex Day" and "Gross"
        bool kinds;  // "Received", "To receive", "Projected"
        bool myAssetsCurrency;
    };
    // Walks pages 1 to 9, then the overview, then revisits 6 and 1 to check that the parts hidden
    // on the overview come back.
    const Case cases[] = {
        {1, true, false, false, true},   {2, true, false, false, false}, {3, true, false, false, false},
        {4, true, false, false, false},  {5, true, true, false, false},  {6, true, true, true, false},
        {7, true, false, false, false},  {8, true, false, false, false}, {9, true, false, false, false},
        {0, false, false, false, false}, {6, true, true, true, false},   {1, true, false, false, true},
    };
    for (const Case &c : cases) {
        window->Dashboard().setCurrentIndex(c.page);
        EXPECT_EQ(shown("btnHoldingsMenu"), c.menu) << "page " << c.page;
        for (const char *name : {"icbCurrencyPortfolio", "cbExDay", "cbGross"})
            EXPECT_EQ(shown(name), c.legend) << name << " on page " << c.page;
        for (const char *name : {"cbReceived", "cbToReceive", "cbProjected"})
            EXPECT_EQ(shown(name), c.kinds) << name << " on page " << c.page;
        EXPECT_EQ(shown("icbMyAssetsCurrency"), c.myAssetsCurrency) << "page " << c.page;
    }
}

TEST_F(MainWindowTest, TheRoiAndIncreasePagesAreBuiltWhenTheyComeToTheFront)
{
    fs::create_directories(Data() / "Income");
    auto window = Open();
    // The returns table stays empty until its page first comes to the front.
    QTableWidget *returns = window->Roi().ReturnsGrid();
    EXPECT_EQ(returns->rowCount(), 0);
    window->Dashboard().setCurrentIndex(7);
    // An empty portfolio has its line all the same, without a result.
    ASSERT_EQ(returns->rowCount(), 1);
    EXPECT_EQ(returns->item(0, 0)->text(), QStringLiteral("Portfolio"));
    EXPECT_EQ(returns->item(0, 1)->text(), QStringLiteral("No result"));
    // Showing page 7 also stores it as the start page, and page 9 then replaces it.
    EXPECT_EQ(GlobalSettings(Data(), folder.Path()).StartApplicationWith(), 7);
    window->Dashboard().setCurrentIndex(9);
    EXPECT_EQ(GlobalSettings(Data(), folder.Path()).StartApplicationWith(), 9);
}

TEST_F(MainWindowTest, AStartUpErrorStillOpensTheWindow)
{
    fs::create_directories(Data() / "Income");
    // A damaged Screener.bin makes startup report exactly one error, and the window still opens.
    std::ofstream(Data() / "Screener.bin", std::ios::binary) << "damaged";
    // A scripted answer for a prompt, should the run show one.
    interaction.promptAnswers = {std::string("dana@mail.com")};
    auto window = Open();
    EXPECT_EQ(outcome, StartupSequence::Outcome::ShowWindow);
    ASSERT_EQ(window->Reporter().Reports().size(), 1u);
    // The progress display is hidden again after the failed start, and the screener shows no rows.
    EXPECT_FALSE(interaction.progressVisible);
    window->show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ScreenerGrid().Proxy().rowCount(), 0);
}

TEST_F(MainWindowTest, StoredLayoutsWinOverTheDefaultsAndChangesAreStored)
{
    {
        auto window = Open();
        QHeaderView *header = window->ScreenerGrid().Table()->horizontalHeader();
        const int symbol = window->ScreenerGrid().Model().ColumnOfField("ticker");
        const int shares = window->ScreenerGrid().Model().ColumnOfField("stocks");
        // Widens the Symbol column and moves it to where Shares stood, the first place of the Main
        // band.
        header->resizeSection(symbol, 123);
        header->moveSection(header->visualIndex(symbol), header->visualIndex(shares));
        // A column cannot leave its band.
        const int sector = window->ScreenerGrid().Model().ColumnOfField("industry");
        const int sectorPlace = header->visualIndex(sector);
        // Sector is in the Additional Information band, so moving it to the very front is refused
        // and it keeps its place.
        header->moveSection(sectorPlace, 0);
        EXPECT_EQ(header->visualIndex(sector), sectorPlace);
    }
    // The inner scope's window has been destroyed by now, and the layout file must exist.
    ASSERT_TRUE(fs::exists(Data() / "structures.ini"));

    auto window = Open();
    const DataGrid &screener = window->ScreenerGrid();
    // The second window takes the stored order and width over its defaults.
    EXPECT_EQ(screener.ShownCaptions().front(), "Symbol");
    EXPECT_EQ(screener.Table()->horizontalHeader()->sectionSize(screener.Model().ColumnOfField("ticker")),
              123);
}

TEST_F(MainWindowTest, TheMatrixLayoutIsStoredWhenChangedAndRestoredAtTheNextStart)
{
    constexpr int kTotal = 14;
    {
        auto window = Open();
        auto *matrix = window->findChild<PaymentMatrixPage *>();
        ASSERT_NE(matrix, nullptr);
        QHeaderView *header = matrix->Grid()->horizontalHeader();
        // Width, place and sort order are all changed on the kTotal column, so the second run can
        // check all three.
        header->resizeSection(kTotal, 151);
        header->moveSection(header->visualIndex(kTotal), 0);
        header->setSortIndicator(kTotal, Qt::DescendingOrder);
    }
    ASSERT_TRUE(fs::exists(Data() / "structures.ini"));

    auto window = Open();
    const QHeaderView *header = window->findChild<PaymentMatrixPage *>()->Grid()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), kTotal);
    EXPECT_EQ(header->sectionSize(kTotal), 151);
    EXPECT_EQ(header->sortIndicatorSection(), kTotal);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(MainWindowTest, ClosingStoresTheWindowPositionAndTheNextStartRestoresIt)
{
    fs::create_directories(Data() / "Income");
    // RestoreWindowPosition fits this stored position to the screen. The expected size is computed
    // the same way, so the check holds on any screen size.
    GlobalSettings(Data(), folder.Path()).SetApplicationPosition(WindowPosition{30, 40, 700, 1000, false});
    auto window = Open();
    window->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const WindowPlacement expected
        = RestoreWindowPosition(WindowPosition{30, 40, 700, 1000, false}, screen.width(), screen.height());
    EXPECT_EQ(window->geometry().size(), QSize(expected.width, expected.height));
    window->resize(1100, 650);
    // Closing stores the new size in the global settings, as not maximized.
    EXPECT_TRUE(window->close());
    const WindowPosition stored = GlobalSettings(Data(), folder.Path()).ApplicationPosition();
    EXPECT_EQ(stored.width, 1100);
    EXPECT_EQ(stored.height, 650);
    EXPECT_FALSE(stored.maximized);
}

TEST_F(MainWindowTest, AHintStillShowingGoesShortlyAfterTheApplicationLosesTheFocus)
{
    auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    QToolTip::showText(window->mapToGlobal(QPoint(40, 40)), QStringLiteral("Edit selected stock"),
                       window.get());
    ASSERT_TRUE(QToolTip::isVisible());
    // Tells the application it lost the focus, as when another program is activated.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(QToolTip::isVisible()) << "the hint is not taken away at once";
    // Hiding a hint lets it fade for 300 ms; left alone it would stay for ten seconds. A loaded machine may
    // serve the timers late, so the test waits up to three seconds.
    QElapsedTimer waited;
    waited.start();
    // Polls in 20 ms steps, processing events, until the hint hides or three seconds pass.
    while (QToolTip::isVisible() && waited.elapsed() < 3000)
        QTest::qWait(20);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(SingleInstanceTest, ASecondCopyIsRefusedAndACopyUnderAnotherNameStarts)
{
    test::TempFolder folder;
    const fs::path lockFile = folder.Path() / "Perennia.lock";
    // The first copy's lock, which a second copy under the same name must find taken.
    InstanceLock running(lockFile);
    ASSERT_TRUE(running.Taken());

    test::ScriptedInteraction interaction;
    std::unique_ptr<InstanceLock> second;
    EXPECT_FALSE(PassesSingleInstanceRule("Perennia", lockFile, interaction, second));
    EXPECT_THAT(interaction.messages, ElementsAre("Perennia is already running"));

    std::unique_ptr<InstanceLock> handOver;
    // A copy named nv passes against the same lock file and adds no message.
    EXPECT_TRUE(PassesSingleInstanceRule("nv", lockFile, interaction, handOver));
    EXPECT_EQ(interaction.messages.size(), 1u);
}

TEST(ProgramOptionsTest, ReadsTheDataAndScreenshotFolders)
{
    const ProgramOptions both
        = ParseProgramOptions({QStringLiteral("Perennia"), QStringLiteral("--data"), QStringLiteral("/d"),
                               QStringLiteral("--screenshot=/s")});
    // Both the separate form "--data /d" and the joined form "--screenshot=/s" are read.
    EXPECT_EQ(both.dataFolder, std::optional<std::string>("/d"));
    EXPECT_EQ(both.screenshotFolder, std::optional<std::string>("/s"));
    EXPECT_TRUE(both.error.empty());
    // A --data with no value and an unknown option each produce an error.
    EXPECT_FALSE(ParseProgramOptions({QStringLiteral("Perennia"), QStringLiteral("--data")}).error.empty());
    EXPECT_FALSE(
        ParseProgramOptions({QStringLiteral("Perennia"), QStringLiteral("--verbose")}).error.empty());
}

TEST(ProgramOptionsTest, TakesTodayOnlyAsAWholeIsoDay)
{
    // Accepted: a whole day written with four, two and two digits.
    EXPECT_EQ(ParseProgramOptions(
                  {QStringLiteral("Perennia"), QStringLiteral("--today"), QStringLiteral("2025-09-15")})
                  .today,
              std::optional<std::string>("2025-09-15"));
    const struct
    {
        const char *argument;
        const char *error;
    } refused[] = {
        {"--today=2025-9-15", "\"2025-9-15\" is not a day of the form yyyy-mm-dd"},
        {"--today=2025-02-30", "\"2025-02-30\" is not a day of the form yyyy-mm-dd"},
        {"--today=", "\"\" is not a day of the form yyyy-mm-dd"},
        {"--today", "--today needs a day"},
    };
    // Each refused form gives the message listed with it: an unpadded month, a day the month does
    // not have, an empty value, and no value at all.
    for (const auto &[argument, error] : refused)
        EXPECT_EQ(ParseProgramOptions({QStringLiteral("Perennia"), QString::fromLatin1(argument)}).error,
                  error)
            << argument;
}

} // namespace
} // namespace perennia
