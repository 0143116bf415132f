/*
 * Shows the holdings as a grid of dividend payments by month, with the legend above and a one-row
 * totals footer below. Rebuild has BuildPaymentMatrix fill workspace_.cdsMatrix and
 * cdsMatrixColoring from the legend's settings, and Draw copies both into the grid and the footer.
 * AlignFooter keeps the footer's column order, widths, hidden columns and horizontal scroll equal
 * to the grid's, and runs on each header move or resize. applying_ marks header changes the code
 * makes itself, so that only the person's changes emit LayoutChangedByUser or set keepWidths_;
 * Layout and ApplyLayout store and restore the columns by field name. Clicks move the holdings
 * cursor, double-clicks open a month view or the stock window, and typed keys jump to a row.
 */
#include "PaymentMatrixPage.h"

#include "MonthlyLegend.h"
#include "QtText.h"
#include "TfrmDivInsideMonthView.h"

#include <Calendar.h>
#include <Currencies.h>
#include <Dataset.h>
#include <GridStyle.h>
#include <GridView.h>
#include <PaymentMatrix.h>
#include <Ports.h>
#include <Settings.h>
#include <ValueDisplay.h>
#include <Workspace.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace perennia {
namespace {

// The grid's columns: symbol, name, the twelve months, the total, next year's January and February.
constexpr int kSymbolColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFirstMonthColumn = 2;
// Columns 2 to 13 are the twelve months, so the total sits at 14 and next year's January and
// February at 15 and 16.
constexpr int kTotalColumn = 14;

// Gives 1 to 12 for the month columns, 13 and 14 for next year's January and February, and 0 for
// symbol, name and total. Examples: column 2 gives 1, column 13 gives 12, column 15 gives 15 - 14
// + 12 = 13, column 14 gives 0.
int MonthOfColumn(int aColumn)
{
    if (aColumn >= kFirstMonthColumn && aColumn < kTotalColumn)
        return aColumn - kFirstMonthColumn + 1;
    if (aColumn == kTotalColumn + 1 || aColumn == kTotalColumn + 2)
        return aColumn - kTotalColumn + 12;
    return 0;
}

// The grid's columns by field, in their logical order.
const std::vector<std::string> &ColumnFields()
{
    // Built once; an entry's position is the grid's logical column, so Layout and ApplyLayout can
    // turn a field into a column and back.
    static const std::vector<std::string> fields = [] {
        std::vector<std::string> list = {"ticker", "company_name"};
        for (int month = 1; month <= 12; ++month)
            list.emplace_back(MatrixMonthField(month));
        list.emplace_back("total_div");
        list.emplace_back(MatrixMonthField(13));
        list.emplace_back(MatrixMonthField(14));
        return list;
    }();
    return fields;
}

// Sorts amounts by their number (an empty cell first) and texts without regard to case.
class MatrixItem : public QTableWidgetItem
{
public:
    // aAmount is what the cell sorts by; put passes none for a cell whose text is hidden, so it
    // sorts as empty.
    MatrixItem(const QString &aText, std::optional<double> aAmount)
        : QTableWidgetItem(aText)
        , amount_(aAmount)
    {}

    // Used by sortItems. Example: an empty cell against 12.5 is less; 3 against 12.5 compares by
    // number.
    bool operator<(const QTableWidgetItem &aOther) const override
    {
        const auto *other = dynamic_cast<const MatrixItem *>(&aOther);
        // Two cells without an amount compare by text only when one of them is a text cell; two
        // empty amount cells fall through and compare equal.
        if (other == nullptr || (!amount_ && !other->amount_ && (text_ || other->text_)))
            return text().compare(aOther.text(), Qt::CaseInsensitive) < 0;
        if (!amount_ || !other->amount_)
            return !amount_ && other->amount_;
        return *amount_ < *other->amount_;
    }

    // A text cell (symbol, name) rather than an amount.
    MatrixItem &AsText()
    {
        text_ = true;
        return *this;
    }

private:
    std::optional<double> amount_;
    bool text_ = false;
};

// A code the currency table does not know gets the dollar sign.
std::string SignOf(const std::string &aCode)
{
    const int index = CurrencyIndex(aCode);
    return index < 0 ? std::string("$") : std::string(kCurrencies[static_cast<size_t>(index)].sign);
}

} // namespace

// The footer row: a one-row table whose columns follow the grid's. It leaves the room of the grid's vertical
// scroll bar empty, so that both scroll alike.
class PaymentMatrixPage::FooterRow : public QTableWidget
{
public:
    // Starts with no columns; the page's constructor gives it as many as the grid has.
    explicit FooterRow(QWidget *aParent)
        : QTableWidget(1, 0, aParent)
    {}
    using QTableView::sizeHintForColumn;
    void SetRightMargin(int aWidth) { setViewportMargins(0, 0, aWidth, 0); }
};

