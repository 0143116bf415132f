/*
 * Exercises the keyboard, mouse, painting and layout behaviour of two kinds of grid.
 * ScreenerGridTest and HoldingsGridTest build a DataGrid over a dataset, a column list and a
 * GridView. They check typed-character search, the frozen columns, row fills and crossed-out rows,
 * the last by grabbing the viewport as an image. MatrixGridTest builds a PaymentMatrixPage over a
 * new portfolio of three holdings, each with one dividend. It checks search by symbol and company
 * name, click and double-click requests, money formats, and how sorting, moving and resizing are
 * reported and kept across Rebuild.
 */
#include <DataGrid.h>
#include <DatasetTableModel.h>
#include <GridViewProxyModel.h>
#include <PaymentMatrixPage.h>

#include <Calendar.h>
#include <GridView.h>
#include <ListColumns.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::Add;
using test::D;

// Three screener rows; PEP carries a yellow colouring, T is no longer on the imported list.
class ScreenerGridTest : public ::testing::Test
{
protected:
    ScreenerGridTest()
    {
        // Each tuple is a ticker, a company name, a colouring value and the removed flag, appended
        // as one posted row.
        for (const auto &[ticker, name, coloring, removed] :
             {std::tuple{"KO", "Coca-Cola", int64_t{-1}, false},
              std::tuple{"PEP", "PepsiCo", int64_t{0x00FFFF}, false},
              std::tuple{"T", "AT&T", int64_t{0}, true},
              std::tuple{"JNJ", "Johnson & Johnson", int64_t{-1}, false}}) {
            screener->Append();
            screener->Set("ticker", std::string(ticker));
            screener->Set("company_name", std::string(name));
            screener->Set("coloring", coloring);
            screener->Set("removed", removed);
            screener->Post();
        }
        // The grid must be shown and exposed before key presses or pixel grabs mean anything.
        // FocusFirstRow gives the keys a current row to start from.
        grid.resize(900, 300);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.FocusFirstRow();
    }

    // Reads the ticker through the proxy, so row numbers follow the displayed order.
    std::string SymbolAt(int aRow) const
    {
        return grid.Proxy().index(aRow, grid.Model().ColumnOfField("ticker")).data().toString().toStdString();
    }
    // Returns -1 when no displayed row has the ticker.
    int RowOf(const std::string &aTicker) const
    {
        for (int row = 0; row < grid.Proxy().rowCount(); ++row) {
            if (SymbolAt(row) == aTicker)
                return row;
        }
        return -1;
    }
    std::vector<std::string> SelectedSymbols() const
    {
        std::vector<std::string> symbols;
        // selectedRows lists fully selected rows in proxy numbering.
        for (const QModelIndex &row : grid.Table()->selectionModel()->selectedRows())
            symbols.push_back(SymbolAt(row.row()));
        return symbols;
    }
    // The colour the list shows at a point of a cell's first line.
    QColor PixelIn(const std::string &aTicker, std::string_view aField, int aDx, int aDy) const
    {
        QTableView *table = grid.Table();
        const QRect cell
            = table->visualRect(grid.Proxy().index(RowOf(aTicker), grid.Model().ColumnOfField(aField)));
        // Grabs the whole viewport on each call, so the colour includes everything painted over
        // the cell.
        return table->viewport()->grab().toImage().pixelColor(cell.left() + aDx, cell.top() + aDy);
    }
    // Whether a column of pixels down the middle of a cell's first line crosses black.
    bool CrossedOut(const std::string &aTicker, std::string_view aField) const
    {
        QTableView *table = grid.Table();
        const QRect cell
            = table->visualRect(grid.Proxy().index(RowOf(aTicker), grid.Model().ColumnOfField(aField)));
        const QImage image = table->viewport()->grab().toImage();
        // The first line's height is the font height plus 6, and the scan stays one pixel inside
        // the cell at the top and bottom. With a 14-pixel font and a 30-pixel cell, y runs from
        // top+1 to top+18.
        const int line = table->fontMetrics().height() + 6;
        for (int y = cell.top() + 1; y < cell.top() + std::min(cell.height(), line) - 1; ++y) {
            // Only exact black counts as the strike line.
            if (image.pixelColor(cell.left() + cell.width() / 2, y) == QColor(Qt::black))
                return true;
        }
        return false;
    }

    // Declared before view and grid, which are built from it, so it exists when they are
    // initialised.
    std::unique_ptr<Dataset> screener = MakeDataset("cdsScreener");
    GridView view{"screener2"};
    DataGrid grid{*screener, ScreenerList(), view};
};

