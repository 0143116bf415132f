/*
 * Checks the Qt model layer over a screener dataset. DatasetTableModel turns dataset fields into
 * formatted cell texts, and GridViewProxyModel filters and sorts those rows through a GridView
 * that holds the find text and sort order. DataGrid puts both in a table with a totals footer and
 * a layout that can be saved. The fixture's three rows leave one yield and one price-earning empty
 * and give notes only to KO, so empty cells, averages that skip them and the preview line can all
 * be seen. QAbstractItemModelTester checks each model against Qt's model rules while the tests
 * run.
 */
#include <DataGrid.h>
#include <DatasetTableModel.h>
#include <GridViewProxyModel.h>

#include <Calendar.h>
#include <GridView.h>
#include <ListColumns.h>
#include <Schema.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perennia {
namespace {

using ::testing::ElementsAre;

class ListModelTest : public ::testing::Test
{
protected:
    // JNJ has no yield and PG no price-earning ratio, so each of those columns has exactly one
    // empty cell.
    ListModelTest()
    {
        Add("KO", "Coca-Cola", 3.05, 24.3, "Long-time holding");
        Add("PG", "Procter & Gamble", 2.41, std::nullopt, "");
        Add("JNJ", "Johnson & Johnson", std::nullopt, 16.0, "");
    }

    // Appends and posts one row; optional fields that are not set stay empty rather than zero.
    void Add(const std::string &aTicker, const std::string &aName, std::optional<double> aYield,
             std::optional<double> aPriceEarning, const std::string &aNotes)
    {
        screener->Append();
        screener->Set("ticker", aTicker);
        screener->Set("company_name", aName);
        if (aYield)
            screener->Set("dividend_yield", *aYield);
        if (aPriceEarning)
            screener->Set("price_earning", *aPriceEarning);
        screener->Set("dividend_frequency", int64_t{4});
        screener->Set("last_price", 1234.5);
        screener->Set("next_div_date", DateFromCivil(2024, 4, 1));
        if (!aNotes.empty())
            screener->Set("notes", aNotes);
        screener->Post();
    }

    std::vector<std::string> Column(const QAbstractItemModel &aModel, int aColumn) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < aModel.rowCount(); ++row)
            texts.push_back(aModel.index(row, aColumn).data().toString().toStdString());
        return texts;
    }

    std::unique_ptr<Dataset> screener = MakeDataset("cdsScreener");
    // The grid's layout reports this view's name.
    GridView view{"screener2"};
};

TEST_F(ListModelTest, ShowsCellTextsThroughTheColumnFormats)
{
    DatasetTableModel model(*screener, ScreenerList());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 3);
    // Columns are looked up by field name, because ScreenerList decides their order.
    const int price = model.ColumnOfField("last_price");
    const int frequency = model.ColumnOfField("dividend_frequency");
    const int yield = model.ColumnOfField("dividend_yield");
    const int date = model.ColumnOfField("next_div_date");
    screener->First();
    const int row = static_cast<int>(screener->RecNo());
    EXPECT_EQ(model.index(row, price).data().toString(), QStringLiteral("$1,234.50"));
    EXPECT_EQ(model.index(row, frequency).data().toString(), QStringLiteral("Quarterly"));
    EXPECT_EQ(model.index(row, date).data().toString(), QStringLiteral("01/04/2024"));
    EXPECT_EQ(model.headerData(model.ColumnOfField("Beta"), Qt::Horizontal).toString(),
              QStringLiteral("Beta"));
    EXPECT_TRUE(model.index(0, price).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // Cell option 2 switches dates to year-first.
    model.SetCellOptions(CellTextOptions{2});
    EXPECT_EQ(model.index(row, date).data().toString(), QStringLiteral("2024/04/01"));
    // An empty value shows nothing.
    std::vector<std::string> yields = Column(model, yield);
    EXPECT_EQ(std::count(yields.begin(), yields.end(), ""), 1);

    // A change of the dataset reaches the model.
    Add("T", "AT&T", 6.5, 9.0, "");
    // Appending to the dataset after the model is built still raises its row count.
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(ListModelTest, TheProxyShowsTheGridViewsRowsAndSortsThroughIt)
{
    DatasetTableModel model(*screener, ScreenerList());
    GridViewProxyModel proxy(view, model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int ticker = model.ColumnOfField("ticker");
    EXPECT_THAT(Column(proxy, ticker), ElementsAre("JNJ", "KO", "PG"));

    // Sorting the proxy writes the order into the view, with descending recorded as true.
    proxy.sort(model.ColumnOfField("company_name"), Qt::DescendingOrder);
    EXPECT_THAT(view.SortOrder(), ElementsAre(SortColumn{"company_name", true}));
    EXPECT_THAT(Column(proxy, ticker), ElementsAre("PG", "JNJ", "KO"));

    view.SetFindFields({"company_name", "ticker"});
    // The match ignores case: co finds Coca-Cola, but no other row's name or ticker contains it.
    view.SetFindText("co");
    EXPECT_THAT(Column(proxy, ticker), ElementsAre("KO"));
    // PreviewRole carries the row's notes.
    EXPECT_EQ(proxy.index(0, 0).data(DatasetTableModel::PreviewRole).toString(),
              QStringLiteral("Long-time holding"));

    view.SetFindText("");
    screener->First();
    screener->Delete();
    // A record deleted from the dataset reaches the proxy through the model.
    EXPECT_EQ(proxy.rowCount(), 2);
}

TEST_F(ListModelTest, TheGridKeepsItsColumnsWhenTheDataChangesAndTotalsTheShownRows)
{
    DataGrid grid(*screener, ScreenerList(), view);
    QHeaderView *header = grid.Table()->horizontalHeader();
    const int symbol = grid.Model().ColumnOfField("ticker");
    // The width and position are set by hand to check that they survive the data change below.
    header->resizeSection(symbol, 140);
    header->moveSection(header->visualIndex(symbol), 0);
    // Averages leave empty values out: (3.05 + 2.41) / 2 and (24.3 + 16) / 2.
    const std::vector<std::string> footer = grid.FooterTexts();
    ASSERT_EQ(footer.size(), 4u);
    EXPECT_EQ(footer[0], "3 Companies");
    EXPECT_EQ(footer[1], "Avg: 2.73%");
    EXPECT_EQ(footer[2], "Avg: 20.15");

    Add("T", "AT&T", 6.5, 9.0, "");
    // Adding a row keeps the moved Symbol column first, at its set width.
    EXPECT_EQ(grid.ShownCaptions().front(), "Symbol");
    EXPECT_EQ(header->sectionSize(symbol), 140);
    EXPECT_EQ(grid.FooterTexts()[0], "4 Companies");

    const GridLayout layout = grid.Layout();
    // The layout saves the view's name together with the columns as they are shown, in order and
    // at their widths.
    EXPECT_EQ(layout.name, "screener2");
    EXPECT_EQ(layout.columns.front().field, "ticker");
    EXPECT_EQ(layout.columns.front().width, 140);
    // The rows with a preview line are taller than the others.
    const int ko = grid.Proxy().mapFromSource(grid.Model().index(1, 0)).row();
    EXPECT_GT(grid.Table()->rowHeight(ko), grid.Table()->rowHeight(ko == 0 ? 1 : 0));
}

} // namespace
} // namespace perennia
