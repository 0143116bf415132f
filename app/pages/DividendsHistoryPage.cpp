/*
 * Shows the dividend history as a three-level tree over one flat list of rows. SetRows walks the
 * rows once, opening a new group whenever the in-selected-portfolio flag changes and a new symbol
 * whenever the ticker or that flag changes, so the rows must already arrive sorted that way. Each
 * model index carries an internal id giving its level and where to look: 0 for a group, 1 + n for
 * a symbol of group n, kPaymentBase + s for a payment of symbol s; index, parent, rowCount and
 * data all decode it. The page rebuilds the model from the core's builder and adds Home, End and
 * type-to-find keys on the tree.
 */
#include "DividendsHistoryPage.h"

#include "QtText.h"
#include "WaitCursor.h"

#include <Calendar.h>
#include <NumberFormat.h>
#include <Settings.h>
#include <Workspace.h>

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace perennia {
namespace {

// Internal ids: 0 a group, 1 + n a symbol of group n, kPaymentBase + s a payment of symbol s.
constexpr quintptr kPaymentBase = quintptr{1} << 30;

// Column captions in Column order; columnCount is their number.
const char *const kHeaders[]
    = {"In selected portfolio", "Ex Day", "Pay Day", "Amount", "Special", "Increase"};

} // namespace

DividendsHistoryModel::DividendsHistoryModel(QObject *aParent)
    : QAbstractItemModel(aParent)
{}

// Example: rows A(yes), A(yes), B(yes), A(no) give group 0 with symbol 0 (first 0, count 2) and
// symbol 1 (first 2, count 1), then group 1 with symbol 2 (first 3, count 1). A ticker that comes
// back after another one in the same group becomes a second symbol entry.
void DividendsHistoryModel::SetRows(std::vector<HistoryGridRow> aRows, int aDateFormat)
{
    beginResetModel();
    rows_ = std::move(aRows);
    dateFormat_ = aDateFormat;
    symbols_.clear();
    groups_.clear();
    groupOfSymbol_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const HistoryGridRow &row = rows_[i];
        if (groups_.empty() || groups_.back().inSelected != row.inSelectedPortfolio)
            groups_.push_back({row.inSelectedPortfolio, {}});
        if (i == 0 || rows_[i - 1].ticker != row.ticker
            || rows_[i - 1].inSelectedPortfolio != row.inSelectedPortfolio) {
            // Symbol numbers rise by one and always go to the last group, so each group's list is
            // sorted, which the lower_bound in parent relies on.
            groups_.back().symbols.push_back(symbols_.size());
            symbols_.push_back({i, 0});
            groupOfSymbol_.push_back(groups_.size() - 1);
        }
        // Every row counts toward the latest symbol, which exists because the first row always
        // opens one.
        ++symbols_.back().count;
    }
    endResetModel();
}

const HistoryGridRow *DividendsHistoryModel::RowAt(const QModelIndex &aIndex) const
{
    // Ids below kPaymentBase belong to group and symbol rows, which show no payment.
    if (!aIndex.isValid() || aIndex.internalId() < kPaymentBase)
        return nullptr;
    const Symbol &symbol = symbols_[aIndex.internalId() - kPaymentBase];
    // A payment's row number is its offset from its symbol's first row in rows_.
    return &rows_[symbol.first + static_cast<size_t>(aIndex.row())];
}

QModelIndex DividendsHistoryModel::index(int aRow, int aColumn, const QModelIndex &aParent) const
{
    // Checking against rowCount(aParent) first keeps the vector lookups below inside their bounds.
    if (aRow < 0 || aColumn < 0 || aColumn >= columnCount() || aRow >= rowCount(aParent))
        return {};
    if (!aParent.isValid())
        return createIndex(aRow, aColumn, quintptr{0});
    // A child of a group is a symbol; its id is the group's row plus one, so that 0 stays reserved
    // for groups.
    if (aParent.internalId() == 0)
        return createIndex(aRow, aColumn, 1 + static_cast<quintptr>(aParent.row()));
    // A child of a symbol is a payment; the symbol's place in symbols_ comes from its group's
    // list. Example: row 1 of group 0 is symbol 1, so its payments get id kPaymentBase + 1.
    const size_t symbol = groups_[aParent.internalId() - 1].symbols[static_cast<size_t>(aParent.row())];
    return createIndex(aRow, aColumn, kPaymentBase + symbol);
}