TEST_F(ScreenerGridTest, HomeEndAndATypedCharacterSelectTheRowTheyName)
{
    const int rows = grid.Proxy().rowCount();
    ASSERT_EQ(rows, 4);
    // Cases run in order, and each starts from the row the previous one selected, so a key that
    // matches nothing must leave the last selection in place.
    const struct
    {
        Qt::Key key;
        const char *text;
        std::string selected;
    } cases[] = {
        {Qt::Key_End, "", SymbolAt(rows - 1)},
        {Qt::Key_Home, "", SymbolAt(0)},
        {Qt::Key_P, "p", "PEP"},
        {Qt::Key_J, "J", "JNJ"},
        {Qt::Key_T, "T", "T"},
        {Qt::Key_K, "k", "KO"},
        {Qt::Key_Z, "z", "KO"}, // no symbol starts with it: nothing moves
        {Qt::Key_C, "c", "KO"}, // nor does a company name count in this list
    };
    // After each key, the table selection, the dataset's current record and the view's single
    // stored selection must all agree on one row.
    for (const auto &[key, text, selected] : cases) {
        QTest::keyClick(grid.Table(), key);
        EXPECT_EQ(SelectedSymbols(), std::vector<std::string>{selected}) << text;
        EXPECT_EQ(screener->AsString("ticker"), selected) << "the dataset follows " << text;
        EXPECT_EQ(view.Selection().size(), 1u) << text;
    }
}

TEST_F(ScreenerGridTest, ADoubleClickOnTheFixedColumnsIsTheListsDoubleClick)
{
    QSignalSpy clicks(grid.Table(), &QAbstractItemView::doubleClicked);
    // The frozen table shows the fixed columns over the main table and has its own viewport to
    // click in.
    QTableView *frozen = grid.FrozenTable();
    ASSERT_NE(frozen, nullptr);
    const QRect cell
        = frozen->visualRect(grid.Proxy().index(RowOf("KO"), grid.Model().ColumnOfField("ticker")));
    // The click point must lie inside the frozen viewport, or the events would miss it.
    ASSERT_TRUE(frozen->viewport()->rect().contains(cell.center()));
    QSignalSpy own(frozen, &QAbstractItemView::doubleClicked);
    // A single click first, then a double click at the same point, as a user's double click sends.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, cell.center());
    // The frozen table's signal fires once and is passed on once to the main table's signal,
    // carrying the clicked row.
    EXPECT_EQ(own.count(), 1);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.front().front().toModelIndex().row(), RowOf("KO"));
}

TEST_F(ScreenerGridTest, RowsAreFilledWithTheirColouringAndRemovedRowsCrossedOut)
{
    // Selects one uncoloured row first, so the highlight case below can be seen.
    QTest::keyClick(grid.Table(), Qt::Key_K);
    ASSERT_EQ(SelectedSymbols(), std::vector<std::string>{"KO"});
    // An empty cell of the scrolling band shows the fill without any text over it.
    EXPECT_EQ(PixelIn("PEP", "industry", 3, 3), QColor(255, 255, 0));
    EXPECT_EQ(PixelIn("JNJ", "industry", 3, 3), QColor(Qt::white));
    // The removed row has a black line across the middle of its first text line; the other rows do
    // not.
    EXPECT_TRUE(CrossedOut("T", "industry"));
    EXPECT_FALSE(CrossedOut("JNJ", "industry"));
    EXPECT_FALSE(CrossedOut("PEP", "industry"));
    // A selected row keeps the highlight unless it has a colour of its own.
    EXPECT_NE(PixelIn("KO", "industry", 3, 3), QColor(Qt::white));
    QTest::keyClick(grid.Table(), Qt::Key_P);
    ASSERT_EQ(SelectedSymbols(), std::vector<std::string>{"PEP"});
    // Once the coloured row is selected, its fill is drawn instead of the highlight.
    EXPECT_EQ(PixelIn("PEP", "industry", 3, 3), QColor(255, 255, 0));
}

