#pragma once

#include <ComparisonPages.h>

#include <QAbstractItemModel>
#include <QWidget>

#include <vector>

class QTreeView;

namespace perennia {

class GridView;
class Workspace;

// The grouped rows of the "Dividends History" grid: a group per "In selected portfolio" value, a group per
// symbol inside it, then the symbol's payments. The rows come from the core's builder as they are.
class DividendsHistoryModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { GroupColumn, ExDayColumn, PayDayColumn, AmountColumn, SpecialColumn, IncreaseColumn };

    explicit DividendsHistoryModel(QObject *aParent = nullptr);

    void SetRows(std::vector<HistoryGridRow> aRows, int aDateFormat);
    const std::vector<HistoryGridRow> &Rows() const { return rows_; }
    // The payment a leaf index shows; null for a group.
    const HistoryGridRow *RowAt(const QModelIndex &aIndex) const;

    QModelIndex index(int aRow, int aColumn, const QModelIndex &aParent = {}) const override;
    QModelIndex parent(const QModelIndex &aChild) const override;
    int rowCount(const QModelIndex &aParent = {}) const override;
    int columnCount(const QModelIndex &aParent = {}) const override;
    QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation,
                        int aRole = Qt::DisplayRole) const override;

private:
    struct Symbol
    {
        size_t first = 0; // the place of its first payment in rows_
        size_t count = 0;
    };
    struct Group
    {
        bool inSelected = false;
        std::vector<size_t> symbols; // places in symbols_
    };

    std::vector<HistoryGridRow> rows_;
    std::vector<Symbol> symbols_;
    std::vector<Group> groups_;
    std::vector<size_t> groupOfSymbol_;
    int dateFormat_ = 0;
};

// The "Dividends History" page (page 2): the dividend history grouped by whether the My Assets list shows
// the symbol, then by symbol, newest ex-day first; a payment lower than the symbol's older regular one is
// written in red.
class DividendsHistoryPage : public QWidget
{
    Q_OBJECT

public:
    DividendsHistoryPage(Workspace &aWorkspace, GridView &aMyAssets, QWidget *aParent = nullptr);

    // Runs the builder and shows its rows, every group collapsed and the first row selected.
    void Rebuild();
    QTreeView *Grid() const { return grid_; }
    const DividendsHistoryModel &Model() const { return *model_; }

protected:
    // Home and End select the first and the last row; a typed character moves to the first symbol that
    // starts with it, without selecting it.
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void MoveToSymbol(const QString &aStart);

    Workspace &workspace_;
    GridView &myAssets_;
    DividendsHistoryModel *model_;
    QTreeView *grid_;
};

} // namespace perennia