QModelIndex DividendsHistoryModel::parent(const QModelIndex &aChild) const
{
    if (!aChild.isValid() || aChild.internalId() == 0)
        return {};
    if (aChild.internalId() < kPaymentBase)
        return createIndex(static_cast<int>(aChild.internalId() - 1), 0, quintptr{0});
    const size_t symbol = aChild.internalId() - kPaymentBase;
    const size_t group = groupOfSymbol_[symbol];
    const std::vector<size_t> &symbols = groups_[group].symbols;
    // Finds the symbol's row within its group by binary search over the sorted list; for example
    // symbol 3 in a group listing [2, 3] is at row 1.
    const auto place = std::lower_bound(symbols.begin(), symbols.end(), symbol) - symbols.begin();
    return createIndex(static_cast<int>(place), 0, 1 + static_cast<quintptr>(group));
}

int DividendsHistoryModel::rowCount(const QModelIndex &aParent) const
{
    if (!aParent.isValid())
        return static_cast<int>(groups_.size());
    // Only column 0 has children.
    if (aParent.column() != 0)
        return 0;
    if (aParent.internalId() == 0)
        return static_cast<int>(groups_[static_cast<size_t>(aParent.row())].symbols.size());
    if (aParent.internalId() < kPaymentBase) {
        const Group &group = groups_[aParent.internalId() - 1];
        return static_cast<int>(symbols_[group.symbols[static_cast<size_t>(aParent.row())]].count);
    }
    // Payments are leaves.
    return 0;
}

int DividendsHistoryModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(std::size(kHeaders));
}

QVariant DividendsHistoryModel::data(const QModelIndex &aIndex, int aRole) const
{
    if (!aIndex.isValid())
        return {};
    const HistoryGridRow *row = RowAt(aIndex);
    if (row == nullptr) {
        // Group and symbol rows show text only in the first column and no other roles.
        if (aRole != Qt::DisplayRole || aIndex.column() != GroupColumn)
            return {};
        if (aIndex.internalId() == 0) {
            const Group &group = groups_[static_cast<size_t>(aIndex.row())];
            return group.inSelected ? QStringLiteral("In selected portfolio: Yes")
                                    : QStringLiteral("In selected portfolio: No");
        }
        const Group &group = groups_[aIndex.internalId() - 1];
        const Symbol &symbol = symbols_[group.symbols[static_cast<size_t>(aIndex.row())]];
        return ToQString(rows_[symbol.first].ticker);
    }
    const int column = aIndex.column();
    // A row marked cut is drawn red in every column.
    if (aRole == Qt::ForegroundRole && row->cut)
        return QColor(255, 0, 0);
    if (aRole == Qt::TextAlignmentRole && (column == AmountColumn || column == IncreaseColumn))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The Special column shows a checkbox state rather than text.
    if (aRole == Qt::CheckStateRole && column == SpecialColumn)
        return row->special ? Qt::Checked : Qt::Unchecked;
    if (aRole != Qt::DisplayRole)
        return {};
    switch (column) {
    case ExDayColumn:
        // A day of 0 stands for no date and gives an empty cell.
        return row->exDay.day != 0 ? ToQString(FormatShortDate(row->exDay, dateFormat_)) : QString();
    case PayDayColumn:
        return row->payDay.day != 0 ? ToQString(FormatShortDate(row->payDay, dateFormat_)) : QString();
    case AmountColumn:
        return ToQString(FormatFloat("$,0.000", row->amount));
    case IncreaseColumn:
        // A row without an increase leaves the cell empty.
        return row->increase ? ToQString(FormatFloat(",0.00%", *row->increase)) : QString();
    default:
        return {};
    }
}

