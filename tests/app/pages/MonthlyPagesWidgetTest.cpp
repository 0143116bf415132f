/*
 * Checks the pages that spread dividend income over months: the stacked monthly chart, the payment
 * matrix with its footer, the zoomed month calendar and the activity report window. The fixture
 * holds KO with two recorded dividends and a clock fixed on 15 June 2024. Each page takes the
 * workspace, the clock and a converter; Identity returns amounts unchanged, so switching currency
 * changes only the sign shown, never the number. Rebuild fills each page; the month view reads the
 * matrix colouring dataset after the matrix page has been rebuilt.
 */
#include <MonthlyDividendsPage.h>
#include <PaymentMatrixPage.h>
#include <TfrmActivityReport.h>
#include <TfrmDivInsideMonthView.h>

#include <Calendar.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QColor>
#include <QDateEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// KO, 100 shares held since 2020 without tax, paid 0.5 in March and 0.5 still to come in June; seen on
// 15 June 2024.
class MonthlyPagesWidgetTest : public ::testing::Test
{
protected:
    MonthlyPagesWidgetTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
    {
        test::OpenNewPortfolio(workspace_, "Main");
        Add(workspace_.cds, {{"ticker", std::string("KO")},
                             {"company_name", std::string("Coca-Cola")},
                             {"stocks", 100.0},
                             {"dividend_frequency", int64_t{4}},
                             {"tax", 0.0}});
        Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("KO")},
                                            {"shares", 100.0},
                                            {"buy_date", MakeDateTime(D(2020, 1, 2), 10)}});
        Add(workspace_.cdsDividendHistory, {{"ticker", std::string("KO")},
                                            {"ex_day", D(2024, 3, 1)},
                                            {"pay_day", D(2024, 3, 10)},
                                            {"amount", 0.5},
                                            {"special", false}});
        Add(workspace_.cdsDividendHistory, {{"ticker", std::string("KO")},
                                            {"ex_day", D(2024, 6, 10)},
                                            {"pay_day", D(2024, 6, 30)},
                                            {"amount", 0.5},
                                            {"special", false}});
    }
    // Matches the converter signature (amount, date, currency code, flag) and returns the amount
    // untouched.
    static double Identity(double aAmount, DateTime, std::string_view, bool) { return aAmount; }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
};

TEST_F(MonthlyPagesWidgetTest, MonthlyChartStacksTheThreeKindsPerMonth)
{
    MonthlyDividendsPage page(workspace_, clock_, Identity);
    page.Rebuild();
    const auto series = page.Chart()->series();
    ASSERT_EQ(series.size(), 1);
    const auto *stacked = qobject_cast<QStackedBarSeries *>(series.front());
    ASSERT_NE(stacked, nullptr);
    const QList<QBarSet *> sets = stacked->barSets();
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[0]->label(), QStringLiteral("Income Received"));
    EXPECT_EQ(sets[1]->label(), QStringLiteral("Income to Receive"));
    EXPECT_EQ(sets[2]->label(), QStringLiteral("Projected Income"));
    auto *months = qobject_cast<QBarCategoryAxis *>(page.Chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(months, nullptr);
    // Four payments a year put the months three apart, from the March payment through June 2025.
    EXPECT_EQ(months->categories(),
              (QStringList{QStringLiteral("03/2024"), QStringLiteral("06/2024"), QStringLiteral("09/2024"),
                           QStringLiteral("12/2024"), QStringLiteral("03/2025"), QStringLiteral("06/2025")}));
    // Each payment is 100 shares × 0.5 = 50. March was paid before 15 June, so it is received;
    // June's ex-day of 10 June has passed but its pay day of 30 June has not, so it is to receive;
    // September onwards is projected.
    EXPECT_EQ(sets[0]->at(0), 50);
    EXPECT_EQ(sets[1]->at(1), 50);
    EXPECT_EQ(sets[2]->at(2), 50);
    EXPECT_EQ(sets[0]->color(), QColor(10, 0, 205));
    EXPECT_EQ(sets[1]->color(), QColor(86, 13, 22));
    EXPECT_EQ(sets[2]->color(), QColor(139, 66, 248));
    // One caption over each month: the sum of its three parts in the portfolio currency.
    EXPECT_EQ(page.Captions(), std::vector<QString>(6, QStringLiteral("$50.00")));
    // A special 0.254 paid in June adds 100 × 0.254 = 25.40, making June 50 + 25.40 = 75.40.
    Add(workspace_.cdsDividendHistory, {{"ticker", std::string("KO")},
                                        {"ex_day", D(2024, 6, 1)},
                                        {"pay_day", D(2024, 6, 5)},
                                        {"amount", 0.254},
                                        {"special", true}});
    // Currency 1 shows the euro sign; with Identity the number stays 75.40.
    workspace_.Portfolio().SetPortfolioCurrency(1);
    page.Rebuild();
    EXPECT_EQ(page.Captions()[1], QStringLiteral("€75.40"));
    // Hiding cents drops the decimals of every caption, €75 and €50.
    workspace_.Portfolio().SetHideTotalsCents(true);
    page.Rebuild();
    EXPECT_EQ(page.Captions()[1], QStringLiteral("€75"));
    EXPECT_EQ(page.Captions()[0], QStringLiteral("€50"));

    // "Gross" is stored for the portfolio and "Ex Day" for the program, and both rebuild the chart.
    page.findChild<QCheckBox *>(QStringLiteral("cbExDay"))->click();
    // The Ex Day choice lands in the program-wide settings, not the portfolio's.
    EXPECT_TRUE(workspace_.Settings().ExDay());
}

