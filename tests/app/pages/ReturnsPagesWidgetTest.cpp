#include <CategoryChartView.h>
#include <IncreasePage.h>
#include <RoiPageWidget.h>

#include <Calendar.h>
#include <GridView.h>
#include <ListColumns.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QPercentBarSeries>
#include <QTableWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::Add;
using test::D;

// KO bought for 1000 on 2 January 2023 and worth 1320 a year later, paid 0.5 a share in 2023; NEW held
// without a price; 23 more holdings to fill more than one window of the charts.
class ReturnsPagesWidgetTest : public ::testing::Test
{
protected:
    ReturnsPagesWidgetTest()
        : clock_(MakeDateTime(D(2024, 1, 2), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {
        test::OpenNewPortfolio(workspace_, "Main");
        Hold("KO", 100, 13.2, 1000);
        Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("KO")},
                                            {"shares", 100.0},
                                            {"total_price", 1000.0},
                                            {"commissions", 0.0},
                                            {"buy_date", MakeDateTime(D(2023, 1, 2), 10)}});
        Add(workspace_.cdsDividendHistory, {{"ticker", std::string("KO")},
                                            {"ex_day", D(2023, 6, 1)},
                                            {"pay_day", D(2023, 6, 15)},
                                            {"amount", 0.5},
                                            {"special", false}});
        Hold("NEW", 10, 0, 100);
        for (int i = 0; i < 23; ++i)
            Hold("S" + std::to_string(10 + i), 1, 1, 10);
    }
    void Hold(const std::string &aTicker, double aStocks, double aLastPrice, double aCost)
    {
        Add(workspace_.cds, {{"ticker", aTicker},
                             {"company_name", aTicker + " Inc"},
                             {"stocks", aStocks},
                             {"last_price", aLastPrice},
                             {"total_invested", aCost},
                             {"dividend_frequency", int64_t{4}},
                             {"tax", 0.0}});
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    GridView myAssets_;
};

TEST_F(ReturnsPagesWidgetTest, RoiPageDrawsTwentyColumnsAtATimeAndTheReturnsOfThePeriodPicked)
{
    RoiPageWidget page(workspace_, clock_, myAssets_);
    page.Rebuild();

    const auto series = page.Chart()->series();
    ASSERT_EQ(series.size(), 1);
    const auto *percent = qobject_cast<QPercentBarSeries *>(series.front());
    ASSERT_NE(percent, nullptr);
    const QList<QBarSet *> sets = percent->barSets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0]->label(), QStringLiteral("Income (dividends)"));
    EXPECT_EQ(sets[1]->label(), QStringLiteral("Invested"));
    ASSERT_EQ(sets[0]->count(), 25);
    EXPECT_DOUBLE_EQ(sets[0]->at(0), 50);
    EXPECT_DOUBLE_EQ(sets[1]->at(0), 950);
    EXPECT_EQ(page.HintOf(0),
              QStringLiteral("Your ROI is: 5.00%, there are approximately 10 years left for 100%"));
    EXPECT_EQ(page.HintOf(1), QStringLiteral("Your ROI is 0%"));
    EXPECT_TRUE(page.HintOf(25).isEmpty());

    auto *symbols = qobject_cast<QBarCategoryAxis *>(page.Chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->min(), QStringLiteral("KO"));
    EXPECT_EQ(symbols->max(), QStringLiteral("S27"));
    // Two notches down move the window two columns on; the end of the columns stops it.
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.ChartView()->viewport(), &down);
    EXPECT_EQ(symbols->min(), QStringLiteral("S10"));
    page.ChartView()->ScrollBy(100);
    EXPECT_EQ(symbols->min(), QStringLiteral("S13"));
    EXPECT_EQ(symbols->max(), QStringLiteral("S32"));

    // Over all of it KO made 1320 + 50 of 1000 in exactly a year, 50 of it half-way (37.97 % a year by a
    // Python XIRR); NEW has neither a price nor a transaction and no result.
    QTableWidget *grid = page.ReturnsGrid();
    ASSERT_EQ(grid->rowCount(), 26);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Portfolio"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("KO"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("37.97%"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("37.00%"));
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("NEW"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("No result"));
    EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("No result"));
    // This year is a day old: KO starts it at 13.1912, the price on 1 January on the line from 10 to today's
    // 13.2 (both rates from a Python XIRR of the same two flows).
    page.PeriodPicker()->setCurrentIndex(0);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("27.44%"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("0.07%"));
}

TEST_F(ReturnsPagesWidgetTest, IncreasePageDrawsLastYearsDividendsBesideTheYearBefore)
{
    IncreasePage page(workspace_, clock_, myAssets_);
    page.Rebuild();
    const auto series = page.Chart()->series();
    ASSERT_EQ(series.size(), 1);
    const auto *bars = qobject_cast<QBarSeries *>(series.front());
    ASSERT_NE(bars, nullptr);
    const QList<QBarSet *> sets = bars->barSets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0]->label(), QStringLiteral("1 year back"));
    EXPECT_EQ(sets[1]->label(), QStringLiteral("2 years back"));
    EXPECT_DOUBLE_EQ(sets[0]->at(0), 0.5);
    EXPECT_DOUBLE_EQ(sets[1]->at(0), 0);
    auto *symbols = qobject_cast<QBarCategoryAxis *>(page.Chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->titleText(), QStringLiteral("Symbol"));
    EXPECT_EQ(symbols->max(), QStringLiteral("S27"));
}

} // namespace
} // namespace perennia
