/*
 * Checks the overview dashboard page: four income gauges, the gross choice, captions of the
 * investment and projection charts, the warnings tab, cards for the last 30 days of activity, the
 * report window, the progress steps of a build and the import buttons. The fixture opens a "Main"
 * portfolio directly, installs the holding calculation and a converter that leaves amounts
 * unchanged for dollars and halves them for any other currency. page_ is declared last, so the
 * workspace, clock and grid exist before it is built. The derived fixture adds recent purchases, a
 * cash update and a scripted interaction that records progress and messages.
 */
#include <OverviewPageWidget.h>

#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace perennia {
namespace {

using test::Add;
using test::D;

// A portfolio seen on 15 June 2024: KO, 100 shares bought at 40 (now 50), whose last regular dividend of
// 0.50 was paid 40 days ago, so three more are projected this year and four next year. Dollars become
// the page's currency at half their number.
class OverviewPageWidgetTest : public ::testing::Test
{
protected:
    OverviewPageWidgetTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {
        // Global settings are opened first, then the "Main" folder is created under the temporary
        // path before the portfolio is opened by that name.
        workspace_.OpenGlobalSettings();
        std::filesystem::create_directories(temp_.Path() / "Main");
        workspace_.OpenPortfolio("Main");
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
        // The code passed in is the currency being shown: with the dashboard in dollars amounts
        // stay, and in other currencies they halve, as the €150.00 and $300 cards below show.
        page_.SetConverter([](double aAmount, DateTime, std::string_view aCode, bool) {
            return aCode == "USD" ? aAmount : aAmount / 2;
        });
    }

    // The tax argument goes straight into the holding's tax field; the gross test uses 25.
    void HoldKo(double aTax = 0)
    {
        Add(workspace_.cds, {{"ticker", std::string("KO")},
                             {"stocks", 100.0},
                             {"price_bought", 40.0},
                             {"last_price", 50.0},
                             {"dividend_frequency", int64_t{4}},
                             {"tax", aTax}});
        Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("KO")},
                                            {"shares", 100.0},
                                            {"buy_date", MakeDateTime(D(2020, 1, 2), 10)}});
        // Ex-day 25 April and pay day 6 May, both before the fixed date of 15 June.
        Pay("KO", D(2024, 4, 25), D(2024, 5, 6), 0.5);
    }
    void Pay(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount)
    {
        Add(workspace_.cdsDividendHistory,
            {{"ticker", aTicker}, {"ex_day", aExDay}, {"pay_day", aPayDay}, {"amount", aAmount}});
    }
    std::vector<QString> Gauges() const
    {
        return {page_.GaugeText(0), page_.GaugeText(1), page_.GaugeText(2), page_.GaugeText(3)};
    }
    template<typename T>
    T *Find(const char *aName)
    {
        T *widget = page_.findChild<T *>(QString::fromLatin1(aName));
        EXPECT_NE(widget, nullptr) << aName;
        return widget;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    GridView myAssets_;
    // The last constructor argument is left empty here.
    OverviewPageWidget page_{workspace_, clock_, myAssets_, {}};
};

TEST_F(OverviewPageWidgetTest, GaugesShowTheFourIncomeFiguresInThePagesCurrency)
{
    HoldKo();
    workspace_.Portfolio().SetDashboardCurrency(1);
    page_.LoadSettings();
    page_.Rebuild();
    // Next 365 days: four payments of 50 dollars; this year: the one received and two projected.
    EXPECT_EQ(Gauges(), (std::vector<QString>{QStringLiteral("€100.00"), QStringLiteral("€75.00"),
                                              QStringLiteral("€50.00"), QStringLiteral("€100.00")}));

    workspace_.Portfolio().SetHideTotalsCents(true);
    // Changing the picker writes the portfolio's choice and rebuilds the gauges without a separate
    // Rebuild; cents were hidden just before, so the figures are whole.
    Find<QComboBox>("icbDashboardCurrency")->setCurrentIndex(2);
    EXPECT_EQ(workspace_.Portfolio().DashboardCurrency(), 2) << "the picker's choice is the portfolio's";
    EXPECT_EQ(Gauges(), (std::vector<QString>{QStringLiteral("£100"), QStringLiteral("£75"),
                                              QStringLiteral("£50"), QStringLiteral("£100")}));
}