PaymentMatrixPage::PaymentMatrixPage(Workspace &aWorkspace, const Clock &aClock, AmountConverter aConvert,
                                     QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , convert_(std::move(aConvert))
    , legend_(new MonthlyLegend(aWorkspace, true, this))
    , grid_(new QTableWidget(this))
    , footer_(new FooterRow(this))
{
    setObjectName(QStringLiteral("PaymentMatrixPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(legend_);
    layout->addWidget(grid_, 1);
    layout->addWidget(footer_);
    grid_->setObjectName(QStringLiteral("grdMatrix"));
    footer_->setObjectName(QStringLiteral("grdMatrixFooter"));
    footer_->horizontalHeader()->setVisible(false);
    footer_->verticalHeader()->setVisible(false);
    footer_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer_->setSelectionMode(QAbstractItemView::NoSelection);
    footer_->setFocusPolicy(Qt::NoFocus);
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->setVisible(false);
    QStringList captions = {QStringLiteral("Symbol"), QStringLiteral("Company Name")};
    for (const char *month : {"January", "February", "March", "April", "May", "June", "July", "August",
                              "September", "October", "November", "December", "Total", "January", "February"})
        captions << QString::fromLatin1(month);
    grid_->setColumnCount(static_cast<int>(captions.size()));
    grid_->setHorizontalHeaderLabels(captions);
    footer_->setColumnCount(static_cast<int>(captions.size()));
    // Exactly one row high plus the frame, so the footer never grows with the layout.
    footer_->setFixedHeight(footer_->verticalHeader()->defaultSectionSize() + 2 * footer_->frameWidth());
    // The footer's bar is hidden but still holds a value; the grid's scrolling moves it.
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(),
            &QScrollBar::setValue);
    QHeaderView *header = grid_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // No sort column until the person clicks a header or a stored layout gives one.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionMoved, this, &PaymentMatrixPage::LayoutChanged);
    connect(header, &QHeaderView::sectionMoved, this, &PaymentMatrixPage::AlignFooter);
    connect(header, &QHeaderView::sectionResized, this, &PaymentMatrixPage::AlignFooter);
    // A resize the code did not make is the person's: from then on Draw stops fitting columns to
    // their contents and Layout stores the widths.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (applying_)
            return;
        keepWidths_ = true;
        LayoutChanged();
    });
    // A click on a header sorts by that column, the next click on it the other way.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int aLogical, Qt::SortOrder aOrder) {
        // Skipped while Draw or ApplyLayout set the indicator, since they sort the rows
        // themselves.
        if (applying_)
            return;
        if (aLogical >= 0)
            grid_->sortItems(aLogical, aOrder);
        LayoutChanged();
    });
    // Key presses on the grid go through eventFilter for Home/End and for jumping to a typed
    // symbol.
    grid_->installEventFilter(this);
    connect(legend_, &MonthlyLegend::Changed, this, &PaymentMatrixPage::Rebuild);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int aRow, int) { MakeHoldingCurrent(aRow); });
    // A month column opens that month's view, symbol or name opens the stock; the total column
    // does nothing.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int aRow, int aColumn) {
        if (MonthOfColumn(aColumn) != 0)
            OpenMonthView(aColumn);
        else if (aColumn == kSymbolColumn || aColumn == kNameColumn)
            OpenStockWindow(aRow);
    });
}

// An empty text when the row has no symbol cell, as for a row beyond the grid.
QString PaymentMatrixPage::SymbolAt(int aRow) const
{
    const QTableWidgetItem *symbol = grid_->item(aRow, kSymbolColumn);
    return symbol != nullptr ? symbol->text() : QString();
}

// The row number is checked after the rebuild because the grid may have fewer rows then; Draw has
// selected row 0, and this moves the selection back.
void PaymentMatrixPage::OpenStockWindow(int aRow)
{
    emit OpenStockRequested(SymbolAt(aRow));
    // What the stock window changed shows at once, the person's place kept by its row number.
    Rebuild();
    if (aRow < grid_->rowCount()) {
        grid_->setFocus();
        SelectRow(aRow);
    }
}

void PaymentMatrixPage::MakeHoldingCurrent(int aRow)
{
    // A holding being edited keeps the cursor: its pending change belongs to it.
    Dataset &holdings = workspace_.cds;
    const QString symbol = SymbolAt(aRow);
    // Nothing moves for a row without a symbol.
    if (symbol.isEmpty() || holdings.State() != DatasetState::Browse)
        return;
    holdings.Locate("ticker", Value(ToStdString(symbol)));
}

