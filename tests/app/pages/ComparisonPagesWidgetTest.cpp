/*
 * Checks four dashboard comparison pages built from one small portfolio: a grouped dividend
 * history tree, pie charts by stock and by sector, and a stacked gain/loss bar chart. The fixture
 * adds holdings whose calculated fields come from CalculateHoldingFields, plus dividend rows. Each
 * test constructs a page on the workspace, calls Rebuild to fill its model or chart, and reads
 * back labels, colours and keyboard navigation. The routing test instead starts the full main
 * window with the opening wizard answered, adds data after startup, and checks that bringing each
 * dashboard tab to the front builds its page from that data.
 */
#include "OpeningWizardDriver.h"

#include <DividendsHistoryPage.h>
#include <GainLossPage.h>
#include <SectorsDiversityPage.h>
#include <StocksDiversityPage.h>
#include <TfrmMain.h>

#include <Calendar.h>
#include <FakeWeb.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QColor>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::Add;
using test::D;

// KO (cost 500, worth 600) and T (cost 300, worth 240) in two sectors, and the dollar cash (200); KO cut
// its dividend, ABBV is not held.
class ComparisonPagesWidgetTest : public ::testing::Test
{
protected:
    ComparisonPagesWidgetTest()
        : workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {
        test::OpenNewPortfolio(workspace_, "Main");
        // The calculation hook is installed before Hold adds rows, so every row gets its
        // calculated fields; the values the pages show equal stocks times last price, e.g. 10 × 60
        // = 600 for KO.
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
        Hold("KO", "Coca-Cola", "Beverages", 10, 50, 60, REGULAR);
        Hold("T", "AT&T", "Telecom", 20, 15, 12, REGULAR);
        Hold("USD", "US Dollar", "Cash", 1, 200, 200, CASH);
        Pay("KO", D(2024, 6, 14), 0.44);
        Pay("KO", D(2024, 3, 14), 0.46);
        // ABBV has dividend history but no holding, which is what puts it in the history tree's
        // "No" group.
        Pay("ABBV", D(2024, 4, 12), 1.55);
    }
    void Hold(const char *aTicker, const char *aCompany, const char *aIndustry, double aStocks,
              double aBought, double aLast, int64_t aType)
    {
        Add(workspace_.cds, {{"ticker", std::string(aTicker)},
                             {"company_name", std::string(aCompany)},
                             {"industry", std::string(aIndustry)},
                             {"stocks", aStocks},
                             {"price_bought", aBought},
                             {"last_price", aLast},
                             {"stock_type", aType}});
    }
    void Pay(const char *aTicker, Date aExDay, double aAmount)
    {
        // Date::day is added to directly, so the pay day lies ten days after the ex-day; the
        // special flag is false for every row.
        Add(workspace_.cdsDividendHistory, {{"ticker", std::string(aTicker)},
                                            {"ex_day", aExDay},
                                            {"pay_day", Date{aExDay.day + 10}},
                                            {"amount", aAmount},
                                            {"special", false}});
    }
    // Collects the slice labels in slice order, which is the order the expectations below rely on.
    static std::vector<QString> Labels(const QPieSeries &aSeries)
    {
        std::vector<QString> labels;
        for (const QPieSlice *slice : aSeries.slices())
            labels.push_back(slice->label());
        return labels;
    }

    // temp_ is declared before workspace_ because workspace_ is constructed from its path.
    test::TempFolder temp_;
    Workspace workspace_;
    GridView myAssets_;
};