TEST_F(OverviewPageWidgetTest, GrossShowsTheAmountsBeforeTaxAndIsRemembered)
{
    HoldKo(25);
    page_.LoadSettings();
    page_.Rebuild();
    // With tax 25, four $50 payments give 200 gross and 200 × 0.75 = 150 net.
    EXPECT_EQ(page_.GaugeText(0), QStringLiteral("$150.00"));
    // Checking the box stores the choice in the portfolio and rebuilds at once, showing the gross
    // $200.00.
    Find<QCheckBox>("cbDashboardGross")->setChecked(true);
    EXPECT_TRUE(workspace_.Portfolio().DashboardGross());
    EXPECT_EQ(page_.GaugeText(0), QStringLiteral("$200.00"));

    // Loading the settings puts the stored choice into the box without building or writing anything.
    workspace_.Portfolio().SetDashboardGross(false);
    page_.LoadSettings();
    EXPECT_FALSE(Find<QCheckBox>("cbDashboardGross")->isChecked());
    EXPECT_EQ(page_.GaugeText(0), QStringLiteral("$200.00"));
}

TEST_F(OverviewPageWidgetTest, ChartsCaptionTheirColumns)
{
    HoldKo();
    workspace_.Portfolio().SetDashboardCurrency(1);
    page_.LoadSettings();
    // The page is sized, shown and exposed before Rebuild, and the captions are read after that.
    page_.resize(1200, 700);
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    page_.Rebuild();
    // Cost 2,000 euros, market value 2,500, dividends received 25.
    EXPECT_EQ(page_.InvestmentCaptions(),
              (std::vector<QString>{QStringLiteral("26.25%\n€2,525.00"), QStringLiteral("25%\n€2,500.00"),
                                    QStringLiteral("1.25%\n€25.00"), QStringLiteral("€2,000.00"),
                                    QStringLiteral("€0.00")}));
    EXPECT_TRUE(
        page_.ProjectionTabCaption().startsWith(QStringLiteral("Dividends Projection (Average increase: ")))
        << page_.ProjectionTabCaption().toStdString();
    // This year's received and remaining parts carry no caption; the increase caption shows the column.
    const std::vector<QString> projection = page_.ProjectionCaptions();
    ASSERT_FALSE(projection.empty());
    for (const QString &caption : projection)
        EXPECT_TRUE(caption.startsWith(QStringLiteral("€"))) << caption.toStdString();

    // Without holdings the charts are empty and the gauges say nothing is paid.
    workspace_.cds.EmptyDataset();
    page_.Rebuild();
    EXPECT_TRUE(page_.InvestmentCaptions().empty());
    EXPECT_TRUE(page_.ProjectionCaptions().empty());
    EXPECT_EQ(Gauges(), (std::vector<QString>(4, QStringLiteral("€0"))));
}