TEST_F(ScreenerGridTest, TextsOnTheCellBackgroundStayReadableUnderALightOnDarkPalette)
{
    // With a black base and white text, text painted in the palette's colour would vanish on the
    // white cell fill.
    QPalette dark = grid.Table()->palette();
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    grid.Table()->setPalette(dark);
    // Gives the cell some text, so there are text pixels to find.
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("JNJ"))));
    screener->Edit();
    screener->Set("industry", std::string("Healthcare"));
    screener->Post();
    // Moves the selection away, so the cell is painted without the highlight.
    QTest::keyClick(grid.Table(), Qt::Key_K);
    ASSERT_EQ(SelectedSymbols(), std::vector<std::string>{"KO"});
    QTableView *table = grid.Table();
    const QRect cell
        = table->visualRect(grid.Proxy().index(RowOf("JNJ"), grid.Model().ColumnOfField("industry")));
    const QImage image = table->viewport()->grab().toImage();
    int darkPixels = 0;
    // Counts pixels with lightness below 100 across the cell's first line of text.
    for (int x = cell.left(); x < cell.right(); ++x) {
        for (int y = cell.top(); y < cell.top() + table->fontMetrics().height(); ++y)
            darkPixels += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    }
    EXPECT_GT(darkPixels, 0) << "the text is drawn dark on the white cell";
    // A point near the right edge, past the text, is still white, so the cell background does not
    // take the palette's black.
    EXPECT_EQ(image.pixelColor(cell.right() - 2, cell.top() + 2), QColor(Qt::white));
}

TEST(HoldingsGridTest, ATypedCharacterSelectsTheSymbolButHomeAndEndStayInTheRow)
{
    // A holdings grid built from the portfolio's column list instead of the screener's.
    std::unique_ptr<Dataset> holdings = MakeDataset("cds");
    for (const char *ticker : {"KO", "MMM", "PEP"}) {
        holdings->Append();
        holdings->Set("ticker", std::string(ticker));
        holdings->Set("stocks", 10.0);
        holdings->Post();
    }
    GridView view{"portfolio"};
    DataGrid grid(*holdings, MyAssetsList(), view);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.FocusFirstRow();
    // A typed M selects the row whose symbol starts with it.
    QTest::keyClick(grid.Table(), Qt::Key_M);
    EXPECT_EQ(holdings->AsString("ticker"), "MMM");
    const int row = grid.Table()->currentIndex().row();
    // In this list, Home and End keep both the current row and the dataset record.
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
        QTest::keyClick(grid.Table(), key);
        EXPECT_EQ(grid.Table()->currentIndex().row(), row) << key;
        EXPECT_EQ(holdings->AsString("ticker"), "MMM") << key;
    }
}

// KO, PEP and T held since 2020, each paid in March 2024 (50, 100 and 25 dollars); seen on 15 June 2024.
class MatrixGridTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order (temp_, clock_, workspace_, then page_), so the
    // workspace's folder and the page's clock exist before they are used.
    MatrixGridTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
    {
        // Each holding has 100 shares bought before the dividend, so the paid amounts are 100 ×
        // 0.5 = 50, 100 × 1.0 = 100 and 100 × 0.25 = 25.
        test::OpenNewPortfolio(workspace_, "Main");
        for (const auto &[ticker, name, amount] :
             {std::tuple{"KO", "Coca-Cola", 0.5}, std::tuple{"PEP", "PepsiCo", 1.0},
              std::tuple{"T", "AT&T", 0.25}}) {
            Add(workspace_.cds, {{"ticker", std::string(ticker)},
                                 {"company_name", std::string(name)},
                                 {"stocks", 100.0},
                                 {"dividend_frequency", int64_t{1}},
                                 {"tax", 0.0}});
            Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string(ticker)},
                                                {"shares", 100.0},
                                                {"buy_date", MakeDateTime(D(2020, 1, 2), 10)}});
            Add(workspace_.cdsDividendHistory, {{"ticker", std::string(ticker)},
                                                {"ex_day", D(2024, 3, 1)},
                                                {"pay_day", D(2024, 3, 10)},
                                                {"amount", amount},
                                                {"special", false}});
        }
        // Rebuild runs after the page is shown, so the grid is filled at its real size.
        page_.resize(1200, 400);
        page_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page_));
        page_.Rebuild();
    }
    // Passed to the page as its amount converter; returning the amount unchanged keeps the
    // expected texts equal to the raw sums.
    static double Identity(double aAmount, DateTime, std::string_view, bool) { return aAmount; }

    QTableWidget &Grid() const { return *page_.Grid(); }
    std::vector<std::string> Column(int aColumn) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < Grid().rowCount(); ++row)
            texts.push_back(Grid().item(row, aColumn)->text().toStdString());
        return texts;
    }
    std::string SelectedSymbol() const
    {
        const QList<QTableWidgetItem *> items = Grid().selectedItems();
        // Returns the symbol of the first selected cell's row, or an empty string when nothing is
        // selected.
        return items.isEmpty() ? std::string() : Grid().item(items.front()->row(), 0)->text().toStdString();
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    PaymentMatrixPage page_{workspace_, clock_, Identity};
};