TEST_F(ComparisonPagesWidgetTest, HistoryGridGroupsTheRowsAndWritesACutInRed)
{
    DividendsHistoryPage page(workspace_, myAssets_);
    page.Rebuild();
    const QAbstractItemModel &model = page.Model();
    // Top-level rows are the two groups, held symbols first, then symbols seen only in the
    // dividend history.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("In selected portfolio: Yes"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("In selected portfolio: No"));
    const QModelIndex yes = model.index(0, 0);
    ASSERT_EQ(model.rowCount(yes), 1);
    const QModelIndex ko = model.index(0, 0, yes);
    EXPECT_EQ(ko.data().toString(), QStringLiteral("KO"));
    EXPECT_EQ(model.parent(ko), yes);
    // Under a symbol its payments are listed newest first.
    ASSERT_EQ(model.rowCount(ko), 2);
    const QModelIndex newest = model.index(0, DividendsHistoryModel::AmountColumn, ko);
    EXPECT_EQ(model.parent(newest), ko);
    // Amounts are shown with the dollar sign and three decimals.
    EXPECT_EQ(newest.data().toString(), QStringLiteral("$0.440"));
    // 0.44 follows 0.46, a lower amount, so the newest row's foreground is red; the older 0.46 row
    // carries no foreground value at all.
    EXPECT_EQ(newest.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    const QModelIndex older = model.index(1, DividendsHistoryModel::AmountColumn, ko);
    EXPECT_EQ(older.data().toString(), QStringLiteral("$0.460"));
    EXPECT_FALSE(older.data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(0, 0, model.index(1, 0)).data().toString(), QStringLiteral("ABBV"));
    // Collapsed, with the first row current.
    EXPECT_FALSE(page.Grid()->isExpanded(yes));
    EXPECT_EQ(page.Grid()->currentIndex().row(), 0);
    // The grid opens on the "Yes" group itself, a top-level row, not on a symbol inside it.
    EXPECT_FALSE(page.Grid()->currentIndex().parent().isValid());
}

TEST_F(ComparisonPagesWidgetTest, HistoryKeysMoveToASymbolAndToTheEnds)
{
    DividendsHistoryPage page(workspace_, myAssets_);
    page.Rebuild();
    QTreeView *grid = page.Grid();
    const QModelIndex selected = grid->currentIndex();

    // "a" finds ABBV in the collapsed "No" group: the grid opens it and moves there, selecting nothing new.
    QTest::keyClick(grid, Qt::Key_A);
    EXPECT_EQ(grid->currentIndex().data().toString(), QStringLiteral("ABBV"));
    EXPECT_TRUE(grid->isExpanded(page.Model().index(1, 0)));
    // The selection made before the search is still in place.
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(selected.row(), selected.parent()));
    EXPECT_FALSE(grid->selectionModel()->isSelected(grid->currentIndex()));

    // End goes down to the last row shown, Home back to the first; both select.
    QTest::keyClick(grid, Qt::Key_End);
    // With the "No" group now expanded, the last visible row is ABBV, so End lands there.
    EXPECT_EQ(grid->currentIndex().data().toString(), QStringLiteral("ABBV"));
    EXPECT_TRUE(grid->selectionModel()->isSelected(grid->currentIndex()));
    QTest::keyClick(grid, Qt::Key_Home);
    // Home returns to the first top-level row, the "Yes" group.
    EXPECT_EQ(grid->currentIndex(), page.Model().index(0, 0));
    EXPECT_TRUE(grid->selectionModel()->isSelected(grid->currentIndex()));
}

TEST_F(ComparisonPagesWidgetTest, StocksPieCaptionsSharesAndNamesTheLegend)
{
    StocksDiversityPage page(workspace_);
    page.Rebuild();
    ASSERT_EQ(page.Chart()->series().size(), 1);
    const auto *pie = qobject_cast<QPieSeries *>(page.Chart()->series().front());
    ASSERT_NE(pie, nullptr);
    // 240, 600 and 200 of 1040.
    EXPECT_EQ(Labels(*pie), (std::vector<QString>{QStringLiteral("23.08%"), QStringLiteral("57.69%"),
                                                  QStringLiteral("19.23%")}));
    std::vector<QString> legend;
    // QLegend::markers takes a non-const series pointer, hence the const_cast.
    for (const QLegendMarker *marker : page.Chart()->legend()->markers(const_cast<QPieSeries *>(pie)))
        legend.push_back(marker->label());
    EXPECT_EQ(legend, (std::vector<QString>{QStringLiteral("AT&T"), QStringLiteral("Coca-Cola"),
                                            QStringLiteral("US Dollar")}));
    EXPECT_EQ(page.Chart()->title(), QStringLiteral("Diversification"));
}

TEST_F(ComparisonPagesWidgetTest, SectorsPieDrillsDownIntoASectorAndBack)
{
    // The PEP holding brings Beverages to 600 + 400 = 1000.
    Hold("PEP", "PepsiCo", "Beverages", 2, 150, 200, REGULAR); // 400 more in Beverages
    SectorsDiversityPage page(workspace_);
    page.Rebuild();
    const auto pieOf = [&page] {
        return qobject_cast<QPieSeries *>(page.Chart()->series().front());
    };
    ASSERT_NE(pieOf(), nullptr);
    // Beverages 1000, Cash 200, Telecom 240 of 1440.
    EXPECT_EQ(Labels(*pieOf()), (std::vector<QString>{QStringLiteral("69.44%"), QStringLiteral("13.89%"),
                                                      QStringLiteral("16.67%")}));
    // Slice 0 is Beverages, the first sector by name; drilling in splits it into KO 600 and PEP
    // 400 of 1000, giving 60% and 40%.
    page.DrillDown(0);
    EXPECT_TRUE(page.DrilledDown());
    EXPECT_EQ(page.Chart()->title(), QStringLiteral("Symbol: Beverages"));
    EXPECT_EQ(Labels(*pieOf()), (std::vector<QString>{QStringLiteral("60.00%"), QStringLiteral("40.00%")}));
    // ShowSectors returns to the three sector slices.
    page.ShowSectors();
    EXPECT_FALSE(page.DrilledDown());
    EXPECT_EQ(pieOf()->count(), 3);
}

