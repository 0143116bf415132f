/*
 * Checks the overview page's four income gauges, its chart captions and its warnings list against
 * a workspace holding one portfolio, "Main", in a temporary folder, with a clock fixed on 15 June
 * 2024. Each test adds rows to the workspace datasets, then calls LoadSettings and Rebuild before
 * reading what the page shows. Changing the currency picker or the gross box on the page rebuilds
 * it and writes the choice into the portfolio settings, while LoadSettings alone only sets the
 * controls.
 */
#include <OverviewPageWidget.h>

#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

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
    // Members are built in declaration order, so temp_ exists before the workspace takes its path,
    // and page_, declared last, is built from a workspace, clock and grid that already exist.
    OverviewPageWidgetTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {
        workspace_.OpenGlobalSettings();
        std::filesystem::create_directories(temp_.Path() / "Main");
        workspace_.OpenPortfolio("Main");
        // Each time the holdings dataset calculates its fields it runs CalculateHoldingFields, so
        // rows added by the tests get calculated holding fields as well.
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
        // The converter keeps an amount when the code passed is USD and halves it for any other
        // code: with the euro picked, the next 365 days' four KO payments of 50 dollars, 200 in
        // all, show as €100.00.
        page_.SetConverter([](double aAmount, DateTime, std::string_view aCode, bool) {
            return aCode == "USD" ? aAmount : aAmount / 2;
        });
    }

    // KO costs 100 × 40 = 4,000 dollars and is worth 100 × 50 = 5,000; the 2020 purchase predates
    // the 25 April ex day, and the one payment of 0.50 a share gives 50 dollars received. With
    // aTax 25 the net figures are three quarters of gross: $150.00 against $200.00.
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
    // Uses EXPECT rather than ASSERT, so a missing widget records a failure naming it and the test
    // goes on with nullptr.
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
    OverviewPageWidget page_{workspace_, clock_, myAssets_, {}};
};

TEST_F(OverviewPageWidgetTest, GaugesShowTheFourIncomeFiguresInThePagesCurrency)
{
    HoldKo();
    // The currency index is stored before LoadSettings so the page starts in it; index 1 shows
    // euros here.
    workspace_.Portfolio().SetDashboardCurrency(1);
    page_.LoadSettings();
    page_.Rebuild();
    // Next 365 days: four payments of 50 dollars; this year: the one received and two projected.
    EXPECT_EQ(Gauges(), (std::vector<QString>{QStringLiteral("€100.00"), QStringLiteral("€75.00"),
                                              QStringLiteral("€50.00"), QStringLiteral("€100.00")}));

    // Hiding cents is set straight on the portfolio, and the rebuild that the picker's change
    // makes shows it: £100 instead of £100.00.
    workspace_.Portfolio().SetHideTotalsCents(true);
    Find<QComboBox>("icbDashboardCurrency")->setCurrentIndex(2);
    EXPECT_EQ(workspace_.Portfolio().DashboardCurrency(), 2) << "the picker's choice is the portfolio's";
    EXPECT_EQ(Gauges(), (std::vector<QString>{QStringLiteral("£100"), QStringLiteral("£75"),
                                              QStringLiteral("£50"), QStringLiteral("£100")}));
}

TEST_F(OverviewPageWidgetTest, GrossShowsTheAmountsBeforeTaxAndIsRemembered)
{
    // Gauge 0, the next 365 days, is 4 × 50 = 200 dollars before tax and 150 after a tax of 25;
    // with no currency set the page shows dollars.
    HoldKo(25);
    page_.LoadSettings();
    page_.Rebuild();
    EXPECT_EQ(page_.GaugeText(0), QStringLiteral("$150.00"));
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
    page_.resize(1200, 700);
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    // Market value 2,500 is 25% over the 2,000 cost and the 25 received is 1.25% of it, so the
    // first column adds both: €2,525.00 at 26.25%.
    page_.Rebuild();
    // Cost 2,000 euros, market value 2,500, dividends received 25.
    EXPECT_EQ(page_.InvestmentCaptions(),
              (std::vector<QString>{QStringLiteral("26.25%\n€2,525.00"), QStringLiteral("25%\n€2,500.00"),
                                    QStringLiteral("1.25%\n€25.00"), QStringLiteral("€2,000.00"),
                                    QStringLiteral("€0.00")}));
    // Only the start of the tab caption is fixed; the average increase after it comes from the
    // projection.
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
    EXPECT_FALSE(fine->isHidden());
    EXPECT_TRUE(recheck->isHidden());

    // PEP paid its last quarterly dividend six months ago: it should have announced the next one.
    Add(workspace_.cds,
        {{"ticker", std::string("PEP")}, {"stocks", 10.0}, {"dividend_frequency", int64_t{4}}});
    Add(workspace_.cdsPurchaseHistory,
        {{"symbol", std::string("PEP")}, {"shares", 10.0}, {"buy_date", MakeDateTime(D(2020, 1, 2), 10)}});
    // The pay day of 15 December 2023 plus a quarter gives the 15/03/2024 in the warning, already
    // past on the clock's 15 June.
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
    EXPECT_EQ(recheckAsked.front().front().toStringList(), QStringList{QStringLiteral("PEP")});

    QSignalSpy openAsked(&page_, &OverviewPageWidget::OpenStockRequested);
    emit warnings->itemDoubleClicked(warnings->item(0));
    ASSERT_EQ(openAsked.count(), 1);
    EXPECT_EQ(openAsked.front().front().toString(), QStringLiteral("PEP"));
}

} // namespace
} // namespace perennia
