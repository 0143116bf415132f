/*
 * Drives the main window through the portfolio features: switching by link or tab, refusal while a
 * batch runs, creating, copying, importing, renaming and deleting portfolios, the combined "All
 * Portfolios" view and the holdings menu. The fixture writes "Alpha" and "Beta" with global
 * settings into a temporary data folder and points every source at the fake web server; SetUp then
 * builds TfrmMain, whose messages, questions, prompts and file dialogs go to a scripted
 * interaction that records what was shown and hands back queued answers. Tests read the state back
 * through the navigation links, the portfolio tabs, the current holdings dataset and the
 * last-portfolio setting.
 */
#include "OpeningWizardDriver.h"
#include "PortfolioFiles.h"

#include <NavigationPane.h>
#include <TfrmMain.h>
#include <TfrmOpening.h>

#include <AtomicFile.h>
#include <BatchCommands.h>
#include <BatchEngine.h>
#include <Calendar.h>
#include <FakeWeb.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Two portfolios, "Alpha" (current) with KO and "Beta" with PG, opened by the main window.
class PortfoliosUiTest : public ::testing::Test
{
protected:
    PortfoliosUiTest()
    {
        fs::create_directories(Data());
        test::WritePortfolio(Data(), "Alpha", {{{"ticker", std::string("KO")}, {"stocks", 10.0}}}, {});
        test::WritePortfolio(Data(), "Beta", {{{"ticker", std::string("PG")}, {"stocks", 3.0}}}, {});
        // Automatic price and dividend updates are off for both; the only web answer any test
        // gives is the one NoSwitchWhileABatchRuns sets up for its own batch.
        for (const char *name : {"Alpha", "Beta"}) {
            PortfolioSettings portfolio(Data() / name);
            portfolio.SetAutoUpdatePortfolioPrice(false);
            portfolio.SetAutoUpdateDiv(false);
        }
        // Alpha is named the last portfolio, so the window opens on it, and both portfolios are
        // included, so the combined view holds KO and PG.
        GlobalSettings settings(Data(), folder.Path());
        settings.SetLastPortfolio("Alpha");
        settings.SetIncludedPortfolios({"Alpha", "Beta"});
        // Every source's address setting, from index 0 to kSourceCount - 1, is pointed at the fake
        // web's base, so requests built from them reach the fake.
        for (size_t i = 0; i < kSourceCount; ++i)
            settings.SetSourceAddress(InfoOf(static_cast<Source>(i)).settingKey, test::FakeWeb::kBase);
        settings.SetRateService("Fixer");
        settings.SetPriceService("GoogleFinance");
    }
    void SetUp() override { Open(); }

    void Open()
    {
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        // The runner is set before StartUp, so a wizard shown during startup is answered with
        // "Portfolio" instead of waiting for a person.
        test::AnswerOpeningWizard(*window);
        ASSERT_EQ(window->StartUp(), StartupSequence::Outcome::ShowWindow);
        tabs = window->findChild<QTabWidget *>(QStringLiteral("pcPortfolios"));
        ASSERT_NE(tabs, nullptr);
    }

    fs::path Data() const { return folder.Path() / "PerenniaData"; }