// Column indexes: 4 holds the March amounts and 14 the totals, as the layout test's field names
// show.
constexpr int kMarch = 4;
constexpr int kTotal = 14;

TEST_F(MatrixGridTest, HomeEndAndATypedCharacterSelectBySymbolThenByCompanyName)
{
    ASSERT_EQ(Grid().rowCount(), 3);
    const std::vector<std::string> symbols = Column(0);
    // Cases run in sequence. A letter that starts no symbol is tried against company names, and
    // one that matches neither leaves the last selection.
    const struct
    {
        Qt::Key key;
        const char *text;
        std::string selected;
    } cases[] = {
        {Qt::Key_End, "", symbols.back()},
        {Qt::Key_Home, "", symbols.front()},
        {Qt::Key_P, "p", "PEP"},
        {Qt::Key_C, "c", "KO"}, // no symbol starts with c: Coca-Cola's does
        {Qt::Key_T, "t", "T"},
        {Qt::Key_A, "a", "T"}, // AT&T
        {Qt::Key_Z, "z", "T"},
    };
    for (const auto &[key, text, selected] : cases) {
        QTest::keyClick(&Grid(), key);
        EXPECT_EQ(SelectedSymbol(), selected) << text;
    }
}

TEST_F(MatrixGridTest, AClickMakesTheHoldingCurrentAndADoubleClickOnItsNameAsksForItsStockWindow)
{
    // Counts each stock-window request and keeps its symbol argument.
    QSignalSpy requests(&page_, &PaymentMatrixPage::OpenStockRequested);
    // The stock window renames the holding; the page shows the new name when it is closed.
    QObject::connect(&page_, &PaymentMatrixPage::OpenStockRequested, [this](const QString &aSymbol) {
        Dataset &holdings = workspace_.cds;
        ASSERT_TRUE(holdings.Locate("ticker", Value(aSymbol.toStdString())));
        holdings.Edit();
        holdings.Set("company_name", aSymbol.toStdString() + " renamed");
        holdings.Post();
    });
    // Returns the centre of the cell in the given column of the row whose first column holds the
    // symbol, or a null point if there is none.
    const auto cellCentre = [this](const std::string &aSymbol, int aColumn) {
        for (int row = 0; row < Grid().rowCount(); ++row) {
            if (Grid().item(row, 0)->text().toStdString() == aSymbol)
                return Grid().visualRect(Grid().model()->index(row, aColumn)).center();
        }
        return QPoint();
    };
    const struct
    {
        std::string symbol;
        int column;
        int requests; // stock windows asked for so far
    } cases[] = {{"PEP", 0, 1}, {"T", 1, 2}, {"KO", kTotal, 2}};
    // Double-clicks on the symbol or name column ask for the stock window. One on the total column
    // asks for nothing, so the count stays at 2.
    for (const auto &[symbol, column, asked] : cases) {
        const QPoint centre = cellCentre(symbol, column);
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(workspace_.cds.AsString("ticker"), symbol);
        const int row = Grid().rowAt(centre.y());
        QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, {}, centre);
        ASSERT_EQ(requests.count(), asked) << symbol;
        // cases[asked - 1] is the case that made the last request; for the total-column case, it
        // is still the previous symbol.
        EXPECT_EQ(requests.back().front().toString().toStdString(), cases[asked - 1].symbol);
        // After the rename and rebuild, the clicked row stays current and selected.
        EXPECT_EQ(Grid().currentRow(), row) << symbol;
        EXPECT_EQ(Grid().selectedItems().front()->row(), row) << symbol;
    }
    // Only the two holdings whose window was asked for were renamed.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Coca-Cola", "PEP renamed", "T renamed"}));

    // A holding being edited keeps the cursor and its pending change.
    workspace_.cds.Edit();
    workspace_.cds.Set("tag", std::string("core"));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, cellCentre("PEP", 0));
    // The click does not move the cursor while a record is being edited, and the edit stays
    // pending.
    EXPECT_EQ(workspace_.cds.AsString("ticker"), "KO");
    EXPECT_EQ(workspace_.cds.State(), DatasetState::Edit);
}

