/*
 * Tests how a dataset reaches the screen: through a table model that formats each field, a proxy
 * that applies a grid view's order, find text and selection, and a data grid that combines both
 * with a frozen left band and a footer of totals. Each fixture test starts from a fresh dataset of
 * three records and a grid view named "screener2", and builds the model, proxy or grid on top of
 * them. The helpers at the top fill records and read back the shown texts. The later tests cover
 * how column fitting sizes the band, and how the holdings display converts money and colours
 * cells.
 */
#include <DataGrid.h>
#include <DatasetTableModel.h>
#include <GridViewProxyModel.h>

#include <Calendar.h>
#include <GridView.h>
#include <ListColumns.h>
#include <Schema.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perennia {
namespace {

using ::testing::ElementsAre;

// Gives each test three records with deliberate gaps: the second has no price/earning, the third
// no yield, and only the first has notes. This lets tests count empty cells, averages and preview
// rows against known data.
class ListModelTest : public ::testing::Test
{
protected:
    ListModelTest()
    {
        Add("KO", "Coca-Cola", 3.05, 24.3, "Long-time holding");
        Add("PG", "Procter & Gamble", 2.41, std::nullopt, "");
        Add("JNJ", "Johnson & Johnson", std::nullopt, 16.0, "");
    }

    // Appends one record and posts it, so every model built on the dataset sees a finished insert.
    // A nullopt yield or price/earning, or empty notes, leaves the field unset rather than storing
    // zero or "". Empty cells and the averages depend on that.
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
        // Fields not passed in get the same value on every record, so only the passed fields tell
        // rows apart in sorting, finding and fitting.
        screener->Set("dividend_frequency", int64_t{4});
        screener->Set("last_price", 1234.5);
        screener->Set("next_div_date", DateFromCivil(2024, 4, 1));
        if (!aNotes.empty())
            screener->Set("notes", aNotes);
        screener->Post();
    }

    // Reads the display text of one column for every row in model order. It works on the table
    // model and on the proxy alike, so the same check shows raw order or the view's order.
    std::vector<std::string> Column(const QAbstractItemModel &aModel, int aColumn) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < aModel.rowCount(); ++row)
            texts.push_back(aModel.index(row, aColumn).data().toString().toStdString());
        return texts;
    }

    // Each fixture gets its own dataset, so records added or deleted in one test never reach
    // another.
    std::unique_ptr<Dataset> screener = MakeDataset("cdsScreener");
    // The grid view's name is what the saved layout reports as its name, as the third test checks.
    GridView view{"screener2"};
};