TEST_F(OverviewPageWidgetTest, WarningsOfferReCheckAndListLinesOpenTheirStock)
{
    auto *fine = Find<QLabel>("lblEverythingsFine");
    auto *recheck = Find<QPushButton>("btnCheckWarnings");
    auto *tabs = Find<QTabWidget>("pcWarnings");
    auto *warnings = Find<QListWidget>("lbWarnings");
    page_.show();
    page_.Rebuild();
    // With no warnings, the "Everything's fine" label shows and Re-check stays hidden.
    EXPECT_FALSE(fine->isHidden());
    EXPECT_TRUE(recheck->isHidden());
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(fine->isHidden()) << "\"Everything's fine\" speaks of the warnings only";
    tabs->setCurrentIndex(0);
    EXPECT_FALSE(fine->isHidden());
    EXPECT_EQ(Find<QCheckBox>("cbDashboardGross")->toolTip(), QStringLiteral("Calculate without taxes"));

    // PEP paid its last quarterly dividend six months ago: it should have announced the next one.
    Add(workspace_.cds,
        {{"ticker", std::string("PEP")}, {"stocks", 10.0}, {"dividend_frequency", int64_t{4}}});
    Add(workspace_.cdsPurchaseHistory,
        {{"symbol", std::string("PEP")}, {"shares", 10.0}, {"buy_date", MakeDateTime(D(2020, 1, 2), 10)}});
    // The last quarterly payment was on 15 December 2023, so the next one was due about three
    // months later, on 15 March 2024, which is before the fixed date.
    Pay("PEP", D(2023, 12, 1), D(2023, 12, 15), 1.2);
    page_.Rebuild();
    ASSERT_EQ(warnings->count(), 1);
    EXPECT_EQ(warnings->item(0)->text(), QStringLiteral("(15/03/2024) PEP should've announced its dividend"));
    EXPECT_TRUE(fine->isHidden());
    EXPECT_FALSE(recheck->isHidden());
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(recheck->isHidden()) << "Re-check belongs to the Warnings tab";
    tabs->setCurrentIndex(0);
    EXPECT_FALSE(recheck->isHidden());

    QSignalSpy recheckAsked(&page_, &OverviewPageWidget::RecheckRequested);
    recheck->click();
    ASSERT_EQ(recheckAsked.count(), 1);
    // Re-check sends the list of tickers that have warnings, here only PEP.
    EXPECT_EQ(recheckAsked.front().front().toStringList(), QStringList{QStringLiteral("PEP")});

    QSignalSpy openAsked(&page_, &OverviewPageWidget::OpenStockRequested);
    // Double-clicking a warning line asks for that ticker's stock window.
    emit warnings->itemDoubleClicked(warnings->item(0));
    ASSERT_EQ(openAsked.count(), 1);
    EXPECT_EQ(openAsked.front().front().toString(), QStringLiteral("PEP"));
}

// The activity of the last 30 days before 15 June 2024 (from 16 May): a purchase of 10 KO on 1 June, a euro
// cash update on 10 June and KO's dividend of 6 May paid before it. KO's ex-day of 25 April lies outside.
class OverviewActivityWidgetTest : public OverviewPageWidgetTest
{
protected:
    OverviewActivityWidgetTest()
    {
        HoldKo();
        Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("KO")},
                                            {"shares", 10.0},
                                            {"total_price", 500.0},
                                            {"commissions", 7.0},
                                            {"buy_date", MakeDateTime(D(2024, 6, 1), 11)}});
        Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("EUR")},
                                            {"shares", 1.0},
                                            {"total_price", 300.0},
                                            {"commissions", 0.0},
                                            {"buy_date", MakeDateTime(D(2024, 6, 10), 12)}});
        // The interaction is installed so that builds report their progress steps to it.
        page_.SetInteraction(&interaction_);
    }

    QStringList CardTexts()
    {
        QStringList texts;
        auto *cards = Find<QListWidget>("cvActivity");
        // A missing list has already been reported by Find; the null check only keeps this loop
        // from touching it.
        for (int i = 0; cards != nullptr && i < cards->count(); ++i)
            texts.append(cards->item(i)->text());
        return texts;
    }

    test::ScriptedInteraction interaction_;
};