TEST_F(MonthlyPagesWidgetTest, MatrixCellsTakeTheirKindsColourAndHiddenKindsBlank)
{
    PaymentMatrixPage page(workspace_, clock_, Identity);
    page.Rebuild();
    auto *grid = page.findChild<QTableWidget *>(QStringLiteral("grdMatrix"));
    ASSERT_NE(grid, nullptr);
    // One row per holding, with the ticker in column 0.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("KO"));
    // Month columns sit side by side, so March, June and September are three columns apart.
    const QTableWidgetItem *march = grid->item(0, 4);
    const QTableWidgetItem *june = grid->item(0, 7);
    const QTableWidgetItem *september = grid->item(0, 10);
    EXPECT_EQ(march->text(), QStringLiteral("$50.00"));
    EXPECT_EQ(march->foreground().color(), QColor(10, 0, 205));
    EXPECT_EQ(june->foreground().color(), QColor(86, 13, 22));
    EXPECT_EQ(september->foreground().color(), QColor(139, 66, 248));
    // The received March amount is also shown in bold.
    EXPECT_TRUE(march->font().bold());
    // One total under each month's column, the count under the names, the grand total under "Total".
    auto *footer = page.findChild<QTableWidget *>(QStringLiteral("grdMatrixFooter"));
    ASSERT_NE(footer, nullptr);
    // The footer is a separate table kept at the same column count and widths as the grid, so each
    // total sits under its column.
    ASSERT_EQ(footer->columnCount(), grid->columnCount());
    EXPECT_EQ(footer->item(0, 1)->text(), QStringLiteral("1 Companies"));
    EXPECT_EQ(footer->item(0, 4)->text(), QStringLiteral("Mar: $50.00"));
    EXPECT_EQ(footer->item(0, 7)->text(), QStringLiteral("Jun: $50.00"));
    EXPECT_EQ(footer->item(0, 15)->text(), QStringLiteral("Jan: $0.00"));
    // The tooltip lines are joined with "\r\n".
    EXPECT_EQ(footer->toolTip(), QStringLiteral("Received: $0.00\r\nTo receive: $50.00\r\nTotal: $50.00"));
    for (int column = 0; column < grid->columnCount(); ++column)
        EXPECT_EQ(footer->columnWidth(column), grid->columnWidth(column)) << column;

    // Clicking the box hides the received kind: the March cell goes blank and its footer total
    // drops to 0.
    page.findChild<QCheckBox *>(QStringLiteral("cbReceived"))->click();
    EXPECT_EQ(grid->item(0, 4)->text(), QString());
    EXPECT_EQ(grid->item(0, 7)->text(), QStringLiteral("$50.00"));
    EXPECT_EQ(footer->item(0, 4)->text(), QStringLiteral("Mar: $0.00"));
    // The remaining total of $200.00 equals four $50 payments once March is hidden.
    EXPECT_EQ(footer->item(0, 14)->text(), QStringLiteral("Tot: $200.00"));
}

TEST_F(MonthlyPagesWidgetTest, MonthViewShowsTheMonthsPaymentsOnTheirDays)
{
    PaymentMatrixPage page(workspace_, clock_, Identity);
    page.Rebuild();
    // The month view reads the colouring dataset after the matrix page's Rebuild.
    const MatrixCells cells(workspace_.cdsMatrixColoring);
    // The currency sign "€" is passed in directly, so the view shows €50.00 for KO even though
    // Identity left the amount in dollars.
    const TfrmDivInsideMonthView view(cells, 6, D(2024, 6, 15), {}, false, "€");
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Zoom in for: 6/2024"));
    // June 2024 began on a Saturday: the 30th is the Sunday of the fifth week.
    auto *day30 = qobject_cast<QLabel *>(view.Calendar()->cellWidget(4, 6));
    ASSERT_NE(day30, nullptr);
    EXPECT_TRUE(day30->text().contains(QStringLiteral("KO: €50.00"))) << day30->text().toStdString();
    // Weeks start on Monday: the 1st, a Saturday, is row 0 column 5, and the 30th is 29 cells
    // later, cell 34, row 4 column 6.
    auto *day1 = qobject_cast<QLabel *>(view.Calendar()->cellWidget(0, 5));
    ASSERT_NE(day1, nullptr);
    EXPECT_FALSE(day1->text().contains(QStringLiteral("KO")));
}