    // The captions of the portfolio links, in order.
    std::vector<std::string> Links() const
    {
        NavigationPane &pane = window->Navigation();
        std::vector<std::string> names;
        // Group 1 holds the portfolio links next to entries such as "All Portfolios" and "Add
        // New..."; only entries carrying a "portfolio" property count, which keeps Alpha and Beta
        // and drops those.
        for (QWidget *entry : pane.Entries(pane.Groups()[1])) {
            if (entry->property("portfolio").isValid())
                names.push_back(entry->property("portfolio").toString().toStdString());
        }
        return names;
    }
    // Tab 0 is "General" and the portfolio tabs follow, so tab i shows the portfolio of link i -
    // 1.
    std::vector<std::string> Tabs() const
    {
        std::vector<std::string> captions;
        for (int tab = 0; tab < tabs->count(); ++tab)
            captions.push_back(tabs->tabText(tab).toStdString());
        return captions;
    }
    // Returns the first tool button in group 1 whose text matches, or nullptr; "&&" in a caption
    // is how Qt writes a literal ampersand in button text.
    QToolButton *Link(const QString &aCaption) const
    {
        NavigationPane &pane = window->Navigation();
        for (QWidget *entry : pane.Entries(pane.Groups()[1])) {
            auto *link = qobject_cast<QToolButton *>(entry);
            if (link != nullptr && link->text() == aCaption)
                return link;
        }
        return nullptr;
    }
    // Walks the current portfolio's holdings from First to Eof, so it moves the dataset's cursor.
    std::vector<std::string> Tickers()
    {
        std::vector<std::string> tickers;
        Dataset &cds = window->Work().cds;
        for (cds.First(); !cds.Eof(); cds.Next())
            tickers.push_back(cds.AsString("ticker"));
        return tickers;
    }
    // The current portfolio is the LastPortfolio setting, which reads "All Portfolios" while the
    // combined view is open.
    std::string Current() { return window->Work().Settings().LastPortfolio(); }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 9, 0)};
    std::unique_ptr<TfrmMain> window;
    QTabWidget *tabs = nullptr;
};

TEST_F(PortfoliosUiTest, TheLinksAndTabsFollowThePortfoliosAndAPortfolioLinkSwitches)
{
    ASSERT_NE(tabs, nullptr);
    const std::vector<std::string> links = Links();
    EXPECT_EQ(links.size(), 2u);
    const std::vector<std::string> captions = Tabs();
    EXPECT_EQ(captions.front(), "General");
    // Apart from "General", the tabs follow the links one for one and in the same order.
    EXPECT_EQ(std::vector<std::string>(captions.begin() + 1, captions.end()), links);
    EXPECT_FALSE(Link(QStringLiteral("All Portfolios"))->isHidden());
    EXPECT_EQ(Tickers(), std::vector<std::string>{"KO"});

    Link(QStringLiteral("Beta"))->click();

    EXPECT_EQ(Current(), "Beta");
    EXPECT_EQ(Tickers(), std::vector<std::string>{"PG"});
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Beta"));
    EXPECT_EQ(window->Greeting(), QStringLiteral("Good morning , you are now viewing Beta"));
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::Portfolio);

    // Choosing a settings tab on the settings page switches as well, and the settings page stays the one
    // to start with.
    Link(QStringLiteral("Tools && Settings"))->click();
    // Alpha's tab index is its link index plus one, for the "General" tab in front.
    const auto alpha = std::find(links.begin(), links.end(), "Alpha") - links.begin();
    tabs->setCurrentIndex(static_cast<int>(alpha) + 1);
    EXPECT_EQ(Current(), "Alpha");
    EXPECT_EQ(Tickers(), std::vector<std::string>{"KO"});
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::Settings);
    EXPECT_EQ(window->Work().Settings().StartApplicationWith(), 11);
    EXPECT_TRUE(interaction.messages.empty());
}

