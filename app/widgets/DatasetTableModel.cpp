/*
 * Exposes a dataset's records as a flat Qt table whose columns come from a list description,
 * leaving out any column marked as preview. TakeList looks up each shown column, the preview and
 * key fields and four fixed helper fields (ticker, coloring, removed, industry) in the dataset
 * once, so data() can read cells by index; a negative index stands for a field the dataset lacks.
 * data() builds each cell's text, colours and strike-out through LookOf, which gathers the row's
 * colouring, removal and cash facts and passes them with the cell value to ListCellLook. Any
 * change the dataset reports through the observer registered in the constructor resets the whole
 * model.
 */
#include "DatasetTableModel.h"

#include "QtText.h"

#include <Dataset.h>
#include <Text.h>

#include <QColor>

namespace perennia {

DatasetTableModel::DatasetTableModel(Dataset &aDataset, ListDescription aList, QObject *aParent)
    : QAbstractTableModel(aParent)
    , dataset_(aDataset)
{
    // TakeList must run before the observer is added and before any view asks for data, because
    // columns_ and the cached indexes start empty.
    TakeList(std::move(aList));
    // The observer id is kept so the destructor can unregister it; an empty begin/end reset pair
    // tells views that all rows and cells were replaced.
    observer_ = dataset_.AddObserver([this] {
        beginResetModel();
        endResetModel();
    });
}

DatasetTableModel::~DatasetTableModel()
{
    // Unregistering here keeps the dataset from calling the lambda that captures this after the
    // model is gone.
    dataset_.RemoveObserver(observer_);
}

// Called by the constructor and by SetList; SetList wraps it in a reset because columnCount and
// every cached index may change.
void DatasetTableModel::TakeList(ListDescription aList)
{
    list_ = std::move(aList);
    columns_.clear();
    fieldIndexes_.clear();
    // columns_ and fieldIndexes_ are filled in step, so fieldIndexes_[i] is the field index of
    // columns_[i]; preview columns are skipped in both.
    for (const ListColumn &column : list_.columns) {
        if (column.preview)
            continue;
        columns_.push_back(column);
        fieldIndexes_.push_back(dataset_.FieldIndex(column.field));
    }
    // An empty preview field name means no preview and is kept as -1 without asking the dataset.
    previewIndex_ = list_.previewField.empty() ? -1 : dataset_.FieldIndex(list_.previewField);
    keyIndex_ = dataset_.FieldIndex(list_.keyField);
    kind_ = ListKindOf(list_);
    // These fixed field names are looked up whatever the list; LookOf treats a negative index as a
    // field the row does not have.
    tickerIndex_ = dataset_.FieldIndex("ticker");
    coloringIndex_ = dataset_.FieldIndex("coloring");
    removedIndex_ = dataset_.FieldIndex("removed");
    sectorIndex_ = dataset_.FieldIndex("industry");
}

void DatasetTableModel::SetHoldingsDisplay(std::optional<MoneyDisplay> aMoney, Date aToday)
{
    money_ = std::move(aMoney);
    today_ = aToday;
    // Only the looks change, not the shape, so one dataChanged over every cell for the three
    // affected roles is enough; the guard avoids building indexes for an empty table.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

void DatasetTableModel::SetList(ListDescription aList)
{
    beginResetModel();
    TakeList(std::move(aList));
    endResetModel();
}

void DatasetTableModel::SetCellOptions(CellTextOptions aOptions)
{
    options_ = aOptions;
    // Only the texts depend on the options, so only DisplayRole is announced.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int DatasetTableModel::ColumnOfField(std::string_view aField) const
{
    // Linear scan over the shown columns; the leftmost match wins, and a field only used as
    // preview gives -1.
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].field == aField)
            return static_cast<int>(i);
    }
    return -1;
}