TEST_F(MatrixGridTest, AmountsShowTheMoneyFormatInThePortfolioCurrencysSign)
{
    // Each case sets the portfolio currency and the cents setting, then gives the expected March
    // texts. With one dividend per holding, the total equals March.
    const struct
    {
        int currency;
        bool hideCents;
        std::vector<std::string> march;
    } cases[] = {
        {0, false, {"$50.00", "$100.00", "$25.00"}},
        {1, false, {"€50.00", "€100.00", "€25.00"}},
        {4, true, {"C50", "C100", "C25"}},
    };
    for (const auto &[currency, hideCents, march] : cases) {
        workspace_.Portfolio().SetPortfolioCurrency(currency);
        workspace_.Portfolio().SetHideTotalsCents(hideCents);
        // Rebuild applies the new settings, and the symbol column keeps its order.
        page_.Rebuild();
        ASSERT_EQ(Column(0), (std::vector<std::string>{"KO", "PEP", "T"}));
        EXPECT_EQ(Column(kMarch), march) << currency;
        EXPECT_EQ(Column(kTotal), march) << currency;
    }
}

TEST_F(MatrixGridTest, SortingMovingAndResizingAreReportedAndKeptAcrossRebuilds)
{
    EXPECT_EQ(page_.Layout(), PaymentMatrixPage::DefaultLayout()) << "fitted widths are no one's choice";
    QSignalSpy changes(&page_, &PaymentMatrixPage::LayoutChangedByUser);
    QHeaderView *header = Grid().horizontalHeader();
    // A point 5 pixels into the March header section, halfway down the header.
    const QPoint march(header->sectionViewportPosition(kMarch) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, march);
    // The first click sorts ascending by amount: 25, 50, 100. The second click reverses it, and
    // each click is one reported change.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"T", "KO", "PEP"})) << "amounts sort by their number";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, march);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"PEP", "KO", "T"}));
    EXPECT_EQ(changes.count(), 2);

    // Resizing and moving each report one change, making four in all.
    header->resizeSection(kTotal, 140);
    header->moveSection(header->visualIndex(kTotal), 0);
    EXPECT_EQ(changes.count(), 4);

    const GridLayout layout = page_.Layout();
    EXPECT_EQ(layout.name, "matrix3");
    // 17 columns, with the moved total first and the ticker shifted to second; the sort is March
    // descending.
    ASSERT_EQ(layout.columns.size(), 17u);
    EXPECT_EQ(layout.columns.front().field, "total_div");
    EXPECT_EQ(layout.columns.front().width, 140);
    EXPECT_EQ(layout.columns[1].field, "ticker");
    ASSERT_EQ(layout.SortOrder().size(), 1u);
    EXPECT_EQ(layout.SortOrder().front().field, "march");
    EXPECT_TRUE(layout.SortOrder().front().descending);

    // Rebuild keeps the sort, width and order, and reports nothing.
    page_.Rebuild();
    EXPECT_EQ(changes.count(), 4) << "a rebuild is no person's change";
    EXPECT_EQ(Column(0), (std::vector<std::string>{"PEP", "KO", "T"}));
    EXPECT_EQ(header->sectionSize(kTotal), 140);
    EXPECT_EQ(page_.Layout(), layout);
}

TEST_F(MatrixGridTest, AStoredLayoutOrdersSizesAndSortsTheGrid)
{
    // Swapping the first two columns and widening the new first one gives a stored layout that
    // differs from the default in order, width and sort.
    GridLayout stored = PaymentMatrixPage::DefaultLayout();
    std::swap(stored.columns[0], stored.columns[1]);
    stored.columns[0].width = 222;
    stored.SetSortOrder({SortColumn{"company_name", false}});
    QSignalSpy changes(&page_, &PaymentMatrixPage::LayoutChangedByUser);
    // Applying a stored layout is not a user's change, so nothing is reported.
    page_.ApplyLayout(RestoreGridLayout(PaymentMatrixPage::DefaultLayout(), stored));
    EXPECT_EQ(changes.count(), 0);
    // Logical column 1 now sits at visual position 0, with the stored width of 222.
    EXPECT_EQ(Grid().horizontalHeader()->logicalIndex(0), 1);
    EXPECT_EQ(Grid().horizontalHeader()->sectionSize(1), 222);
    // Rows follow the stored ascending sort on company name.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"AT&T", "Coca-Cola", "PepsiCo"}));
    // Rebuild keeps the stored sort and width.
    page_.Rebuild();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"AT&T", "Coca-Cola", "PepsiCo"}));
    EXPECT_EQ(Grid().horizontalHeader()->sectionSize(1), 222);
}

} // namespace
} // namespace perennia