TEST_F(PortfoliosUiTest, NoSwitchWhileABatchRuns)
{
    // The fake answers KO's price only after 400 ms, so the batch is still processing when the tab
    // change is tried.
    web.Answer(std::string(test::FakeWeb::kBase) + "/finance?q=NYSE:KO",
               "<meta itemprop=\"price\" content=\"61.25\" /> Currency in USD",
               std::chrono::milliseconds(400));
    window->StartBatchCommand(static_cast<int>(BatchCommand::UpdatePricesNow));
    ASSERT_TRUE(window->Batch().Processing());
    const int alphaTab = tabs->currentIndex();
    // Beta's tab index is looked up, since the test does not assume which of tabs 1 and 2 it has.
    const int betaTab = tabs->tabText(1) == QStringLiteral("Beta") ? 1 : 2;

    tabs->setCurrentIndex(betaTab);

    EXPECT_EQ(interaction.messages,
              std::vector<std::string>{"You can't switch portfolios in the middle of processing"});
    EXPECT_EQ(tabs->currentIndex(), alphaTab);
    EXPECT_EQ(Current(), "Alpha");
    EXPECT_EQ(Tickers(), std::vector<std::string>{"KO"});

    // Events are pumped in 10 ms slices for up to 10 seconds so the delayed answer arrives and the
    // batch ends; the same tab change then succeeds.
    QElapsedTimer timer;
    timer.start();
    while (window->Batch().Processing() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(window->Batch().Processing());
    tabs->setCurrentIndex(betaTab);
    EXPECT_EQ(Current(), "Beta");
}

TEST_F(PortfoliosUiTest, PlusCreatesAPortfolioWithItsLinkTabAndMenuItemAndOpensIt)
{
    int pageAfterRefusal = 0;
    // The runner handles one wizard twice: the first name, " all portfolios", is refused though it
    // differs from "All Portfolios" in case and a leading space, and the wizard stays on page 1
    // for the second fill with "Gamma".
    window->SetOpeningWizardRunner([&pageAfterRefusal](TfrmOpening &aWizard) {
        test::FillAndFinishOpeningWizard(aWizard, QStringLiteral(" all portfolios"));
        pageAfterRefusal = aWizard.Page();
        test::FillAndFinishOpeningWizard(aWizard, QStringLiteral("Gamma"));
    });

    window->findChild<QToolButton *>(QStringLiteral("btnNewPortfolioTab"))->click();

    EXPECT_EQ(interaction.messages,
              std::vector<std::string>{"Portfolio name cannot be \"All Portfolios\" nor \"General\""});
    EXPECT_EQ(pageAfterRefusal, 1);
    // Choosing the fixed plan in the wizard shows up in the new portfolio's settings as fixed
    // commissions.
    EXPECT_TRUE(fs::is_regular_file(Data() / "Gamma" / "Settings.ini"));
    EXPECT_TRUE(PortfolioSettings(Data() / "Gamma").CommissionsFixed());
    EXPECT_EQ(Links().back(), "Gamma");
    EXPECT_EQ(Tabs().back(), "Gamma");
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(Current(), "Gamma");
    EXPECT_EQ(GlobalSettings(Data(), folder.Path()).LastPortfolio(), "Gamma");
    EXPECT_TRUE(Tickers().empty());
    // The portfolios menu gains a checked item for the new portfolio, making three.
    const QList<QAction *> items = window->findChild<QMenu *>(QStringLiteral("pmAllPortfolios"))->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.back()->text(), QStringLiteral("Gamma"));
    EXPECT_TRUE(items.back()->isChecked());

    // "Add New..." opens the wizard too; closing it leaves everything as it was, without a question while
    // portfolios exist.
    window->SetOpeningWizardRunner([](TfrmOpening &aWizard) { aWizard.reject(); });
    Link(QStringLiteral("Add New..."))->click();
    EXPECT_EQ(window->CurrentPanel(), TfrmMain::Panel::Settings);
    EXPECT_EQ(Tabs().size(), 4u);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(Current(), "Gamma");
    EXPECT_TRUE(interaction.questions.empty());
}