// For each logical column the footer copies the grid's hidden state and width, then moves its own
// section to the grid's visual position for that column.
void PaymentMatrixPage::AlignFooter()
{
    const QHeaderView *header = grid_->horizontalHeader();
    QHeaderView *footerHeader = footer_->horizontalHeader();
    for (int logical = 0; logical < grid_->columnCount(); ++logical) {
        footer_->setColumnHidden(logical, header->isSectionHidden(logical));
        footer_->setColumnWidth(logical, header->sectionSize(logical));
        const int from = footerHeader->visualIndex(logical);
        const int to = header->visualIndex(logical);
        if (from != to)
            footerHeader->moveSection(from, to);
    }
    // The footer spans what the grid's rows span: the vertical scroll bar's room stays empty.
    footer_->SetRightMargin(grid_->verticalScrollBar()->isVisible() ? grid_->verticalScrollBar()->width()
                                                                    : 0);
    // A move or resize can change the grid's scroll range, so the offset is copied again.
    footer_->horizontalScrollBar()->setValue(grid_->horizontalScrollBar()->value());
}

// Without a portfolio the grid keeps what it last drew.
void PaymentMatrixPage::Rebuild()
{
    if (!workspace_.HasPortfolio())
        return;
    // Read first, so that currency, Gross and ex-day below come from the stored settings.
    legend_->LoadSettings();
    BuildPaymentMatrix(
        {workspace_, clock_, convert_, legend_->Currency(), legend_->Gross(), legend_->ExDay()});
    Draw();
}

std::string PaymentMatrixPage::CurrencyCode() const
{
    return legend_->Currency();
}