QVariant DividendsHistoryModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const
{
    // Only horizontal display headers are given; vertical ones and other roles get an empty value.
    if (aOrientation != Qt::Horizontal || aRole != Qt::DisplayRole || aSection < 0
        || aSection >= columnCount())
        return {};
    return QString::fromLatin1(kHeaders[aSection]);
}

DividendsHistoryPage::DividendsHistoryPage(Workspace &aWorkspace, GridView &aMyAssets, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , myAssets_(aMyAssets)
    , model_(new DividendsHistoryModel(this))
    , grid_(new QTreeView(this))
{
    setObjectName(QStringLiteral("DividendsHistoryPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(grid_);
    grid_->setObjectName(QStringLiteral("grdDividendHistory"));
    grid_->setModel(model_);
    grid_->setUniformRowHeights(true);
    grid_->setAlternatingRowColors(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The first column holds the group captions and tickers, so it starts wider than the others.
    grid_->setColumnWidth(DividendsHistoryModel::GroupColumn, 220);
    // The filter lets the page see the tree's key presses before the view handles them.
    grid_->installEventFilter(this);
}

bool DividendsHistoryPage::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // Other objects, other events, or an empty model go on to the default handling.
    if (aWatched != grid_ || aEvent->type() != QEvent::KeyPress || model_->rowCount() == 0)
        return QWidget::eventFilter(aWatched, aEvent);
    const auto *key = static_cast<QKeyEvent *>(aEvent);
    // Makes the index current and selects its whole row, scrolling it into view.
    const auto select = [this](const QModelIndex &aIndex) {
        grid_->selectionModel()->setCurrentIndex(aIndex, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
        grid_->scrollTo(aIndex);
    };
    if (key->key() == Qt::Key_Home && key->modifiers() == Qt::NoModifier) {
        select(model_->index(0, 0));
        return true;
    }
    if (key->key() == Qt::Key_End && key->modifiers() == Qt::NoModifier) {
        // The last row shown: down through the expanded groups.
        QModelIndex last = model_->index(model_->rowCount() - 1, 0);
        // Descends while the last row is expanded, so End reaches the lowest visible row, such as
        // the last payment of the last symbol when the last group and that symbol are both open.
        while (grid_->isExpanded(last) && model_->rowCount(last) > 0)
            last = model_->index(model_->rowCount(last) - 1, 0, last);
        select(last);
        return true;
    }
    const QString text = key->text();
    // Only one printable, non-space character with at most Shift starts a search; returning true
    // keeps the view from running its own keyboard search.
    if (text.size() == 1 && text.front().isPrint() && !text.front().isSpace()
        && (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        MoveToSymbol(text);
        return true;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void DividendsHistoryPage::MoveToSymbol(const QString &aStart)
{
    // Searches group by group in order; the first ticker that starts with the text, ignoring case,
    // wins, even when its group is collapsed.
    for (int group = 0; group < model_->rowCount(); ++group) {
        const QModelIndex parent = model_->index(group, 0);
        for (int symbol = 0; symbol < model_->rowCount(parent); ++symbol) {
            const QModelIndex found = model_->index(symbol, 0, parent);
            if (!found.data().toString().startsWith(aStart, Qt::CaseInsensitive))
                continue;
            // The group is expanded so the symbol can be seen; NoUpdate moves the current index
            // without touching the selection.
            grid_->expand(parent);
            grid_->selectionModel()->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
            grid_->scrollTo(found);
            return;
        }
    }
}

void DividendsHistoryPage::Rebuild()
{
    // Without a portfolio the grid keeps what it showed before.
    if (!workspace_.HasPortfolio())
        return;
    model_->SetRows(BuildDividendsHistoryPage(workspace_, myAssets_), workspace_.Settings().DateFormat());
    // An empty model has nothing to collapse, span or select.
    if (model_->rowCount() == 0)
        return;
    const WaitCursor busy;
    grid_->collapseAll();
    const QModelIndex first = model_->index(0, 0);
    // Group rows span all columns, so their caption is not cut off at the first column's width.
    for (int group = 0; group < model_->rowCount(); ++group)
        grid_->setFirstColumnSpanned(group, {}, true);
    grid_->selectionModel()->setCurrentIndex(first,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->setFocus();
}

} // namespace perennia