TEST_F(ListModelTest, ShowsCellTextsThroughTheColumnFormats)
{
    DatasetTableModel model(*screener, ScreenerList());
    // The tester checks the model's consistency on every change signal. Fatal mode aborts the test
    // at the first violation instead of carrying on.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 3);
    const int price = model.ColumnOfField("last_price");
    const int frequency = model.ColumnOfField("dividend_frequency");
    const int yield = model.ColumnOfField("dividend_yield");
    const int date = model.ColumnOfField("next_div_date");
    screener->First();
    // The dataset's record number is used as the model row, so this row is the record the cursor
    // was moved to.
    const int row = static_cast<int>(screener->RecNo());
    EXPECT_EQ(model.index(row, price).data().toString(), QStringLiteral("$1,234.50"));
    EXPECT_EQ(model.index(row, frequency).data().toString(), QStringLiteral("Quarterly"));
    EXPECT_EQ(model.index(row, date).data().toString(), QStringLiteral("01/04/2024"));
    EXPECT_EQ(model.headerData(model.ColumnOfField("Beta"), Qt::Horizontal).toString(),
              QStringLiteral("Beta"));
    // Money columns are expected to align right; only the right-alignment flag is tested, not the
    // whole alignment value.
    EXPECT_TRUE(model.index(0, price).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // With these options the same date is expected in year-first order, so the model must
    // re-format cells rather than keep texts from before.
    model.SetCellOptions(CellTextOptions{2});
    EXPECT_EQ(model.index(row, date).data().toString(), QStringLiteral("2024/04/01"));
    // An empty value shows nothing.
    std::vector<std::string> yields = Column(model, yield);
    // Only the third record lacks a yield, so exactly one empty text is expected; an empty yield
    // must not show as zero.
    EXPECT_EQ(std::count(yields.begin(), yields.end(), ""), 1);

    // A change of the dataset reaches the model.
    Add("T", "AT&T", 6.5, 9.0, "");
    // Adding a record after the model is built must grow its row count with no manual reset.
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(ListModelTest, TheProxyShowsTheGridViewsRowsAndSortsThroughIt)
{
    DatasetTableModel model(*screener, ScreenerList());
    GridViewProxyModel proxy(view, model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int ticker = model.ColumnOfField("ticker");
    // Before any sort the proxy is expected to list rows in ticker order, whatever order the model
    // holds.
    EXPECT_THAT(Column(proxy, ticker), ElementsAre("JNJ", "KO", "PG"));

    // Sorting the proxy is expected to write the order into the grid view; the true flag in
    // SortColumn goes with the descending request.
    proxy.sort(model.ColumnOfField("company_name"), Qt::DescendingOrder);
    EXPECT_THAT(view.SortOrder(), ElementsAre(SortColumn{"company_name", true}));
    EXPECT_THAT(Column(proxy, ticker), ElementsAre("PG", "JNJ", "KO"));

    // The find text "co" occurs in only one company name, and there with a capital C. A single row
    // is left, which also shows the match ignores letter case.
    view.SetFindFields({"company_name", "ticker"});
    view.SetFindText("co");
    EXPECT_THAT(Column(proxy, ticker), ElementsAre("KO"));
    // The preview role of the remaining row gives its notes, the one record that has any.
    EXPECT_EQ(proxy.index(0, 0).data(DatasetTableModel::PreviewRole).toString(),
              QStringLiteral("Long-time holding"));

    // The find text is cleared first, so the drop to two rows comes from the delete alone and not
    // from filtering.
    view.SetFindText("");
    screener->First();
    screener->Delete();
    EXPECT_EQ(proxy.rowCount(), 2);
}

TEST_F(ListModelTest, TheGridKeepsItsColumnsWhenTheDataChangesAndTotalsTheShownRows)
{
    DataGrid grid(*screener, ScreenerList(), view);
    QHeaderView *header = grid.Table()->horizontalHeader();
    const int symbol = grid.Model().ColumnOfField("ticker");
    // The ticker column is given a width and a place of its own, to show later that a data refresh
    // keeps both.
    header->resizeSection(symbol, 140);
    header->moveSection(header->visualIndex(symbol), 0);
    // Averages leave empty values out: (3.05 + 2.41) / 2 and (24.3 + 16) / 2.
    const std::vector<std::string> footer = grid.FooterTexts();
    // One footer text per footer entry: a count, two averages and a fourth entry not checked here.
    ASSERT_EQ(footer.size(), 4u);
    EXPECT_EQ(footer[0], "3 Companies");
    EXPECT_EQ(footer[1], "Avg: 2.73%");
    EXPECT_EQ(footer[2], "Avg: 20.15");

    Add("T", "AT&T", 6.5, 9.0, "");
    EXPECT_EQ(grid.ShownCaptions().front(), "Symbol");
    // The width set before the new record survives the refresh that the Add triggers.
    EXPECT_EQ(header->sectionSize(symbol), 140);
    EXPECT_EQ(grid.FooterTexts()[0], "4 Companies");

    const GridLayout layout = grid.Layout();
    EXPECT_EQ(layout.name, "screener2");
    EXPECT_EQ(layout.columns.front().field, "ticker");
    EXPECT_EQ(layout.columns.front().width, 140);
    // The rows with a preview line are taller than the others.
    const int ko = grid.Proxy().mapFromSource(grid.Model().index(1, 0)).row();
    EXPECT_GT(grid.Table()->rowHeight(ko), grid.Table()->rowHeight(ko == 0 ? 1 : 0));
}

TEST_F(ListModelTest, TheMainBandStaysAtTheLeftWhileTheOtherBandScrolls)
{
    // Forty more rows make the table scroll vertically, and every third gets a note, so row
    // heights vary and must stay matched between the two tables.
    for (int i = 0; i < 40; ++i)
        Add("S" + std::to_string(i), "Stock " + std::to_string(i), 1.0 + i, 10.0, i % 3 == 0 ? "Note" : "");
    DataGrid grid(*screener, ScreenerList(), view);
    grid.resize(800, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTableView *table = grid.Table();
    QTableView *frozen = grid.FrozenTable();
    ASSERT_NE(frozen, nullptr);

    // Exactly the Main band's shown columns, at least 257 pixels together, over the left edge of the rows.
    const auto captions = [&grid](const QTableView *aTable) {
        std::vector<std::string> shown;
        const QHeaderView *header = aTable->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                shown.push_back(grid.Model().Columns()[static_cast<size_t>(logical)].HeaderText());
        }
        return shown;
    };
    EXPECT_EQ(captions(frozen), grid.ShownBands().front().second);
    const int mainWidth = grid.FrozenWidth();
    EXPECT_GE(mainWidth, 257);
    // The frozen table lies over the main table from the header's top down to the viewport's
    // bottom. One is added because a rectangle's bottom coordinate is inclusive.
    EXPECT_EQ(frozen->geometry(),
              QRect(table->viewport()->x(), table->horizontalHeader()->y(), mainWidth,
                    table->viewport()->geometry().bottom() - table->horizontalHeader()->y() + 1));

    // Scrolling sideways moves the other band's columns and leaves the Main band where it was.
    const int sector = grid.Model().ColumnOfField("industry");
    const int sectorBefore = table->horizontalHeader()->sectionViewportPosition(sector);
    const QRect frozenBefore = frozen->geometry();
    // The scroll test needs at least 100 pixels of sideways range, or the position check could
    // pass by clamping.
    ASSERT_GT(table->horizontalScrollBar()->maximum(), 100);
    table->horizontalScrollBar()->setValue(100);
    EXPECT_EQ(table->horizontalHeader()->sectionViewportPosition(sector), sectorBefore - 100);
    EXPECT_EQ(frozen->geometry(), frozenBefore);
    // The frozen header never scrolls sideways; its offset stays zero while the main header moves.
    EXPECT_EQ(frozen->horizontalHeader()->offset(), 0);

    // Rows go together: scrolling down, the chosen row and the taller rows with a preview line.
    ASSERT_GT(table->verticalScrollBar()->maximum(), 0);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    // Vertical scrolling is synced both ways: the frozen table follows the main table, and the
    // main table follows the frozen one.
    EXPECT_EQ(frozen->verticalScrollBar()->value(), table->verticalScrollBar()->value());
    frozen->verticalScrollBar()->setValue(10);
    EXPECT_EQ(table->verticalScrollBar()->value(), 10);
    table->selectRow(5);
    EXPECT_TRUE(frozen->selectionModel()->isRowSelected(5, {}));
    // Every row height must match, or rows with a preview line would drift out of line between the
    // two tables.
    for (int row = 0; row < grid.Proxy().rowCount(); ++row)
        ASSERT_EQ(frozen->rowHeight(row), table->rowHeight(row)) << row;

    // Moving to a cell of the other band never leaves it under the Main band.
    table->setCurrentIndex(grid.Proxy().index(5, sector));
    // After moving to a scrolling column, that column must start at or right of the frozen band's
    // edge, not hidden under it.
    EXPECT_GE(table->horizontalHeader()->sectionViewportPosition(sector), grid.FrozenWidth());

    // A column widened in the Main band widens the band; the layout keeps it.
    const int symbol = grid.Model().ColumnOfField("ticker");
    const int symbolWidth = table->horizontalHeader()->sectionSize(symbol);
    // Resizing a column in the frozen header must reach the main header too. The band widens by
    // the same 40 pixels, and so does the frozen widget.
    frozen->horizontalHeader()->resizeSection(symbol, symbolWidth + 40);
    EXPECT_EQ(table->horizontalHeader()->sectionSize(symbol), symbolWidth + 40);
    EXPECT_EQ(grid.FrozenWidth(), mainWidth + 40);
    EXPECT_EQ(frozen->width(), mainWidth + 40);
    // A column moved among the Main band's columns moves in the list, and the person's change is reported.
    int reported = 0;
    // Counts signals for layout changes a person makes, to tell them apart from changes the
    // program makes.
    QObject::connect(&grid, &DataGrid::LayoutChangedByUser, [&reported] { ++reported; });
    QHeaderView *frozenHeader = frozen->horizontalHeader();
    // Moving the ticker first in the frozen header must reorder the main list as well, keeping the
    // two captions lists equal.
    frozenHeader->moveSection(frozenHeader->visualIndex(symbol), 0);
    EXPECT_EQ(grid.ShownCaptions().front(), "Symbol");
    EXPECT_EQ(captions(frozen), grid.ShownBands().front().second);
    EXPECT_GT(reported, 0);

    const GridLayout layout = grid.Layout();
    EXPECT_EQ(layout.bandWidths.front(), mainWidth + 40);
    EXPECT_EQ(layout.columns.front().field, "ticker");

    GridView otherView{"screener2"};
    // A fresh grid with its own view, given the saved layout, must report the widened band and an
    // equal layout, so the layout round-trips.
    DataGrid restored(*screener, ScreenerList(), otherView);
    restored.ApplyLayout(layout);
    EXPECT_EQ(restored.FrozenWidth(), mainWidth + 40);
    EXPECT_EQ(restored.Layout(), layout);
}

// Each shown column of the Main band is wide enough for its whole caption and its whole total.
void ExpectMainBandReadable(const DataGrid &aGrid)
{
    const QHeaderView *header = aGrid.Table()->horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int checked = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || !aGrid.IsFrozenSection(logical))
            continue;
        ++checked;
        const QString caption
            = QString::fromStdString(aGrid.Model().Columns()[static_cast<size_t>(logical)].HeaderText());
        EXPECT_GE(header->sectionSize(logical), header->fontMetrics().horizontalAdvance(caption) + margins)
            << caption.toStdString();
    }
    EXPECT_GE(checked, 5);
    const auto &footer = aGrid.List().footer;
    const auto texts = aGrid.FooterTexts();
    const QWidget *strip = aGrid.findChild<QWidget *>(QStringLiteral("Footer"));
    ASSERT_NE(strip, nullptr);
    // Footer entries whose field has no column, whose column is hidden, or whose column scrolls
    // are skipped; only the frozen band's totals are checked here.
    for (size_t i = 0; i < footer.size() && i < texts.size(); ++i) {
        const int logical = aGrid.Model().ColumnOfField(footer[i].field);
        if (logical < 0 || header->isSectionHidden(logical) || !aGrid.IsFrozenSection(logical))
            continue;
        EXPECT_GE(header->sectionSize(logical) - 6,
                  strip->fontMetrics().horizontalAdvance(QString::fromStdString(texts[i])))
            << texts[i];
    }
}

TEST_F(ListModelTest, FittingTheColumnsToTheirContentsKeepsTheMainBandReadable)
{
    // A very long company name makes the fitted contents far wider than the band's set width.
    Add("BRK.B", "Berkshire Hathaway Incorporated, Class B Common Stock, held for the long run", 0.1, 8.0,
        "");
    DataGrid grid(*screener, ScreenerList(), view);
    int reported = 0;
    QObject::connect(&grid, &DataGrid::LayoutChangedByUser, [&reported] { ++reported; });
    grid.FitColumnsToContents();
    // The same list with a Main band of no set width, fitted alike.
    ListDescription unbounded = ScreenerList();
    // A band width of zero stands for no set width, so this grid shows how wide the fitted frozen
    // columns would be unconstrained.
    unbounded.bands.front().width = 0;
    GridView otherView{"screener2"};
    DataGrid free(*screener, unbounded, otherView);
    free.FitColumnsToContents();
    ASSERT_GT(free.FrozenWidth(), 400) << "the contents need more than the band's width";

    // The band's 257 pixels cannot show nine captions: it grows to what they need, and no further.
    ExpectMainBandReadable(grid);
    EXPECT_GE(grid.FrozenWidth(), 257);
    // The band grows past 257 only as far as its captions need, staying narrower than fitting the
    // contents unbounded would make it.
    EXPECT_LT(grid.FrozenWidth(), free.FrozenWidth());
    EXPECT_EQ(grid.Layout().bandWidths.front(), grid.FrozenWidth());
    const QHeaderView *header = grid.Table()->horizontalHeader();
    const QHeaderView *freeHeader = free.Table()->horizontalHeader();
    // Columns outside the frozen band are expected to fit exactly as in the unbounded grid, so the
    // band's limit affects only its own columns.
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || grid.IsFrozenSection(logical))
            continue;
        EXPECT_EQ(header->sectionSize(logical), freeHeader->sectionSize(logical))
            << "the columns that scroll are fitted to their contents: " << logical;
    }
    EXPECT_EQ(reported, 0) << "fitting is the program's doing, not a person's layout change";

    // A layout stored with the squeezed band is shown readable too.
    GridLayout squeezed = grid.Layout();
    // A stored width of 257 is too narrow for the captions; applying it must still widen the band
    // to readable.
    squeezed.bandWidths.front() = 257;
    GridView thirdView{"screener3"};
    DataGrid restored(*screener, ScreenerList(), thirdView);
    restored.ApplyLayout(squeezed);
    ExpectMainBandReadable(restored);

    // A band wide enough for its captions keeps its set width exactly.
    ListDescription wide = ScreenerList();
    // With a hundred pixels more than the unbounded fit needs, the set width is kept as is.
    wide.bands.front().width = free.FrozenWidth() + 100;
    GridView fourthView{"screener4"};
    DataGrid roomy(*screener, wide, fourthView);
    roomy.FitColumnsToContents();
    EXPECT_EQ(roomy.FrozenWidth(), free.FrozenWidth() + 100);
}