// Fills one grid row per matrix record, then the footer totals, then widens columns to their
// totals and selects the first row.
void PaymentMatrixPage::Draw()
{
    const Dataset &matrix = workspace_.cdsMatrix;
    const MatrixCells cells(workspace_.cdsMatrixColoring);
    const MatrixVisibility visibility = legend_->Visibility();
    const Date today = clock_.Today();
    const bool hideCents = workspace_.Portfolio().HideTotalsCents();
    const std::string sign = SignOf(legend_->Currency());
    // Every amount column shows the money format in the portfolio currency's sign.
    const int currency = CurrencyIndex(legend_->Currency());
    const auto money = [hideCents, currency](double aAmount) {
        return ToQString(HandleCurrencyChange(currency, FormatMoney(aAmount, hideCents)));
    };
    const int ticker = matrix.FieldIndex("ticker");
    const int company = matrix.FieldIndex("company_name");
    const int total = matrix.FieldIndex("total_div");
    QFont font = grid_->font();
    font.setBold(true);
    font.setPointSize(10);
    // Clearing, filling and sorting resize and re-sort the header; applying_ keeps the handlers
    // from treating that as the person's change.
    applying_ = true;
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(matrix.RecordCount()));
    for (size_t row = 0; row < matrix.RecordCount(); ++row) {
        const Dataset::Record &record = matrix.RecordAt(row);
        // A ticker that is not text leaves the symbol empty, and its cells find no colouring.
        const auto *symbolText = std::get_if<TextValue>(&record[static_cast<size_t>(ticker)]);
        const std::string symbol = symbolText != nullptr ? symbolText->Str() : std::string();
        const auto *nameText = std::get_if<TextValue>(&record[static_cast<size_t>(company)]);
        // Every cell is bold at 10 points on white, coloured and underlined as its look says.
        const auto put = [&](int aColumn, const QString &aText, const MatrixCellLook &aLook,
                             std::optional<double> aAmount) -> MatrixItem & {
            auto *item
                = new MatrixItem(aLook.showText ? aText : QString(), aLook.showText ? aAmount : std::nullopt);
            QFont cellFont = font;
            cellFont.setUnderline(aLook.underlined);
            item->setFont(cellFont);
            item->setForeground(QColor(aLook.colour[0], aLook.colour[1], aLook.colour[2]));
            item->setBackground(Qt::white);
            grid_->setItem(static_cast<int>(row), aColumn, item);
            return *item;
        };
        // Symbol and name use the default look and sort by text.
        put(0, ToQString(symbol), {}, std::nullopt).AsText();
        put(1, nameText != nullptr ? ToQString(*nameText) : QString(), {}, std::nullopt).AsText();
        for (int column = kFirstMonthColumn; column < grid_->columnCount(); ++column) {
            if (column == kTotalColumn) {
                const double sum = NumberOf(record[static_cast<size_t>(total)]);
                put(column, money(sum), {}, sum);
                continue;
            }
            const int monthOf = MonthOfColumn(column);
            // Each month column reads its own month field, and its look comes from the colouring
            // cell of the same symbol and month.
            const int field = matrix.FieldIndex(MatrixMonthField(monthOf));
            const Value &value = record[static_cast<size_t>(field)];
            const std::optional<MatrixCell> cell = cells.Find(symbol, monthOf);
            MatrixItem &item = put(column, IsNull(value) ? QString() : money(NumberOf(value)),
                                   MatrixCellLookOf(cell, today, visibility),
                                   IsNull(value) ? std::nullopt : std::optional<double>(NumberOf(value)));
            // A cell with an increase shows by how much when hovered.
            if (const auto hint = IncreaseHint(cell))
                item.setToolTip(QStringLiteral("Increased by\n") + ToQString(*hint));
        }
    }
    // Rows come in the builder's order; the person's sort column orders them once they are complete.
    if (const QHeaderView *header = grid_->horizontalHeader(); header->sortIndicatorSection() >= 0)
        grid_->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
    // Once a width was kept, by the person or a stored layout, columns are not refitted.
    if (!keepWidths_)
        grid_->resizeColumnsToContents();
    applying_ = false;

    // The footer totals follow the legend's visibility, like the cells.
    const MatrixFooter footer = MatrixFooterTotals(matrix, cells, visibility);
    const QString hint = ToQString(CurrentMonthHint(cells, today, hideCents, sign));
    footer_->clearContents();
    const auto putTotal = [this, &font](int aColumn, const std::string &aText) {
        auto *item = new QTableWidgetItem(ToQString(aText));
        item->setFont(font);
        item->setTextAlignment(aColumn == kNameColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                                      : Qt::AlignRight | Qt::AlignVCenter);
        footer_->setItem(0, aColumn, item);
        return item;
    };
    putTotal(kNameColumn, MatrixCompaniesText(footer.companies));
    putTotal(kTotalColumn, MatrixFooterText(0, footer.total, hideCents, sign));
    for (int column = kFirstMonthColumn; column < footer_->columnCount(); ++column) {
        const int month = MonthOfColumn(column); // 13 and 14: next year's January and February
        if (month == 0)
            continue;
        QTableWidgetItem *item = putTotal(
            column, MatrixFooterText(month, footer.months[static_cast<size_t>(month - 1)], hideCents, sign));
        // Only the footer cell of today's month carries the month hint.
        if (month == CivilFromDate(today).month)
            item->setToolTip(hint);
    }
    footer_->setToolTip(hint);
    // A total wider than its column widens the column, so that every total shows whole.
    if (!keepWidths_) {
        // Setting widths here fires sectionResized; applying_ keeps it from counting as the
        // person's resize, while AlignFooter still follows.
        applying_ = true;
        for (int column = 0; column < grid_->columnCount(); ++column)
            grid_->setColumnWidth(column,
                                  std::max(grid_->columnWidth(column), footer_->sizeHintForColumn(column)));
        applying_ = false;
    }
    // Called last, when the grid's widths and scroll bar are final.
    AlignFooter();
    // The first row gets focus and selection whenever there are rows.
    if (grid_->rowCount() > 0) {
        grid_->setFocus();
        grid_->selectRow(0);
    }
}

// One entry per column in visual order; a hidden column, or any column while widths are not kept,
// stores width 0.
GridLayout PaymentMatrixPage::Layout() const
{
    // Widths nobody gave are stored as none, so that the next start fits the columns to their contents
    // again rather than keeping what an empty grid had.
    const QHeaderView *header = grid_->horizontalHeader();
    GridLayout layout{std::string(kMatrixGrid), {}, {}};
    const std::vector<std::string> &fields = ColumnFields();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const bool visible = !header->isSectionHidden(logical);
        const bool sorted = header->sortIndicatorSection() == logical;
        // The sort column stores position 0 and its direction; the others store -1 and ascending.
        layout.columns.push_back(ColumnLayout{
            fields[static_cast<size_t>(logical)], visible && keepWidths_ ? header->sectionSize(logical) : 0,
            visible, sorted ? 0 : -1, sorted && header->sortIndicatorOrder() == Qt::DescendingOrder});
    }
    return layout;
}

// Every field in logical order, visible, with no width and no sort.
GridLayout PaymentMatrixPage::DefaultLayout()
{
    GridLayout layout{std::string(kMatrixGrid), {}, {}};
    for (const std::string &field : ColumnFields())
        layout.columns.push_back(ColumnLayout{field, 0, true, -1, false});
    return layout;
}

