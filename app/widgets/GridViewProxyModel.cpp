/*
 * Presents the rows a GridView picks from a DatasetTableModel's dataset, in the view's order, as a
 * flat proxy over that model. Refresh asks the view for the shown source rows and keeps them both
 * ways: rows_ maps proxy row to source row, proxyOfSource_ maps source row to proxy row or -1 when
 * hidden. It runs on source resets and on row changes the view reports. Columns, cell data and
 * headers pass through from the source, and sort() hands the chosen column to the view as its sort
 * order.
 */
#include "GridViewProxyModel.h"

#include "DatasetTableModel.h"
#include "QtText.h"

#include <Dataset.h>
#include <FilterExpression.h>
#include <GridView.h>

namespace perennia {

GridViewProxyModel::GridViewProxyModel(GridView &aView, DatasetTableModel &aSource, QObject *aParent)
    : QAbstractProxyModel(aParent)
    , view_(aView)
    , source_(aSource)
{
    QAbstractProxyModel::setSourceModel(&aSource);
    // A source reset means the records changed, so the shown rows are recomputed.
    connect(&aSource, &QAbstractItemModel::modelReset, this, &GridViewProxyModel::Refresh);
    // Source cell changes are widened to the whole proxy height in SourceDataChanged.
    connect(&aSource, &QAbstractItemModel::dataChanged, this, &GridViewProxyModel::SourceDataChanged);
    connect(&aSource, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    // Only row changes of the view trigger a refresh; other change kinds are ignored here.
    observer_ = view_.AddObserver([this](ViewChange aChange) {
        if (aChange == ViewChange::Rows)
            Refresh();
    });
    Refresh();
}

GridViewProxyModel::~GridViewProxyModel()
{
    view_.RemoveObserver(observer_);
}

void GridViewProxyModel::Refresh()
{
    // refreshing_ stays true while the removal and insertion signals below are emitted.
    refreshing_ = true;
    std::vector<std::size_t> rows;
    filterError_.clear();
    try {
        rows = view_.ShownRows(source_.Data());
    } catch (const perennia::FilterError &error) {
        // A filter that no longer fits the data shows every row rather than none.
        filterError_ = ToQString(error.what());
        // Falls back to every source row in source order; filterError_ keeps the message.
        for (size_t row = 0; row < source_.Data().RecordCount(); ++row)
            rows.push_back(row);
    }
    // Rows go and come by removal and insertion, never by a reset: a reset would also reset the header,
    // and with it the order, widths and visibility of the columns.
    if (!rows_.empty()) {
        // All proxy rows are removed at once and the new list is inserted, even when most rows are
        // unchanged.
        beginRemoveRows({}, 0, static_cast<int>(rows_.size()) - 1);
        rows_.clear();
        proxyOfSource_.clear();
        endRemoveRows();
    }
    // Sized to the current record count with -1 everywhere, so mapFromSource gives an invalid
    // index for rows the view hides.
    proxyOfSource_.assign(source_.Data().RecordCount(), -1);
    if (!rows.empty()) {
        beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
        rows_ = std::move(rows);
        // Example: rows {4, 1} give rows_ = {4, 1}, proxyOfSource_[4] = 0 and proxyOfSource_[1] =
        // 1.
        for (size_t i = 0; i < rows_.size(); ++i)
            proxyOfSource_[rows_[i]] = static_cast<int>(i);
        endInsertRows();
    }
    // Announcing changed header data refreshes header texts without a reset that would lose column
    // order, widths and visibility.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    refreshing_ = false;
    emit RowsRefreshed();
}

std::optional<int64_t> GridViewProxyModel::IdAt(int aRow) const
{
    // Column 0 carries the record id; an out-of-range row or a row without an integer key gives
    // nullopt.
    const QVariant id = index(aRow, 0).data(DatasetTableModel::RecordIdRole);
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

void GridViewProxyModel::SourceDataChanged(const QModelIndex &aTopLeft, const QModelIndex &aBottomRight,
                                           const QList<int> &aRoles)
{
    // The source's row range is dropped: its rows map to scattered proxy rows, so the whole proxy
    // height is announced for the changed columns.
    if (rowCount() == 0)
        return;
    emit dataChanged(index(0, aTopLeft.column()), index(rowCount() - 1, aBottomRight.column()), aRoles);
}

QModelIndex GridViewProxyModel::index(int aRow, int aColumn, const QModelIndex &aParent) const
{
    if (aParent.isValid() || aRow < 0 || aColumn < 0 || aRow >= rowCount() || aColumn >= columnCount())
        return {};
    return createIndex(aRow, aColumn);
}

QModelIndex GridViewProxyModel::parent(const QModelIndex &) const
{
    return {};
}

int GridViewProxyModel::rowCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridViewProxyModel::columnCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : source_.columnCount();
}

QModelIndex GridViewProxyModel::mapToSource(const QModelIndex &aProxyIndex) const
{
    if (!aProxyIndex.isValid() || aProxyIndex.model() != this)
        return {};
    // The row is not checked here; it relies on the index having been made by this model's
    // index(), which keeps rows within rows_.
    return source_.index(static_cast<int>(rows_[static_cast<size_t>(aProxyIndex.row())]),
                         aProxyIndex.column());
}

QModelIndex GridViewProxyModel::mapFromSource(const QModelIndex &aSourceIndex) const
{
    // A source row beyond the table built at the last Refresh maps to nothing.
    if (!aSourceIndex.isValid() || static_cast<size_t>(aSourceIndex.row()) >= proxyOfSource_.size())
        return {};
    const int row = proxyOfSource_[static_cast<size_t>(aSourceIndex.row())];
    return row < 0 ? QModelIndex() : index(row, aSourceIndex.column());
}

void GridViewProxyModel::sort(int aColumn, Qt::SortOrder aOrder)
{
    // A column out of range, such as -1, clears the view's sort order.
    if (aColumn < 0 || aColumn >= columnCount()) {
        view_.SetSortOrder({});
        return;
    }
    const std::string field = source_.Columns()[static_cast<size_t>(aColumn)].field;
    // Only one sort column is kept, named by its field, with descending as its flag.
    view_.SetSortOrder({SortColumn{field, aOrder == Qt::DescendingOrder}});
}

} // namespace perennia