TEST_F(PortfoliosUiTest, AddNewCanCopyAnotherPortfolioAndOpensTheCopy)
{
    window->SetOpeningWizardRunner([](TfrmOpening &aWizard) {
        auto *copyFrom = aWizard.findChild<QRadioButton *>(QStringLiteral("rbCopyFrom"));
        auto *source = aWizard.findChild<QComboBox *>(QStringLiteral("cbCopyFrom"));
        // Copying is offered, its source list is disabled until the option is clicked, and it
        // lists the two existing portfolios with the first picked.
        EXPECT_FALSE(copyFrom->isHidden());
        EXPECT_FALSE(source->isEnabled());
        EXPECT_EQ(source->count(), 2);
        EXPECT_EQ(source->currentIndex(), 0);
        copyFrom->click();
        EXPECT_TRUE(source->isEnabled());
        source->setCurrentIndex(source->findText(QStringLiteral("Beta")));
        test::FillAndFinishOpeningWizard(aWizard, QStringLiteral("Beta copy"));
    });

    Link(QStringLiteral("Add New..."))->click();

    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_EQ(Current(), "Beta copy");
    // The copy holds Beta's holdings, PG, and is opened at once.
    EXPECT_EQ(Tickers(), std::vector<std::string>{"PG"});
    EXPECT_EQ(Links().back(), "Beta copy");
}

TEST_F(PortfoliosUiTest, AddNewWithImportOpensTheImportWindowOnTheNewPortfolio)
{
    window->SetOpeningWizardRunner([](TfrmOpening &aWizard) {
        aWizard.findChild<QRadioButton *>(QStringLiteral("rbImport"))->click();
        test::FillAndFinishOpeningWizard(aWizard, QStringLiteral("Imported"));
    });
    // The import window is modal: it is looked at from its own event loop and closed.
    QString opened;
    std::string openOn;
    // guard is the timers' context object, so a timer still queued when the test ends is dropped
    // with it instead of calling look on dead locals.
    QObject guard;
    // look polls every 10 ms until a modal widget is active, then records its object name and the
    // current portfolio and closes it, which lets the click return.
    std::function<void()> look = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            QTimer::singleShot(10, &guard, look);
            return;
        }
        opened = modal->objectName();
        openOn = Current();
        modal->close();
    };
    // The first check is queued before the click, so it runs inside the event loop the modal
    // window starts.
    QTimer::singleShot(0, &guard, look);

    Link(QStringLiteral("Add New..."))->click();

    EXPECT_EQ(opened, QStringLiteral("TfrmImportPortfolio"));
    EXPECT_EQ(openOn, "Imported");
}

TEST_F(PortfoliosUiTest, RenameChangesTheTabLinkAndMenuItem)
{
    // The first answer is refused because Beta exists, even written in capitals; the second is
    // taken.
    interaction.promptAnswers = {"BETA", "Income"};

    window->findChild<QPushButton *>(QStringLiteral("btnRenamePortfolio"))->click();

    EXPECT_EQ(interaction.messages,
              std::vector<std::string>{"Portfolio name must not exist and cannot be \"All Portfolios\""});
    EXPECT_EQ(Current(), "Income");
    EXPECT_TRUE(fs::is_directory(Data() / "Income"));
    EXPECT_FALSE(fs::exists(Data() / "Alpha"));
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Income"));
    EXPECT_NE(Link(QStringLiteral("Income")), nullptr);
    EXPECT_EQ(Link(QStringLiteral("Alpha")), nullptr);
    EXPECT_EQ(window->Greeting(), QStringLiteral("Good morning , you are now viewing Income"));
    std::vector<std::string> items;
    for (const QAction *item : window->findChild<QMenu *>(QStringLiteral("pmAllPortfolios"))->actions())
        items.push_back(item->text().toStdString());
    std::sort(items.begin(), items.end());
    EXPECT_THAT(items, ElementsAre("Beta", "Income"));
}