TEST_F(ListModelTest, AListNotOnScreenIsFittedWhenShownOrWhenItsLayoutIsRead)
{
    Add("BRK.B", "Berkshire Hathaway Incorporated, Class B Common Stock, held for the long run", 0.1, 8.0,
        "");
    // Collects every section size, hidden ones included, so the comparisons cover the whole
    // header.
    const auto widths = [](DataGrid &aGrid) {
        std::vector<int> sizes;
        const QHeaderView *header = aGrid.Table()->horizontalHeader();
        for (int logical = 0; logical < header->count(); ++logical)
            sizes.push_back(header->sectionSize(logical));
        return sizes;
    };
    GridView fittedView{"fitted"};
    DataGrid fitted(*screener, ScreenerList(), fittedView);
    fitted.FitColumnsToContents();

    // Hidden, the list keeps its widths until it is shown, and is then fitted as at once.
    GridView shownView{"shown"};
    DataGrid shown(*screener, ScreenerList(), shownView);
    const std::vector<int> before = widths(shown);
    // Without this inequality the checks below could not tell a fitted list from an unfitted one.
    ASSERT_NE(before, widths(fitted));
    // A fit asked for while hidden is deferred; the widths stay as they were until the grid is
    // shown.
    shown.FitColumnsWhenShown();
    EXPECT_EQ(widths(shown), before);
    shown.show();
    EXPECT_EQ(widths(shown), widths(fitted));

    // Its layout, read before it was ever shown (saved at the end, written into a workbook), is the fitted
    // one.
    GridView readView{"read"};
    DataGrid read(*screener, ScreenerList(), readView);
    read.FitColumnsWhenShown();
    // Reading the layout of a grid still waiting for its fit is expected to run the fit first, so
    // a saved layout never holds unfitted widths.
    EXPECT_EQ(read.Layout(), fitted.Layout());

    // A layout applied meanwhile is the one shown, as on a list that never waited for a fit.
    GridLayout stored = fitted.Layout();
    for (ColumnLayout &column : stored.columns)
        column.width += 37;
    GridView plainView{"plain"};
    DataGrid plain(*screener, ScreenerList(), plainView);
    plain.ApplyLayout(stored);
    GridView appliedView{"applied"};
    DataGrid applied(*screener, ScreenerList(), appliedView);
    applied.FitColumnsWhenShown();
    // Applying a layout while a fit is pending cancels that fit: when shown, the widths equal
    // those of a grid that never waited.
    applied.ApplyLayout(stored);
    applied.show();
    EXPECT_EQ(widths(applied), widths(plain));
    EXPECT_NE(widths(applied), widths(fitted));
}