TEST_F(OverviewActivityWidgetTest, CardsShowTheLast30DaysInTheDashboardSign)
{
    workspace_.Portfolio().SetDashboardCurrency(1);
    page_.LoadSettings();
    page_.show();
    page_.Rebuild();
    // Amounts are converted when the list is made (half, in euros here); the card only takes the sign.
    EXPECT_EQ(CardTexts(), (QStringList{QStringLiteral("10/06/2024\nEUR\nUpdated cash amount\n€150.00"),
                                        QStringLiteral("01/06/2024\nKO\nPurchased 10.00 shares\n€253.50")}));

    auto *cards = Find<QListWidget>("cvActivity");
    ASSERT_EQ(cards->count(), 2);
    EXPECT_TRUE(cards->selectedItems().isEmpty());
    // An unselected card is painted in the card colour; a selected one is not.
    const auto paintedInCardColour = [cards](int aRow) {
        const QRect area = cards->visualItemRect(cards->item(aRow));
        const QImage shot = cards->viewport()->grab().toImage();
        // The colour is sampled three pixels inside the card's bottom-right corner, a spot the
        // text should not cover.
        return shot.pixelColor(area.right() - 3, area.bottom() - 3) == QColor(232, 253, 255);
    };
    EXPECT_TRUE(paintedInCardColour(0));
    EXPECT_TRUE(paintedInCardColour(1));
    cards->item(1)->setSelected(true);
    EXPECT_TRUE(paintedInCardColour(0));
    EXPECT_FALSE(paintedInCardColour(1));

    // A double-click on a stock's card opens it; on a cash update nothing opens.
    QSignalSpy openAsked(&page_, &OverviewPageWidget::OpenStockRequested);
    const auto doubleClick = [cards](int aRow) {
        const QPoint at = cards->visualItemRect(cards->item(aRow)).center();
        // A plain click comes before the double-click, in the order a real double-click produces.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(0);
    EXPECT_EQ(openAsked.count(), 0);
    doubleClick(1);
    ASSERT_EQ(openAsked.count(), 1);
    EXPECT_EQ(openAsked.front().front().toString(), QStringLiteral("KO"));

    // Hiding cents makes the cards whole; choosing dollars rebuilds the page, and the list with it.
    workspace_.Portfolio().SetHideTotalsCents(true);
    Find<QComboBox>("icbDashboardCurrency")->setCurrentIndex(0);
    EXPECT_EQ(CardTexts(), (QStringList{QStringLiteral("10/06/2024\nEUR\nUpdated cash amount\n$300"),
                                        QStringLiteral("01/06/2024\nKO\nPurchased 10.00 shares\n$507")}));
}

TEST_F(OverviewActivityWidgetTest, ReportOpensTheActivityWindowAndClosingItListsTheLast30DaysAgain)
{
    auto *report = Find<QPushButton>("btnActivityReport");
    EXPECT_EQ(report->text(), QStringLiteral("Report"));
    EXPECT_EQ(
        report->toolTip(),
        QStringLiteral("Activity report including cash updates, transactions and dividends ex/pay days"));
    page_.show();
    page_.Rebuild();
    const QStringList last30Days = CardTexts();
    ASSERT_EQ(last30Days.size(), 2);

    QString caption;
    int rowsOfTheWiderPeriod = -1;
    bool closed = false;
    // The window is modal: look at it and widen its period from inside its own event loop, then close it.
    std::function<void()> lookAtTheWindow;
    QObject guard; // ends the looks still pending when no window opened
    // report->click() only returns once the modal window closes, so this callback polls every 10
    // ms for the active modal widget, then acts on it from inside that window's event loop.
    lookAtTheWindow = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            QTimer::singleShot(10, &guard, lookAtTheWindow);
            return;
        }
        caption = modal->windowTitle();
        if (auto *from = modal->findChild<QDateEdit *>(QStringLiteral("dtFrom")))
            from->setDate(QDate(2024, 4, 1));
        if (auto *show = modal->findChild<QPushButton *>(QStringLiteral("btnShowReport")))
            show->click();
        if (auto *grid = modal->findChild<QTreeWidget *>(QStringLiteral("grdActivity"))) {
            rowsOfTheWiderPeriod = 0;
            for (int day = 0; day < grid->topLevelItemCount(); ++day)
                rowsOfTheWiderPeriod += grid->topLevelItem(day)->childCount();
        }
        closed = modal->close();
    };
    // Queued before the click, so it first runs inside the modal window's own event loop.
    QTimer::singleShot(0, &guard, lookAtTheWindow);
    report->click();

    EXPECT_TRUE(closed);
    EXPECT_EQ(caption,
              QStringLiteral("Activity Report - cash updates, transactions and dividends ex/pay days"));
    // From 1 April the ex-day of 25 April and the pay day of 6 May join the two transactions.
    EXPECT_EQ(rowsOfTheWiderPeriod, 4);
    // After closing, the activity dataset holds the two last-30-day records again, not the four of
    // the wider period.
    EXPECT_EQ(workspace_.cdsActivityReport.RecordCount(), 2u);
    EXPECT_EQ(CardTexts(), last30Days);
}