TEST_F(PortfoliosUiTest, TheActiveTabsCloseButtonDeletesThePortfolio)
{
    const int current = tabs->currentIndex();
    // Tab 0, "General", has no close button at all; of the portfolio tabs only the current one
    // shows its own.
    EXPECT_EQ(tabs->tabBar()->tabButton(0, QTabBar::RightSide), nullptr) << "General never closes";
    for (int tab = 1; tab < tabs->count(); ++tab)
        EXPECT_EQ(tabs->tabBar()->tabButton(tab, QTabBar::RightSide)->isVisibleTo(tabs), tab == current)
            << tab;
    interaction.answers = {true};

    qobject_cast<QAbstractButton *>(tabs->tabBar()->tabButton(current, QTabBar::RightSide))->click();

    EXPECT_FALSE(fs::exists(Data() / "Alpha"));
    EXPECT_EQ(Links(), std::vector<std::string>{"Beta"});
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"General", "Beta"}));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Current(), "Beta");
    EXPECT_EQ(Tickers(), std::vector<std::string>{"PG"});
    EXPECT_TRUE(Link(QStringLiteral("All Portfolios"))->isHidden());

    // The only portfolio left is offered to be initialised instead; No keeps it.
    interaction.answers = {false};
    qobject_cast<QAbstractButton *>(tabs->tabBar()->tabButton(1, QTabBar::RightSide))->click();
    EXPECT_EQ(interaction.questions.back(),
              "You can't delete the last portfolio, do you want to initialize all its transactions?");
    EXPECT_EQ(Tabs().size(), 2u);
    EXPECT_EQ(Tickers(), std::vector<std::string>{"PG"});
}