TEST_F(MonthlyPagesWidgetTest, ActivityReportWindowListsThePeriodAndItsSums)
{
    // A purchase of 10 KO for 1000 plus 7 commission on 1 June, and an EUR row on 12 June that the
    // report lists as a cash update.
    Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("KO")},
                                        {"shares", 10.0},
                                        {"total_price", 1000.0},
                                        {"commissions", 7.0},
                                        {"buy_date", MakeDateTime(D(2024, 6, 1), 10)}});
    Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("EUR")},
                                        {"shares", 1.0},
                                        {"total_price", 250.0},
                                        {"commissions", 0.0},
                                        {"buy_date", MakeDateTime(D(2024, 6, 12), 10)}});
    // The report is given Identity and "USD" as its converter and currency code.
    TfrmActivityReport window(workspace_, clock_, {Identity, "USD"});
    QTreeWidget *grid = window.Grid();
    // The last 30 days, one group per day, newest first: the cash update, the ex-day of 10 June (with the
    // 10 shares bought on 1 June) and the purchase. The groups open collapsed, the first one chosen.
    ASSERT_EQ(grid->topLevelItemCount(), 3);
    QStringList days;
    std::vector<QTreeWidgetItem *> rows;
    for (int group = 0; group < grid->topLevelItemCount(); ++group) {
        QTreeWidgetItem *day = grid->topLevelItem(group);
        days << day->text(0);
        EXPECT_FALSE(day->isExpanded()) << day->text(0).toStdString();
        for (int child = 0; child < day->childCount(); ++child)
            rows.push_back(day->child(child));
    }
    EXPECT_EQ(days, (QStringList{QStringLiteral("12/06/2024"), QStringLiteral("10/06/2024"),
                                 QStringLiteral("01/06/2024")}));
    EXPECT_EQ(grid->currentItem(), grid->topLevelItem(0));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->text(1), QStringLiteral("Updated cash amount"));
    // The EUR cash update keeps its own sign, and Identity leaves 250 unchanged.
    EXPECT_EQ(rows[0]->text(2), QStringLiteral("€250.00"));
    // 110 shares are the 100 held since 2020 plus the 10 bought on 1 June, both before the 10 June
    // ex-day.
    EXPECT_EQ(rows[1]->text(1), QStringLiteral("Ex day of 0.5$ (110.00 shares)"));
    EXPECT_EQ(rows[2]->text(1), QStringLiteral("Purchased 10.00 shares"));
    // The purchase row includes its commission, 1000 + 7 = 1,007, while the Purchases sum below
    // counts only the 1,000.
    EXPECT_EQ(rows[2]->text(2), QStringLiteral("$1,007.00"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblPurchases"))->text(),
              QStringLiteral("Purchases: $1,000.00"));
    // No pay day falls inside the period: March's is before it and 30 June is after 15 June.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblDividends"))->text(),
              QStringLiteral("Dividends: $0.00"));

    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblActivityFooter"))->text(),
              QStringLiteral("Tax: $0.00    commissions: $7.00"));

    // A stock's row asks for its stock window; the cash update does not.
    QSignalSpy opened(&window, &TfrmActivityReport::OpenStockRequested);
    emit grid->itemDoubleClicked(rows[0], 1);
    emit grid->itemDoubleClicked(grid->topLevelItem(2), 0);
    // Neither the cash update row nor a day's group row asks for a stock window.
    EXPECT_EQ(opened.count(), 0);
    emit grid->itemDoubleClicked(rows[2], 2);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("KO"));

    auto *from = window.findChild<QDateEdit *>(QStringLiteral("dtFrom"));
    auto *to = window.findChild<QDateEdit *>(QStringLiteral("dtTo"));
    // The default period starts 30 days before 15 June, on 16 May.
    EXPECT_EQ(from->text(), QStringLiteral("16/05/2024"));
    from->setDate(QDate(2024, 7, 1));
    // Moving the start keeps the same span, so 1 July plus 30 days puts the end on 31 July.
    EXPECT_EQ(to->date(), QDate(2024, 7, 31));
}

} // namespace
} // namespace perennia