TEST_F(OverviewActivityWidgetTest, TheBuildRunsBehindTheProgressWindowInItsOrder)
{
    page_.show();
    page_.Rebuild();
    // The first progress text is empty, then one step per build stage in this order.
    EXPECT_THAT(interaction_.progressTexts,
                ::testing::ElementsAre(
                    "", "Generating activity report", "Generating dividends warnings/increases",
                    "Collecting portfolio tickers", "Calculating dividends", "Calculating investments",
                    "Calculating portfolio dividends growth", "Finishing"));
    // Once the build ends, the progress display is hidden and the page is enabled again.
    EXPECT_FALSE(interaction_.progressVisible);
    EXPECT_TRUE(page_.isEnabled());
}

TEST_F(OverviewActivityWidgetTest, TheLineUnderTheImportButtonsShowsTheLastImport)
{
    auto *line = Find<QLabel>("lblLastImport");
    // Until the first Rebuild the label keeps its initial text.
    EXPECT_EQ(line->text(), QStringLiteral("This will process the list automatically"));
    page_.Rebuild();
    // No import date has been stored, so the date shows as N/A.
    EXPECT_EQ(line->text(), QStringLiteral("Last imported on N/A"));
    workspace_.Settings().SetLastCorvinImportDate(D(2024, 3, 5));
    page_.Rebuild();
    EXPECT_EQ(line->text(), QStringLiteral("Last imported on 05/03/2024"));
    workspace_.Settings().SetDateFormat(1);
    page_.Rebuild();
    // Date format 1 puts the month first, so 5 March reads 03/05/2024.
    EXPECT_EQ(line->text(), QStringLiteral("Last imported on 03/05/2024"));
}

TEST_F(OverviewActivityWidgetTest, ImportButtonsAskForTheListAndPortfolioImports)
{
    page_.show();
    page_.Rebuild();
    int importRequests = 0;
    QObject::connect(&page_, &OverviewPageWidget::ImportPortfolioRequested,
                     [&importRequests] { ++importRequests; });
    auto *portfolio = Find<QPushButton>("btnImportPortfolio");
    // While the portfolio has holdings, the portfolio import button is hidden.
    EXPECT_TRUE(portfolio->isHidden()) << "a portfolio with holdings has nothing to import into";

    std::vector<bool> requested;
    QObject::connect(&page_, &OverviewPageWidget::ImportListRequested,
                     [&requested](bool aAutomatic) { requested.push_back(aAutomatic); });
    // The main list button sends true, the menu's file action sends false, and the menu's second
    // action sends the portfolio import request instead.
    Find<QPushButton>("btnImportCorvin")->click();
    auto *more = Find<QMenu>("pmMoreOptions");
    ASSERT_EQ(more->actions().size(), 2);
    EXPECT_EQ(more->actions()[0]->text(), QStringLiteral("Import Corvin screener sheet file (CSV)"));
    EXPECT_EQ(more->actions()[1]->text(), QStringLiteral("Import existing portfolio"));
    more->actions()[0]->trigger();
    more->actions()[1]->trigger();
    EXPECT_EQ(requested, (std::vector<bool>{true, false})) << "the automatic import, then the file import";
    EXPECT_EQ(importRequests, 1);
    EXPECT_TRUE(interaction_.messages.empty());
    // The import date still counts as zero days or fewer and the screener is still empty, because
    // only the signals fired.
    EXPECT_LE(ToSettingsDays(workspace_.Settings().LastCorvinImportDate()), 0) << "nothing was imported";
    EXPECT_EQ(workspace_.cdsScreener.RecordCount(), 0u);

    page_.SetAllPortfoliosShown(true);
    // Showing all portfolios disables the menu's portfolio import.
    EXPECT_FALSE(more->actions()[1]->isEnabled());
    page_.SetAllPortfoliosShown(false);
    EXPECT_TRUE(more->actions()[1]->isEnabled());

    workspace_.cds.EmptyDataset();
    page_.Rebuild();
    // With the holdings emptied and the page rebuilt, the portfolio button shows and sends the
    // same request as the menu action.
    EXPECT_FALSE(portfolio->isHidden());
    portfolio->click();
    EXPECT_EQ(importRequests, 2);
    EXPECT_TRUE(interaction_.messages.empty()) << "every import button now imports";
}

} // namespace
} // namespace perennia