TEST_F(ComparisonPagesWidgetTest, GainLossColumnsTakeTheColourOfTheirSign)
{
    GainLossPage page(workspace_);
    page.Rebuild();
    ASSERT_EQ(page.Chart()->series().size(), 1);
    const auto *series = qobject_cast<QStackedBarSeries *>(page.Chart()->series().front());
    ASSERT_NE(series, nullptr);
    auto *symbols = qobject_cast<QBarCategoryAxis *>(page.Chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(symbols, nullptr);
    // Columns run from the largest loss to the largest gain: T (12 against 15, -20%), the cash at
    // 0%, KO (60 against 50, +20%).
    EXPECT_EQ(symbols->categories(),
              (QStringList{QStringLiteral("T"), QStringLiteral("USD"), QStringLiteral("KO")}));
    const QList<QBarSet *> sets = series->barSets();
    ASSERT_EQ(sets.size(), 3);
    // Set 0 carries gains and set 1 losses; each symbol has a value in only one of them, the other
    // being 0.
    EXPECT_EQ(sets[0]->color(), QColor(0, 128, 0));
    EXPECT_EQ(sets[1]->color(), QColor(255, 0, 0));
    // T lost 20 %, the cash is even, KO gained 20 %: each column in the set of its colour only.
    const double gains[] = {0, 0, 20};
    const double losses[] = {-20, 0, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sets[0]->at(i), gains[i]) << i;
        EXPECT_EQ(sets[1]->at(i), losses[i]) << i;
    }
    // Captions are the signed percentages in column order, with two decimals.
    EXPECT_EQ(page.Captions(), (std::vector<QString>{QStringLiteral("-20.00%"), QStringLiteral("0.00%"),
                                                     QStringLiteral("20.00%")}));
}

// Bringing a page to the front builds it from the current portfolio as it is then.
TEST(ComparisonPagesRoutingTest, EachPageIsBuiltWhenItComesToTheFront)
{
    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    test::FixedClock clock{MakeDateTime(D(2024, 3, 15), 10)};
    // The main window gets its data folder inside the temporary folder, the fixed clock, the
    // scripted interaction and the fake web.
    TfrmMain window(folder.Path() / "PerenniaData", folder.Path(), "Perennia", clock, &interaction, &web);
    // The wizard's answers are queued before StartUp, which shows it.
    test::AnswerOpeningWizard(window);
    window.StartUp();
    Workspace &workspace = window.Work();
    // These rows are added after StartUp; the pages only see them because each page is built when
    // its tab comes to the front.
    Add(workspace.cds, {{"ticker", std::string("KO")},
                        {"company_name", std::string("Coca-Cola")},
                        {"industry", std::string("Beverages")},
                        {"stocks", 10.0},
                        {"price_bought", 50.0},
                        {"last_price", 60.0}});
    Add(workspace.cdsDividendHistory, {{"ticker", std::string("KO")},
                                       {"ex_day", D(2024, 3, 1)},
                                       {"pay_day", D(2024, 3, 11)},
                                       {"amount", 0.485},
                                       {"special", false}});

    // Tab 2 holds the dividend history page, as the lookup below shows; tabs 3, 4 and 8 hold the
    // stocks, sectors and gain/loss pages.
    window.Dashboard().setCurrentIndex(2);
    auto *history = window.findChild<DividendsHistoryPage *>();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->Model().Rows().size(), 1u);
    EXPECT_TRUE(history->Model().Rows().front().inSelectedPortfolio);

    window.Dashboard().setCurrentIndex(3);
    auto *stocks = window.findChild<StocksDiversityPage *>();
    ASSERT_NE(stocks, nullptr);
    ASSERT_EQ(stocks->Chart()->series().size(), 1);
    EXPECT_EQ(qobject_cast<QPieSeries *>(stocks->Chart()->series().front())->count(), 1);

    window.Dashboard().setCurrentIndex(4);
    auto *sectors = window.findChild<SectorsDiversityPage *>();
    ASSERT_NE(sectors, nullptr);
    ASSERT_EQ(sectors->Chart()->series().size(), 1);
    EXPECT_EQ(qobject_cast<QPieSeries *>(sectors->Chart()->series().front())->count(), 1);

    window.Dashboard().setCurrentIndex(8);
    auto *gainLoss = window.findChild<GainLossPage *>();
    ASSERT_NE(gainLoss, nullptr);
    // The one holding bought at 50 and now at 60 gives a single caption of +20%.
    EXPECT_EQ(gainLoss->Captions(), std::vector<QString>{QStringLiteral("20.00%")});
}

} // namespace
} // namespace perennia
