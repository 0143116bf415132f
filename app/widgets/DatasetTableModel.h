#pragma once

#include <Dataset.h>
#include <GridStyle.h>
#include <ListColumns.h>
#include <ValueDisplay.h>

#include <QAbstractTableModel>

namespace perennia {

// One table model for every list: the rows of a dataset (after the dataset's own filter, in its order)
// and the columns of a list description. Cell texts come from the core's CellText; the header shows each
// column's caption (or its field name) with the header hint as tooltip. A change of the dataset resets
// the model. The preview field is not a column; its text is the PreviewRole of every cell.
class DatasetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        PreviewRole = Qt::UserRole + 1, // the preview line's text of the row
        FieldRole,                      // the column's field name (header and cells)
        RecordIdRole,                   // the row's key (qlonglong)
        HintRole,                       // the column's header hint (header)
        SelectedBackgroundRole,         // the fill of the cell while it is selected; none: the highlight
        StrikeOutRole,                  // whether a line crosses the cell out (bool)
    };

    DatasetTableModel(Dataset &aDataset, ListDescription aList, QObject *aParent = nullptr);
    ~DatasetTableModel() override;

    const ListDescription &List() const { return list_; }
    Dataset &Data() const { return dataset_; }
    // The list columns the model shows, in model (logical) order: every column but the preview.
    const std::vector<ListColumn> &Columns() const { return columns_; }
    int ColumnOfField(std::string_view aField) const; // -1 when none
    void SetCellOptions(CellTextOptions aOptions);
    // Replaces the column descriptions (same fields, new formats), e.g. after the money formats changed.
    void SetList(ListDescription aList);
    // The holdings list's money in its chosen currency and its colours: pay dates against aToday, gains
    // and losses by their sign. Without it (the screener) cells show the list's own texts.
    void SetHoldingsDisplay(std::optional<MoneyDisplay> aMoney, Date aToday);
    const std::optional<MoneyDisplay> &HoldingsMoney() const { return money_; }
    ListKind Kind() const { return kind_; }

    int rowCount(const QModelIndex &aParent = {}) const override;
    int columnCount(const QModelIndex &aParent = {}) const override;
    QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation,
                        int aRole = Qt::DisplayRole) const override;

private:
    void TakeList(ListDescription aList);
    CellLook LookOf(const Dataset::Record &aRecord, size_t aColumn, bool aSelected, bool aWithText) const;

    Dataset &dataset_;
    ListDescription list_;
    std::vector<ListColumn> columns_;
    std::vector<int> fieldIndexes_;
    int previewIndex_ = -1;
    int keyIndex_ = -1;
    CellTextOptions options_;
    std::optional<MoneyDisplay> money_;
    Date today_;
    ListKind kind_ = ListKind::Other;
    int tickerIndex_ = -1;
    int coloringIndex_ = -1;
    int removedIndex_ = -1;
    int sectorIndex_ = -1;
    int observer_ = 0;
};

} // namespace perennia