TEST_F(PortfoliosUiTest, AllPortfoliosShowsTheIncludedPortfoliosTogetherAndDisablesEntry)
{
    Link(QStringLiteral("All Portfolios"))->click();

    // In the combined view LastPortfolio reads "All Portfolios" and the "General" tab is current.
    EXPECT_EQ(Current(), "All Portfolios");
    std::vector<std::string> tickers = Tickers();
    std::sort(tickers.begin(), tickers.end());
    EXPECT_THAT(tickers, ElementsAre("KO", "PG"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(Link(QStringLiteral("Tools && Settings"))->isEnabled());
    EXPECT_FALSE(Link(QStringLiteral("Add New..."))->isEnabled());
    // No stock and no cash can be entered into the combined picture.
    QWidget *stocksBox = window->findChild<QWidget *>(QStringLiteral("gbStocks"));
    ASSERT_NE(stocksBox, nullptr);
    EXPECT_FALSE(stocksBox->isEnabled());

    // Unchecking Beta in the menu rebuilds the view without it.
    QMenu *menu = window->findChild<QMenu *>(QStringLiteral("pmAllPortfolios"));
    // Unchecking is done the way a click does it: the check is cleared, then the menu's triggered
    // signal is emitted for that item.
    for (QAction *item : menu->actions()) {
        if (item->text() == QStringLiteral("Beta")) {
            item->setChecked(false);
            emit menu->triggered(item);
            break;
        }
    }
    EXPECT_EQ(Tickers(), std::vector<std::string>{"KO"});
    // The included list is stored as a comma-led, quoted list, here only Alpha.
    EXPECT_EQ(window->Work().Settings().IncludedPortfolios(), ",\"Alpha\"");

    Link(QStringLiteral("Alpha"))->click();
    EXPECT_EQ(Current(), "Alpha");
    EXPECT_TRUE(Link(QStringLiteral("Add New..."))->isEnabled());
    EXPECT_TRUE(stocksBox->isEnabled());
    EXPECT_EQ(window->Work().Settings().LastBeforeAllPortfolios(), std::nullopt);
}

TEST_F(PortfoliosUiTest, TheHoldingsMenuMovesAndCopiesToTheOtherPortfolios)
{
    // Start page 1 is the one whose holdings the menu moves and copies; page 2, later, greys both
    // submenus.
    window->ShowStartPage(1);
    auto *menu = window->findChild<QMenu *>(QStringLiteral("pmHoldings"));
    auto *moveTo = window->findChild<QMenu *>(QStringLiteral("pmMoveTo"));
    auto *copyTo = window->findChild<QMenu *>(QStringLiteral("pmCopyTo"));
    ASSERT_TRUE(menu != nullptr && moveTo != nullptr && copyTo != nullptr);
    const auto captions = [](const QMenu *aMenu) {
        std::vector<std::string> texts;
        for (const QAction *action : aMenu->actions())
            texts.push_back(action->text().toStdString());
        return texts;
    };
    // aboutToShow is emitted by hand, since it is what fills the submenus with the other
    // portfolios, here only Beta.
    emit menu->aboutToShow();
    EXPECT_TRUE(moveTo->menuAction()->isEnabled());
    EXPECT_THAT(captions(moveTo), ElementsAre("Beta"));
    EXPECT_THAT(captions(copyTo), ElementsAre("Beta"));

    copyTo->actions().front()->trigger();
    EXPECT_EQ(interaction.messages.back(), "Stocks were transferred to Beta");
    EXPECT_THAT(Tickers(), ElementsAre("KO")) << "a copy stays here";
    // Moving the same holding after copying it empties Alpha, and Beta then has KO once beside PG.
    moveTo->actions().front()->trigger();
    EXPECT_TRUE(Tickers().empty()) << "a move leaves";
    Link(QStringLiteral("Beta"))->click();
    std::vector<std::string> beta = Tickers();
    std::sort(beta.begin(), beta.end());
    EXPECT_THAT(beta, ElementsAre("KO", "PG"));

    // Only the My Assets page moves holdings.
    window->ShowStartPage(2);
    emit menu->aboutToShow();
    EXPECT_FALSE(moveTo->menuAction()->isEnabled());
    EXPECT_FALSE(copyTo->menuAction()->isEnabled());
}

TEST_F(PortfoliosUiTest, TheHoldingsMenuExportsThePaymentCalendarOfTheMonthlyPage)
{
    // The window is destroyed before Alpha's files are rewritten, and Open builds a new one that
    // loads them.
    window.reset();
    // KO is quarterly, bought in January 2023, with a payment of 0.50 paid on 1 April 2024, after
    // the clock's 15 March.
    test::WritePortfolio(
        Data(), "Alpha",
        {{{"ticker", std::string("KO")}, {"stocks", 10.0}, {"dividend_frequency", int64_t{4}}}},
        {{{"symbol", std::string("KO")},
          {"shares", 10.0},
          {"buy_date", MakeDateTime(DateFromCivil(2023, 1, 5), 10)}}});
    test::WriteDividendHistory(Data(), {{{"ticker", std::string("KO")},
                                         {"ex_day", DateFromCivil(2024, 3, 1)},
                                         {"pay_day", DateFromCivil(2024, 4, 1)},
                                         {"amount", 0.5}}});
    Open();
    window->ShowStartPage(1);
    auto *entry = window->findChild<QAction *>(QStringLiteral("actExportCalendar"));
    ASSERT_NE(entry, nullptr);
    const fs::path file = folder.Path() / "coming.ics";

    interaction.fileChoices.push_back(std::nullopt);
    entry->trigger();
    EXPECT_FALSE(fs::exists(file)) << "cancelled";

    interaction.fileChoices.push_back(file.string());
    entry->trigger();
    // The file starts with BEGIN:VCALENDAR and uses CRLF line ends as iCalendar does; the summary
    // is 10 shares × 0.5 = $5.00, with the comma escaped by a backslash.
    const std::string text = ReadWholeFile(file);
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nSUMMARY:KO pays $5.00 (10 shares × 0.5\\, after tax)\r\n"), std::string::npos)
        << text;
    // The UID joins the ticker, "pay", the pay date as 20240401 and the portfolio name.
    EXPECT_NE(text.find("\r\nUID:KO-pay-20240401-Alpha@perennia\r\n"), std::string::npos) << text;

    interaction.fileChoices.push_back((folder.Path() / "missing" / "coming.ics").string());
    entry->trigger();
    ASSERT_FALSE(interaction.messages.empty());
    EXPECT_EQ(interaction.messages.back().rfind("The calendar could not be written: ", 0), 0u);
}

} // namespace
} // namespace perennia
