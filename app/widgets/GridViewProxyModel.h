#pragma once

#include <QAbstractProxyModel>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace perennia {

class Dataset;
class GridView;
class DatasetTableModel;

// Presents a dataset model through a list's grid view: only the rows the view shows (its filter and find
// text), in its sort order. Sorting by a header asks the view to sort; a change of the data or of the rows
// the view shows brings the rows up to date (a change of the selection alone leaves them).
class GridViewProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    GridViewProxyModel(GridView &aView, DatasetTableModel &aSource, QObject *aParent = nullptr);
    ~GridViewProxyModel() override;

    GridView &View() const { return view_; }
    // The shown rows as places in the dataset's view, in display order.
    const std::vector<std::size_t> &ShownRows() const { return rows_; }
    // The text of the last filter error; empty when the filter applied.
    const QString &FilterError() const { return filterError_; }
    // The key of the record a shown row holds; nullopt without one.
    std::optional<int64_t> IdAt(int aRow) const;
    // While the rows are taken away and put back: the views' selection and current row change then by
    // the refresh, not by a person.
    bool Refreshing() const { return refreshing_; }

    QModelIndex index(int aRow, int aColumn, const QModelIndex &aParent = {}) const override;
    QModelIndex parent(const QModelIndex &aChild) const override;
    int rowCount(const QModelIndex &aParent = {}) const override;
    int columnCount(const QModelIndex &aParent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &aProxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &aSourceIndex) const override;
    void sort(int aColumn, Qt::SortOrder aOrder = Qt::AscendingOrder) override;

signals:
    // After the shown rows were worked out again.
    void RowsRefreshed();

private:
    void Refresh();
    void SourceDataChanged(const QModelIndex &aTopLeft, const QModelIndex &aBottomRight,
                           const QList<int> &aRoles);

    GridView &view_;
    DatasetTableModel &source_;
    std::vector<std::size_t> rows_;
    std::vector<int> proxyOfSource_;
    QString filterError_;
    bool refreshing_ = false;
    int observer_ = 0;
};

} // namespace perennia