// Fields the grid does not know are skipped; the named columns are packed from the left in the
// layout's order, and columns the layout does not name end up after them.
void PaymentMatrixPage::ApplyLayout(const GridLayout &aLayout)
{
    applying_ = true;
    QHeaderView *header = grid_->horizontalHeader();
    const std::vector<std::string> &fields = ColumnFields();
    int place = 0;
    for (const ColumnLayout &column : aLayout.columns) {
        const auto found = std::find(fields.begin(), fields.end(), column.field);
        if (found == fields.end())
            continue;
        const int logical = static_cast<int>(found - fields.begin());
        header->moveSection(header->visualIndex(logical), place++);
        header->setSectionHidden(logical, !column.visible);
        // Only a stored width above 0 is applied, and it keeps Draw from refitting the columns.
        if (column.width > 0) {
            header->resizeSection(logical, column.width);
            keepWidths_ = true;
        }
    }
    // Only the first sort column is used; a layout without one, or with an unknown field, clears
    // the sort indicator.
    const std::vector<SortColumn> order = aLayout.SortOrder();
    const auto sorted
        = order.empty() ? fields.end() : std::find(fields.begin(), fields.end(), order.front().field);
    if (sorted == fields.end())
        header->setSortIndicator(-1, Qt::AscendingOrder);
    else
        header->setSortIndicator(static_cast<int>(sorted - fields.begin()),
                                 order.front().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The rows already drawn are re-sorted at once.
    if (header->sortIndicatorSection() >= 0)
        grid_->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
    applying_ = false;
}

void PaymentMatrixPage::LayoutChanged()
{
    if (!applying_)
        emit LayoutChangedByUser();
}

// Keeps the current column, or column 0 when none is current, and scrolls the row into view.
void PaymentMatrixPage::SelectRow(int aRow)
{
    const int column = grid_->currentColumn() >= 0 ? grid_->currentColumn() : 0;
    grid_->setCurrentCell(aRow, column, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollToItem(grid_->item(aRow, column));
}

// Returning true consumes the key; other objects and other events go on as usual.
bool PaymentMatrixPage::eventFilter(QObject *aObject, QEvent *aEvent)
{
    if (aObject != grid_ || aEvent->type() != QEvent::KeyPress)
        return QWidget::eventFilter(aObject, aEvent);
    const auto &key = static_cast<const QKeyEvent &>(*aEvent);
    const GridKeys keys = KeysOf(ListKind::Matrix);
    const int rows = grid_->rowCount();
    // The keypad flag is dropped so keypad Home and End act like the plain keys.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (keys.homeEndSelect && modifiers == Qt::NoModifier
        && (key.key() == Qt::Key_Home || key.key() == Qt::Key_End)) {
        // With no rows Home and End do nothing but are still consumed.
        if (rows > 0)
            SelectRow(key.key() == Qt::Key_Home ? 0 : rows - 1);
        return true;
    }
    const QString typed = key.text();
    // Only printable, non-space text without Ctrl, Alt or Meta starts a jump; Shift is allowed.
    if (modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || typed.isEmpty()
        || !typed.front().isPrint() || typed.front().isSpace())
        return QWidget::eventFilter(aObject, aEvent);
    std::vector<std::string> symbols;
    std::vector<std::string> names;
    for (int row = 0; row < rows; ++row) {
        const QTableWidgetItem *symbol = grid_->item(row, 0);
        const QTableWidgetItem *name = grid_->item(row, 1);
        symbols.push_back(symbol != nullptr ? symbol->text().toStdString() : std::string());
        names.push_back(name != nullptr ? name->text().toStdString() : std::string());
    }
    // Matches the typed text against the symbols, and against the names too when the keys for the
    // matrix allow; with no match the selection stays and the key is still consumed.
    if (const auto row = RowStartingWith(typed.toStdString(), symbols, keys.jumpByName ? &names : nullptr))
        SelectRow(static_cast<int>(*row));
    return true;
}

// Runs modally, with the same colouring, visibility, cents setting and sign as the grid.
void PaymentMatrixPage::OpenMonthView(int aColumn)
{
    const MatrixCells cells(workspace_.cdsMatrixColoring);
    TfrmDivInsideMonthView view(cells, MonthViewNumber(MonthOfColumn(aColumn)), clock_.Today(),
                                legend_->Visibility(), workspace_.Portfolio().HideTotalsCents(),
                                SignOf(legend_->Currency()), this);
    view.exec();
}

} // namespace perennia