TEST_F(ListModelTest, ALongListIsFittedAsWideAsMeasuringEveryCellMakesIt)
{
    // Far more rows than the fitting measures; the widest texts lie late in the list, and a long text of
    // narrow letters stands beside a shorter one of wide letters.
    for (int i = 0; i < 150; ++i) {
        std::string name = "Company " + std::to_string(i);
        // One name of wide letters late in the list, and a longer one of narrow letters early, so
        // a fit judged by text length or by early rows alone would go wrong.
        if (i == 131)
            name = "WWWW MMMM WWWW MMMM WWWW Holdings";
        if (i == 17)
            name = "illi ilil llii iiil lili ilii llli iill";
        Add("S" + std::to_string(i), name, i == 140 ? std::optional<double>(12345.678) : 0.5 + i / 100.0,
            i % 3 == 0 ? std::optional<double>(i * 1.25) : std::nullopt,
            i == 144 ? "A much longer note" : "");
    }
    // The cursor rests on the last posted record; giving it a very large price puts that column's
    // widest text at the end of the list.
    screener->Edit();
    screener->Set("last_price", 98765432.1);
    screener->Post();
    DataGrid grid(*screener, ScreenerList(), view);
    QTableView everyCell;
    everyCell.setModel(grid.Table()->model());
    everyCell.setFont(grid.Table()->font());
    everyCell.setShowGrid(grid.Table()->showGrid());
    // A precision of -1 makes the header measure every row, so this plain view gives the exact
    // width each column needs.
    everyCell.horizontalHeader()->setResizeContentsPrecision(-1);
    // What resizing a column to its contents asks of each view.
    const QAbstractItemView &fitted = *grid.Table();
    const QAbstractItemView &measured = everyCell;
    int compared = 0;
    for (int column = 0; column < grid.Table()->model()->columnCount(); ++column) {
        if (grid.Table()->isColumnHidden(column))
            continue;
        // The grid's own size hint per column must equal the all-rows measurement, however many
        // rows its fitting samples.
        EXPECT_EQ(fitted.sizeHintForColumn(column), measured.sizeHintForColumn(column))
            << grid.Table()->model()->headerData(column, Qt::Horizontal).toString().toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 5);
}