// aSelected asks for the selected-state fill; aWithText is passed on in the context so lookups
// that need only colours or the strike-out mark can leave the text out.
CellLook DatasetTableModel::LookOf(const Dataset::Record &aRecord, size_t aColumn, bool aSelected,
                                   bool aWithText) const
{
    CellRow row;
    // Maps a cached field index to the record's value, or nullptr when the dataset has no such
    // field.
    const auto field = [&aRecord](int aIndex) -> const Value * {
        return aIndex < 0 ? nullptr : &aRecord[static_cast<size_t>(aIndex)];
    };
    // Only an int64 coloring and a bool removed are taken; values of other types leave the row's
    // defaults.
    if (const Value *coloring = field(coloringIndex_))
        if (const auto *number = std::get_if<int64_t>(coloring))
            row.coloring = *number;
    if (const Value *removed = field(removedIndex_))
        if (const auto *flag = std::get_if<bool>(removed))
            row.removed = *flag;
    // A cash row (by its sector) holds its own currency; its symbol names it.
    const auto *sector
        = field(sectorIndex_) != nullptr ? std::get_if<TextValue>(field(sectorIndex_)) : nullptr;
    // For example, a row whose industry text EqualsNoCase matches "Cash" and whose ticker is a
    // text value gets that ticker as cashTicker; a missing or non-text ticker gives an empty view.
    if (sector != nullptr && EqualsNoCase(*sector, "Cash")) {
        const auto *ticker
            = field(tickerIndex_) != nullptr ? std::get_if<TextValue>(field(tickerIndex_)) : nullptr;
        row.cashTicker = ticker != nullptr ? std::string_view(*ticker) : std::string_view();
    }
    const int index = fieldIndexes_[aColumn];
    // A column whose field the dataset lacks shows this default Value; being static, the reference
    // passed to ListCellLook stays valid.
    static const Value kEmpty;
    // money_ is passed as a pointer, null when no holdings display is set.
    const CellLookContext context{kind_, options_, money_ ? &*money_ : nullptr, today_, aWithText};
    return ListCellLook(columns_[aColumn], index < 0 ? kEmpty : aRecord[static_cast<size_t>(index)], row,
                        context, aSelected);
}

int DatasetTableModel::rowCount(const QModelIndex &aParent) const
{
    // Flat table: a valid parent has no children.
    return aParent.isValid() ? 0 : static_cast<int>(dataset_.RecordCount());
}

int DatasetTableModel::columnCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetTableModel::data(const QModelIndex &aIndex, int aRole) const
{
    // Rejects indexes of other models and out-of-range cells before RecordAt and the column
    // vectors are indexed.
    if (!checkIndex(aIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const size_t column = static_cast<size_t>(aIndex.column());
    const Dataset::Record &record = dataset_.RecordAt(static_cast<size_t>(aIndex.row()));
    switch (aRole) {
    case Qt::DisplayRole:
        // Each role calls LookOf afresh, so a cell asked for text, fill and colour computes its
        // look once per role.
        return ToQString(LookOf(record, column, false, true).text);
    case Qt::BackgroundRole:
    // Both fill roles share this branch; only SelectedBackgroundRole asks for the selected look,
    // and no fill gives an invalid QVariant so the view keeps its default.
    case SelectedBackgroundRole: {
        const std::optional<Rgb> fill
            = LookOf(record, column, aRole == SelectedBackgroundRole, false).background;
        return fill ? QVariant(QColor(fill->r, fill->g, fill->b)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const std::optional<Rgb> colour = LookOf(record, column, false, false).foreground;
        return colour ? QVariant(QColor(colour->r, colour->g, colour->b)) : QVariant();
    }
    case StrikeOutRole:
        // The bool is returned inside the QVariant.
        return LookOf(record, column, false, false).strikeOut;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter
            | (columns_[column].alignment == ColumnAlignment::Right ? Qt::AlignRight : Qt::AlignLeft));
    case PreviewRole:
        // An empty string rather than an invalid value when the list has no preview field.
        if (previewIndex_ < 0)
            return QString();
        return ToQString(FormatValue(record[static_cast<size_t>(previewIndex_)]));
    case FieldRole:
        return ToQString(columns_[column].field);
    // Only an int64 key gives an id; no key field or a key of another type gives an invalid
    // QVariant.
    case RecordIdRole: {
        if (keyIndex_ < 0)
            return {};
        const Value &key = record[static_cast<size_t>(keyIndex_)];
        if (const auto *id = std::get_if<int64_t>(&key))
            return QVariant::fromValue(static_cast<qlonglong>(*id));
        return {};
    }
    default:
        return {};
    }
}

QVariant DatasetTableModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const
{
    // Vertical headers and sections outside the shown columns fall back to the base class.
    if (aOrientation != Qt::Horizontal || aSection < 0 || aSection >= columnCount())
        return QAbstractTableModel::headerData(aSection, aOrientation, aRole);
    const ListColumn &column = columns_[static_cast<size_t>(aSection)];
    switch (aRole) {
    case Qt::DisplayRole:
        return ToQString(column.HeaderText());
    case Qt::ToolTipRole:
    case HintRole:
        // An empty hint gives no tooltip at all rather than an empty one.
        if (column.hint.empty())
            return {};
        return ToQString(column.hint);
    case FieldRole:
        return ToQString(column.field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter | (column.alignment == ColumnAlignment::Right ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

} // namespace perennia
