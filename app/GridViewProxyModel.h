#pragma once

#include <QAbstractProxyModel>

#include <cstddef>
#include <vector>

namespace perennia {

class Dataset;
class GridView;
class DatasetTableModel;

// Presents a dataset model through a list's grid view: only the rows the view shows (its filter and find
// text), in its sort order. Sorting by a header asks the view to sort; any change of the view or the data
// brings the rows up to date.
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
    int observer_ = 0;
};

} // namespace perennia