TEST_F(ListModelTest, AGrowingCountWidensItsColumnInTheMainBand)
{
    DataGrid grid(*screener, ScreenerList(), view);
    grid.FitColumnsToContents();
    // Adding 120 records raises the count total from one digit to three after the fit, so the
    // frozen column must widen on its own to keep the footer readable.
    for (int i = 0; i < 120; ++i)
        Add("S" + std::to_string(i), "Stock " + std::to_string(i), 1.0, 10.0, "");
    ExpectMainBandReadable(grid);
}

TEST_F(ListModelTest, TheCurrentRowIsTheDatasetsCurrentRecordAndTheSelectionOutlivesRefreshes)
{
    DataGrid grid(*screener, ScreenerList(), view);
    grid.resize(900, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTableView *table = grid.Table();
    const GridViewProxyModel &proxy = grid.Proxy();
    const int ticker = grid.Model().ColumnOfField("ticker");
    const auto tickerAt = [&](int aRow) {
        return proxy.index(aRow, ticker).data().toString().toStdString();
    };
    const auto rowOf = [&](const std::string &aTicker) {
        for (int row = 0; row < proxy.rowCount(); ++row)
            if (tickerAt(row) == aTicker)
                return row;
        return -1;
    };
    // Clicks the centre of the ticker cell of the row showing that ticker, so clicks follow rows
    // wherever sorting moved them.
    const auto click = [&](const std::string &aTicker, Qt::KeyboardModifiers aModifiers = {}) {
        const QRect cell = table->visualRect(proxy.index(rowOf(aTicker), ticker));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, aModifiers, cell.center());
    };
    const auto currentRow = [&] {
        const QModelIndex current = table->currentIndex();
        return current.isValid() ? tickerAt(current.row()) : std::string();
    };
    const auto selectedRows = [&] {
        std::vector<std::string> tickers;
        for (int row = 0; row < proxy.rowCount(); ++row)
            if (table->selectionModel()->isRowSelected(row, {}))
                tickers.push_back(tickerAt(row));
        return tickers;
    };
    const auto idOf = [&](const std::string &aTicker) {
        // The id comes from the proxy row now showing the ticker; it is looked up each time
        // because rows move between steps.
        return *proxy.IdAt(rowOf(aTicker));
    };

    // A person moving in the list moves the dataset's cursor; the selection is the grid view's.
    click("PG");
    EXPECT_EQ(screener->AsString("ticker"), "PG");
    click("KO", Qt::ControlModifier);
    EXPECT_EQ(screener->AsString("ticker"), "KO");
    // The selection lives in the grid view as record ids; after a plain click and a control-click
    // both records are selected.
    EXPECT_THAT(view.SelectedIds(*screener), ElementsAre(idOf("KO"), idOf("PG")));

    // A new record refreshes every row: the list's current row follows the cursor to the new record, and
    // the selected records stay selected wherever they moved.
    Add("ABBV", "AbbVie", 3.9, 14.0, "");
    // Posting a new record moves the cursor to it, and the current row follows even though every
    // row was refreshed.
    EXPECT_EQ(currentRow(), "ABBV");
    EXPECT_THAT(selectedRows(), ElementsAre("KO", "PG"));
    grid.Proxy().sort(grid.Model().ColumnOfField("company_name"), Qt::DescendingOrder);
    // After the sort the same two records stay selected, now listed in the new display order.
    EXPECT_THAT(selectedRows(), ElementsAre("PG", "KO"));
    EXPECT_EQ(currentRow(), "ABBV");

    // While a record is being edited neither a click nor a key moves the cursor, the list or the selection.
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("KO"))));
    grid.ShowCurrentAndSelection(); // a move alone sends no change notification
    EXPECT_EQ(currentRow(), "KO");
    screener->Edit();
    screener->Set("company_name", "Pending");
    click("JNJ");
    QTest::keyClick(table, Qt::Key_Down);
    // While the record is in edit state the click and the Down key are ignored: the state, the
    // cursor, the pending value and the current row are all unchanged.
    EXPECT_EQ(screener->State(), DatasetState::Edit);
    EXPECT_EQ(screener->AsString("ticker"), "KO");
    EXPECT_EQ(screener->AsString("company_name"), "Pending");
    EXPECT_EQ(currentRow(), "KO");
    EXPECT_THAT(selectedRows(), ElementsAre("PG", "KO"));
    screener->Post();
    // Posting the edit refreshes the rows but keeps the current row and the selection.
    EXPECT_EQ(currentRow(), "KO");
    EXPECT_THAT(selectedRows(), ElementsAre("PG", "KO"));

    // A selection the program makes shows in the list.
    view.SetSelection({idOf("JNJ")});
    EXPECT_THAT(selectedRows(), ElementsAre("JNJ"));
}

TEST_F(ListModelTest, AListWithoutFixedBandsHasNoFrozenTable)
{
    ListDescription list = ScreenerList();
    // Turning off the fixed-left flag of the first band leaves nothing to freeze, so no frozen
    // table is created and the width reports zero.
    list.bands.front().fixedLeft = false;
    DataGrid grid(*screener, list, view);
    EXPECT_EQ(grid.FrozenTable(), nullptr);
    EXPECT_EQ(grid.FrozenWidth(), 0);
}

// Totals wider than every value of their column (nine holdings of $9,000 make $81,000): a fit made when the
// list is first shown leaves each total its whole width, sign and all.
TEST(HoldingsDisplayTest, AFitMadeWhenTheListIsShownKeepsEveryTotalWhole)
{
    auto holdings = MakeDataset("cds");
    for (int i = 0; i < 9; ++i) {
        holdings->Append();
        holdings->Set("ticker", "S" + std::to_string(i));
        holdings->Set("stocks", 1.0);
        holdings->Set("price_bought", 9000.0);
        holdings->Set("last_price", 9000.0);
        holdings->Set("total_invested", 9000.0);
        holdings->Set("total_current_value", 9000.0);
        holdings->Post();
    }
    GridView view{"portfolio"};
    DataGrid grid(*holdings, MyAssetsList(false), view);
    grid.FitColumnsWhenShown();
    grid.show();
    const QHeaderView *header = grid.Table()->horizontalHeader();
    const QWidget *strip = grid.findChild<QWidget *>(QStringLiteral("Footer"));
    ASSERT_NE(strip, nullptr);
    const std::vector<std::string> totals = grid.FooterTexts();
    int checked = 0;
    // The footer entries and their texts pair up by index, as in the band check above. Empty
    // totals are skipped, and at least two must be checked.
    for (size_t i = 0; i < grid.List().footer.size() && i < totals.size(); ++i) {
        const int logical = grid.Model().ColumnOfField(grid.List().footer[i].field);
        if (logical < 0 || header->isSectionHidden(logical) || totals[i].empty())
            continue;
        ++checked;
        EXPECT_GE(header->sectionSize(logical) - 6,
                  strip->fontMetrics().horizontalAdvance(QString::fromStdString(totals[i])))
            << totals[i];
    }
    EXPECT_GE(checked, 2);
}

TEST(HoldingsDisplayTest, MoneyTakesTheListsCurrencyAndGainsAndPayDatesTheirColours)
{
    auto holdings = MakeDataset("cds");
    // Adds one posted holding; a null pay date leaves that field empty, which the last check
    // relies on.
    const auto hold = [&holdings](const char *aTicker, const char *aSector, double aPrice, double aPl,
                                  std::optional<Date> aPayDate) {
        holdings->Append();
        holdings->Set("ticker", std::string(aTicker));
        holdings->Set("industry", std::string(aSector));
        holdings->Set("stocks", 1.0);
        holdings->Set("last_price", aPrice);
        holdings->Set("price_bought", aPrice);
        holdings->Set("pl", aPl);
        if (aPayDate)
            holdings->Set("next_div_date", *aPayDate);
        holdings->Post();
    };
    const Date today = DateFromCivil(2025, 9, 15);
    hold("KO", "Consumer Defensive", 1234.56, 12.5, DateFromCivil(2025, 9, 8));
    hold("EUR", "Cash", 500, -3, DateFromCivil(2025, 9, 26));
    hold("PEP", "Consumer Defensive", 10, 0, DateFromCivil(2025, 10, 2));
    hold("T", "Communication Services", 20, 1, std::nullopt);
    DatasetTableModel model(*holdings, MyAssetsList(true));
    const int price = model.ColumnOfField("price_bought");
    const int pl = model.ColumnOfField("pl");
    const int payDate = model.ColumnOfField("next_div_date");
    const auto text = [&model](int aRow, int aColumn) {
        return model.index(aRow, aColumn).data().toString().toStdString();
    };
    // The list is in symbol order: EUR, KO, PEP, T.
    ASSERT_EQ(text(1, model.ColumnOfField("ticker")), "KO");
    // Without a display the list shows its own texts and colours.
    EXPECT_EQ(text(1, price), "$1,234.56");
    EXPECT_FALSE(model.index(1, pl).data(Qt::ForegroundRole).isValid());

    // The display's conversion halves every amount, so converted values can be told from originals
    // at a glance.
    model.SetHoldingsDisplay(
        MoneyDisplay{true, 1, [](double aAmount, DateTime, std::string_view, bool) { return aAmount / 2; },
                     DateFromCivil(2025, 9, 14)},
        today);
    // 1234.56 halved is 617.28, shown with cents; 12.5 halved is 6.25, shown as 6 without cents.
    EXPECT_EQ(text(1, price), "€617.28") << "the average price keeps its cents";
    EXPECT_EQ(text(1, pl), "€6") << "other money loses its cents";
    // The cash row shows 500 and -3 unconverted; halving would have given 250 and -1.5.
    EXPECT_EQ(text(0, price), "€500.00") << "cash keeps its amount and shows its own sign";
    EXPECT_EQ(text(0, pl), "€-3");
    const auto colour = [&model](int aRow, int aColumn) {
        return model.index(aRow, aColumn).data(Qt::ForegroundRole);
    };
    // Profit colours follow the sign of pl: positive green, negative red, zero black.
    EXPECT_EQ(colour(1, pl).value<QColor>(), QColor(0, 128, 0));
    EXPECT_EQ(colour(0, pl).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(colour(2, pl).value<QColor>(), QColor(0, 0, 0));
    // Pay dates are compared with the given today: a date already past shows grey, the nearer
    // upcoming date blue and the later one black.
    EXPECT_EQ(colour(1, payDate).value<QColor>(), QColor(192, 192, 192));
    EXPECT_EQ(colour(0, payDate).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(colour(2, payDate).value<QColor>(), QColor(0, 0, 0));
    EXPECT_FALSE(colour(3, payDate).isValid()) << "an empty date draws as any cell";
}

} // namespace
} // namespace perennia
